#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

#include "e2e/DeviceIdentity.h"
#include "e2e/DeviceKeyStore.h"

namespace varnu {

class Clock;
class SecretStore;

// The one holder of this computer's device identity in the process, and of whether its
// public key is registered with the signed-in account. Lives on the main thread.
class E2EDeviceRegistry : public QObject {
    Q_OBJECT
public:
    struct Registration {
        enum class Kind { registered, refused, unreachable, never, inFlight };
        Kind kind = Kind::never;
        QString fingerprint;  // registered
        QDateTime at;         // registered: when the control plane accepted it
        QString text;         // refused / unreachable: why

        static Registration registeredAs(QString fingerprint, QDateTime at) {
            return {Kind::registered, std::move(fingerprint), std::move(at), {}};
        }
        static Registration refusedWith(QString text) { return {Kind::refused, {}, {}, text}; }
        static Registration unreachableWith(QString text) {
            return {Kind::unreachable, {}, {}, text};
        }
        static Registration neverDone() { return {}; }
        static Registration inFlightNow() { return {Kind::inFlight, {}, {}, {}}; }
        bool operator==(const Registration&) const = default;
    };

    // `service`: the secret-store service of the app's items (the stored session's).
    E2EDeviceRegistry(SecretStore& store, QString service, Clock& clock, QObject* parent = nullptr);

    // The device identity: cached after the first success; otherwise loaded from the
    // secret store, or minted and saved when no usable key is stored. Throws
    // DeviceKeyStore::StoreError when the store refuses to read an existing key (a new one
    // is then NOT minted) or refuses to save a new one.
    DeviceIdentity identity();

    // The identity's fingerprint, or nullopt when the key cannot be read (sign-out sends
    // the device fingerprint when there is one).
    std::optional<QString> fingerprintIfAvailable();

    Registration registration() const { return m_registration; }

Q_SIGNALS:
    void registrationChanged();

protected:
    void setRegistration(Registration value);
    Clock& clock() const { return m_clock; }

private:
    DeviceKeyStore m_keys;
    Clock& m_clock;
    std::optional<DeviceIdentity> m_cached;
    Registration m_registration;
};

}  // namespace varnu
