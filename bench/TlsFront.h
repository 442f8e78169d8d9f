#pragma once

// An https front for the development control plane, for the benches that measure the app as
// people use it, over TLS: it answers TLS on a loopback port with a certificate of its own
// (made at start, for 127.0.0.1) and passes each connection's bytes on to the plain server and
// back. `trustStore` makes a directory that holds the system's root certificates and this
// one, hashed as OpenSSL looks roots up, for a child that sees it in place of the system's.
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <atomic>
#include <memory>
#include <utility>

namespace varnu::bench {

class TlsFront final : public QObject {
public:
    // Listens on a free loopback port; 0 when it could not.
    quint16 listen(quint16 plainPort) {
        m_plainPort = plainPort;
        if (!makeCertificate())
            return 0;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(m_certificatePem));
        config.setPrivateKey(QSslKey(m_keyPem, QSsl::Ec));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(config);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection())
                pass(client);
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return 0;
        return m_server.serverPort();
    }

    // A directory of root certificates: the system's and this front's.
    bool trustStore(const QString& directory) const {
        QDir dir(directory);
        if (!dir.mkpath(QStringLiteral(".")))
            return false;
        const QDir system(QStringLiteral("/etc/ssl/certs"));
        for (const QFileInfo& entry : system.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
            // The copy stands where the system's directory was: links point past it.
            const QString target = entry.canonicalFilePath();
            if (target.isEmpty())
                continue;
            const QString into = dir.filePath(entry.fileName());
            if (target.startsWith(system.absolutePath() + QLatin1Char('/')))
                QFile::copy(target, into);
            else
                QFile::link(target, into);
        }
        for (int n = 0; n < 10; ++n) {
            const QString name =
                QStringLiteral("%1.%2").arg(m_hash, 8, 16, QLatin1Char('0')).arg(n);
            if (dir.exists(name))
                continue;
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(m_certificatePem) > 0;
        }
        return false;
    }

    // Answers passed back to a client, in all and to requests whose path held `watched`:
    // a request went through TLS both ways.
    static inline std::atomic<int> answered{0};
    static inline std::atomic<int> answeredWatched{0};
    static inline const char* watched = "linux-latest.txt";

private:
    void pass(QTcpSocket* client) {
        auto* server = new QTcpSocket(client);
        auto asked = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::readyRead, server, [client, server, asked] {
            const QByteArray bytes = client->readAll();
            *asked = *asked || bytes.contains(watched);
            server->write(bytes);
        });
        connect(server, &QTcpSocket::readyRead, client, [client, server, asked] {
            client->write(server->readAll());
            answered.fetch_add(1);
            if (std::exchange(*asked, false))
                answeredWatched.fetch_add(1);
        });
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        server->connectToHost(QHostAddress::LocalHost, m_plainPort);
    }

    bool makeCertificate() {
        using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
        using Cert = std::unique_ptr<X509, decltype(&X509_free)>;
        using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
        Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
        Cert cert(X509_new(), X509_free);
        if (!key || !cert)
            return false;
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
        X509_set_pubkey(cert.get(), key.get());
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert.get(), name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
        for (const auto& [nid, value] :
             {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
              {NID_basic_constraints, "critical,CA:TRUE"},
              {NID_key_usage, "critical,digitalSignature,keyCertSign"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            if (!ext)
                return false;
            X509_add_ext(cert.get(), ext, -1);
            X509_EXTENSION_free(ext);
        }
        if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
            return false;
        m_hash = X509_subject_name_hash(cert.get());
        const auto pem = [](auto write) {
            Bio bio(BIO_new(BIO_s_mem()), BIO_free);
            write(bio.get());
            char* data = nullptr;
            const long size = BIO_get_mem_data(bio.get(), &data);
            return QByteArray(data, size);
        };
        m_certificatePem = pem([&](BIO* b) { PEM_write_bio_X509(b, cert.get()); });
        m_keyPem = pem([&](BIO* b) {
            PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
        return !m_certificatePem.isEmpty() && !m_keyPem.isEmpty();
    }

    QSslServer m_server;
    quint16 m_plainPort = 0;
    QByteArray m_certificatePem, m_keyPem;
    unsigned long m_hash = 0;
};

}  // namespace varnu::bench
