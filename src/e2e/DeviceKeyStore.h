#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace varnu {

class SecretStore;

// The private half of the device key in the secret store: exactly its 32 raw bytes under
// account "e2e-device-x25519" of the app's service. Only E2EDeviceRegistry calls this.
class DeviceKeyStore {
public:
    static constexpr char kAccount[] = "e2e-device-x25519";

    // The result of a read (names as the rest of the key-store code uses them).
    struct Esito {
        enum class Kind { chiave, negato, nessuna };
        Kind kind = Kind::nessuna;
        QByteArray key;   // chiave: the 32 raw private-key bytes
        int status = 0;   // negato: the store's refusal status
        QString message;  // negato: the store's text for it
    };

    class StoreError : public std::exception {
    public:
        enum class Kind {
            keychain,              // a write was refused
            negataDalPortachiavi,  // the key exists but the store refused to read it
        };
        StoreError(Kind kind, int status, QString message);
        Kind kind() const { return m_kind; }
        int status() const { return m_status; }
        const QString& message() const { return m_message; }
        const char* what() const noexcept override { return m_what.constData(); }

    private:
        Kind m_kind;
        int m_status;
        QString m_message;
        QByteArray m_what;
    };

    DeviceKeyStore(SecretStore& store, QString service);

    // Never throws. A refusal leaves the item alone; an unusable value is logged, deleted
    // and answered as no key, so a new one can be minted.
    Esito load();
    // Stores the key, replacing any stored one; throws StoreError(keychain) on refusal.
    void save(const QByteArray& privateKey);
    // Removes the item; the outcome is not reported.
    void remove();

private:
    SecretStore& m_store;
    QString m_service;
};

}  // namespace varnu
