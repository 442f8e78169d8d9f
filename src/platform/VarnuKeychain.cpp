#include "platform/VarnuKeychain.h"

#include <mutex>

#include "platform/AppIdentity.h"
#include "platform/Diagnostics.h"
#include "platform/SecretStore.h"

namespace varnu {

namespace {

std::optional<QString> environmentSuffix() {
    if (!qEnvironmentVariableIsSet("VARNU_KEYCHAIN_SUFFIX"))
        return std::nullopt;
    return qEnvironmentVariable("VARNU_KEYCHAIN_SUFFIX");
}

struct Names {
    QString service;
    QStringList older;
};

const Names& names() {
    static std::once_flag once;
    static Names n;
    std::call_once(once, [] {
        const std::optional<QString> env = environmentSuffix();
        n.service = VarnuKeychain::nomeCassetto(QStringLiteral("v2"), env);
        n.older = {VarnuKeychain::nomeCassetto(std::nullopt, env)};
    });
    return n;
}

}  // namespace

QString VarnuKeychain::nomeCassetto(const std::optional<QString>& suffix,
                                    const std::optional<QString>& env) {
    QString name = QString::fromLatin1(kBundleId);
    if (suffix)
        name += QLatin1Char('.') + *suffix;
    if (env && !env->isEmpty())
        name += QLatin1Char('.') + *env;
    return name;
}

QString VarnuKeychain::service() {
    return names().service;
}

QStringList VarnuKeychain::cassettiStorici() {
    return names().older;
}

void VarnuKeychain::nota(const QString& text) {
    Diagnostics::line(QStringLiteral("[varnu/portachiavi] "), text);
}

QString VarnuKeychain::descrizione(int status, const QString& message) {
    return QString::number(status) + QStringLiteral(" (") +
           (message.isEmpty() ? QStringLiteral("errore sconosciuto") : message) + QLatin1Char(')');
}

VarnuKeychain::Lettura VarnuKeychain::leggi(const QString& account) const {
    const SecretRead read = m_store.read(service(), account);
    switch (read.kind) {
        case SecretRead::Kind::item:
            return {Lettura::Kind::dati, read.data, 0};
        case SecretRead::Kind::refused:
            nota(account + QStringLiteral(": accesso NEGATO, ") +
                 descrizione(read.status, read.message));
            return {Lettura::Kind::negato, {}, read.status};
        case SecretRead::Kind::absent:
            break;
    }
    return {};
}

void VarnuKeychain::potaICassettiVecchi() const {
    potaICassetti(cassettiStorici(), service());
}

void VarnuKeychain::potaICassetti(const QStringList& older, const QString& current) const {
    for (const QString& cassetto : older) {
        // An older name that coincides with the current one holds today's items.
        if (cassetto == current)
            continue;
        for (const char* account : {kSessionAccount, kDeviceKeyAccount, kHostTrustAccount}) {
            const QString name = QString::fromLatin1(account);
            const SecretRead existing = m_store.read(cassetto, name);
            if (existing.kind == SecretRead::Kind::absent)
                continue;
            const SecretWrite removed = m_store.remove(cassetto, name);
            if (removed.ok)
                nota(cassetto + QLatin1Char('/') + name +
                     QStringLiteral(": rimossa (cassetto vecchio)"));
            else
                nota(cassetto + QLatin1Char('/') + name +
                     QStringLiteral(": resta, non e' nostra da cancellare \u2014 ") +
                     descrizione(removed.status, removed.message));
        }
    }
}

}  // namespace varnu
