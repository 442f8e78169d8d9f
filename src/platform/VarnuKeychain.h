#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

namespace varnu {

class SecretStore;

// The app's secret-store items: the service name they all live under, a read that tells
// an absent item from a refused one, the start-up clean-up of items under older service
// names, and the one standard-error log ("[varnu/portachiavi] ") of every keyring trouble.
class VarnuKeychain {
public:
    explicit VarnuKeychain(SecretStore& store) : m_store(store) {}

    // The outcome of a read: the item's bytes, a refusal with its status, or no item.
    struct Lettura {
        enum class Kind { dati, negato, assente };
        Kind kind = Kind::assente;
        QByteArray dati;
        int status = 0;
        bool operator==(const Lettura&) const = default;
    };

    // "app.varnu.desktop.v2", plus "." and VARNU_KEYCHAIN_SUFFIX when that is set and not
    // empty. Computed once.
    static QString service();
    // The older names whose items the start-up clean-up removes.
    static QStringList cassettiStorici();
    // The same under a given value of VARNU_KEYCHAIN_SUFFIX (testable form).
    static QStringList cassettiStorici(const std::optional<QString>& environmentSuffix);
    // Whether `name` is the current service of some profile (any suffix, or none): such a
    // name holds a live profile's items, whatever older name it also happens to spell.
    static bool eCassettoAttuale(const QString& name);
    // The name for `suffix` under a given value of VARNU_KEYCHAIN_SUFFIX (testable form).
    static QString nomeCassetto(const std::optional<QString>& suffix,
                                const std::optional<QString>& environmentSuffix);

    static constexpr const char kSessionAccount[] = "session";
    static constexpr const char kDeviceKeyAccount[] = "e2e-device-x25519";
    static constexpr const char kHostTrustAccount[] = "e2e-host-trust";

    // Never throws; a refusal is logged with the account and kept apart from absence.
    Lettura leggi(const QString& account) const;
    // Removes the app's items under the older service names; never touches a name that is
    // any profile's current service.
    void potaICassettiVecchi() const;
    // The clean-up for explicit names (the testable form of potaICassettiVecchi). Answers
    // false when the keyring refused a read, so nothing could be told about an item.
    bool potaICassetti(const QStringList& older, const QString& current) const;
    // Runs the clean-up once per profile: `settings` remembers, per current service name,
    // that it ran with every read answered, and later starts skip its keyring reads.
    void potaUnaVolta(QSettings& settings) const;
    // The testable form, for explicit names.
    void potaUnaVolta(QSettings& settings, const QStringList& older, const QString& current) const;

    // Writes "[varnu/portachiavi] <text>" to standard error as one line.
    static void nota(const QString& text);
    // "<status> (<message>)", "errore sconosciuto" when there is no message.
    static QString descrizione(int status, const QString& message);

    SecretStore& store() const { return m_store; }

private:
    SecretStore& m_store;
};

}  // namespace varnu
