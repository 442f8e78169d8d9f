/*
 * Builds the secret-store service names for the current profile, reads items under the current one
 * and clears out items left under older ones. The names come from the bundle id and one
 * environment variable, are worked out on first use and then stay fixed for the process. Clean-up
 * passes from the once-per-profile check to the removal loop, whose answer decides whether the run
 * is remembered in the settings. Refused reads and each removal attempt end up in the same log.
 */
#include "platform/VarnuKeychain.h"

#include <QSettings>
#include <mutex>

#include "platform/AppIdentity.h"
#include "platform/Diagnostics.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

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

// call_once lets several threads ask first at the same time; a later change to the environment
// variable is not seen.
const Names& names() {
    static std::once_flag once;
    static Names n;
    std::call_once(once, [] {
        const std::optional<QString> env = environmentSuffix();
        n.service = VarnuKeychain::nomeCassetto(QStringLiteral("v2"), env);
        n.older = VarnuKeychain::cassettiStorici(env);
    });
    return n;
}

}  // namespace

// With suffix "v2" and env "dev" the name is the bundle id plus ".v2.dev"; with no suffix and env
// "v2" it is the bundle id plus ".v2", which equals the default profile's current name. An empty
// env counts as unset, while an empty suffix would still add its dot.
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

QStringList VarnuKeychain::cassettiStorici(const std::optional<QString>& env) {
    return {nomeCassetto(std::nullopt, env)};
}

bool VarnuKeychain::eCassettoAttuale(const QString& name) {
    // Every profile's service is the base current name, alone or followed by "." and the
    // profile's suffix.
    const QString base = nomeCassetto(QStringLiteral("v2"), std::nullopt);
    // The dot matters: a name ending in ".v2.dev" matches, one ending in ".v20" does not.
    return name == base || name.startsWith(base + QLatin1Char('.'));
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
    // An absent item is the default Lettura: kind assente, no bytes, status 0, and nothing logged.
    return {};
}

void VarnuKeychain::potaICassettiVecchi() const {
    potaICassetti(cassettiStorici(), service());
}

void VarnuKeychain::potaUnaVolta(QSettings& settings) const {
    potaUnaVolta(settings, cassettiStorici(), service());
}

void VarnuKeychain::potaUnaVolta(QSettings& settings, const QStringList& older,
                                 const QString& current) const {
    QStringList pruned = UserDefaults::keychainPrunedServices.read(settings);
    if (pruned.contains(current))
        return;
    // After a refused read nothing is recorded, so the next start tries again.
    if (!potaICassetti(older, current))
        return;
    // Appending to the list just read keeps the entries of other profiles.
    pruned << current;
    UserDefaults::keychainPrunedServices.write(settings, pruned);
}

bool VarnuKeychain::potaICassetti(const QStringList& older, const QString& current) const {
    bool answered = true;
    for (const QString& cassetto : older) {
        // An older name that is this or another profile's current service holds live items:
        // with the suffix "v2" the older name of that profile is the default profile's.
        if (cassetto == current || eCassettoAttuale(cassetto))
            continue;
        // Only these accounts are cleaned, so an item stored under any other account name stays in
        // the old service.
        for (const char* account : {kSessionAccount, kDeviceKeyAccount, kHostTrustAccount}) {
            const QString name = QString::fromLatin1(account);
            const SecretRead existing = m_store.read(cassetto, name);
            if (existing.kind == SecretRead::Kind::absent)
                continue;
            // A refused read still goes on to the removal, but makes the whole run answer false. A
            // removal that fails after a successful read is only logged and leaves the answer as
            // it was.
            if (existing.kind == SecretRead::Kind::refused)
                answered = false;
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
    return answered;
}

}  // namespace varnu
