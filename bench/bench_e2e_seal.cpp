// Sealing and opening 16 KiB chunks through the encrypted session (envelope, Base64, JSON
// frame) against raw OpenSSL AES-256-GCM on the same buffers, in the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "e2e/DeviceIdentity.h"
#include "e2e/E2EAAD.h"
#include "e2e/E2ECrypto.h"
#include "e2e/E2EEncoding.h"
#include "e2e/E2EFrames.h"
#include "e2e/E2ESession.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"

using namespace varnu;

namespace {

constexpr int kChunk = 16384;
const QString kWorkspace = QStringLiteral("ws_bench");

QByteArray chunk() {
    QByteArray bytes(kChunk, Qt::Uninitialized);
    for (int i = 0; i < kChunk; ++i)
        bytes[i] = char(i * 131 % 251);
    return bytes;
}

// A session with a key installed by a real signed exchange, and one agent-sealed output
// frame carrying a 16 KiB chunk.
struct ReadySession {
    QByteArray agentSeed = Crypto::randomBytes(32);
    QByteArray agentX = Crypto::x25519GeneratePrivateKey();
    DeviceIdentity identity{Crypto::x25519GeneratePrivateKey()};
    HostKeyIdentity host{"h", Crypto::ed25519PublicKey(agentSeed), Crypto::x25519PublicKey(agentX),
                         e2eFingerprint(Crypto::x25519PublicKey(agentX))};
    E2ESession session{kWorkspace, identity, host.fingerprint, host, SystemClock::shared()};
    QString outputFrame;

    ReadySession() {
        session.socketOpened();
        const QByteArray salt = Crypto::randomBytes(32);
        const QString saltB64 = e2eBase64(salt);
        const QString pubB64 = e2eBase64(host.x25519Raw);
        const QString text =
            kWorkspace + "|" + identity.kidB64 + "|" + saltB64 + "|" + pubB64 + "|1";
        const QJsonObject answer{{"type", "session_key"},
                                 {"salt", saltB64},
                                 {"agentX25519Pub", pubB64},
                                 {"sig", e2eBase64(Crypto::ed25519Sign(agentSeed, text.toUtf8()))},
                                 {"ts", 1}};
        session.receive(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
        if (!session.isReady())
            qFatal("bench session did not become ready");
        const QByteArray key = E2ECrypto::derive(agentX, identity.publicRaw, salt, kWorkspace);
        const QByteArray nonce = Crypto::randomBytes(12);
        const QString aad =
            E2EAAD::agentToClient(kWorkspace, identity.kidHex, E2EAAD::kOutputChunk, 7);
        const QByteArray ct = Crypto::aes256GcmSeal(key, nonce, chunk(), aad.toUtf8());
        EncBlock enc{1, EncBlock::kAlgorithm, e2eBase64(nonce), e2eBase64(ct), "", ""};
        outputFrame = QStringLiteral(R"({"type":"output","seq":7,"enc":)") +
                      QString::fromUtf8(enc.toJsonText()) + u'}';
        session.takeOutbound();
    }
};

// Seal one chunk into a JSON "input" frame, and open one 16 KiB "output" frame.
void BM_E2ESessionSealAndOpen16K(benchmark::State& state) {
    ReadySession ready;
    const QByteArray data = chunk();
    qint64 seq = 0;
    for (auto _ : state) {
        const EncBlock enc = ready.session.seal(data, QLatin1String(E2EAAD::kInput), ++seq);
        benchmark::DoNotOptimize(E2ESealedInputFrame{enc, seq}.toJsonText());
        const E2EInbound in = ready.session.receive(ready.outputFrame);
        if (!std::holds_alternative<E2EInbound::Output>(in.value))
            state.SkipWithError("output did not open");
        benchmark::DoNotOptimize(in);
    }
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_E2ESessionSealAndOpen16K);

// The same two AES-256-GCM operations with OpenSSL's EVP calls and nothing else.
void BM_RawOpenSSLSealAndOpen16K(benchmark::State& state) {
    const QByteArray data = chunk();
    const QByteArray key = Crypto::randomBytes(32);
    const QByteArray nonce = Crypto::randomBytes(12);
    const QByteArray aad = "device:0011223344556677|workspace:ws_bench|workspace.input|1";
    QByteArray sealed(kChunk + 16, Qt::Uninitialized);
    QByteArray opened(kChunk, Qt::Uninitialized);
    auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    auto* n = reinterpret_cast<const unsigned char*>(nonce.constData());
    auto* a = reinterpret_cast<const unsigned char*>(aad.constData());
    auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    auto* s = reinterpret_cast<unsigned char*>(sealed.data());
    auto* o = reinterpret_cast<unsigned char*>(opened.data());
    for (auto _ : state) {
        int len = 0;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k, n);
        EVP_EncryptUpdate(ctx, nullptr, &len, a, int(aad.size()));
        EVP_EncryptUpdate(ctx, s, &len, in, kChunk);
        EVP_EncryptFinal_ex(ctx, s + len, &len);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, s + kChunk);
        EVP_CIPHER_CTX_free(ctx);

        ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k, n);
        EVP_DecryptUpdate(ctx, nullptr, &len, a, int(aad.size()));
        EVP_DecryptUpdate(ctx, o, &len, s, kChunk);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, s + kChunk);
        if (EVP_DecryptFinal_ex(ctx, o + len, &len) != 1)
            state.SkipWithError("raw open failed");
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_RawOpenSSLSealAndOpen16K);

}  // namespace

// The session's hello timer needs an application object for its QTimer.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
