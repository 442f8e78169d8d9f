#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>

#include "e2e/DeviceIdentity.h"
#include "e2e/DeviceKeyStore.h"
#include "wire/WireDevices.h"

namespace varnu {

class APIClient;
class APIError;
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

    // Makes sure the key is registered with the signed-in account (POST me/devices/pubkey)
    // and answers the new registration state; never throws. Without `reassertAfter` an
    // earlier registration in this process is kept as it is; with one, it is sent again
    // once that much time has passed since it was accepted. A failed re-assertion keeps the
    // earlier registration. No caller passes a label: the machine's name is used.
    QCoro::Task<Registration> ensureRegistered(
        APIClient& api, std::optional<QString> label = std::nullopt,
        std::optional<std::chrono::milliseconds> reassertAfter = std::nullopt);

    // The registration belongs to the account it was made with: the shell tells the
    // registry who is signed in (nullopt when nobody), and another user, or nobody, starts
    // again from "never". ensureRegistered also checks the client's current user itself.
    void setSignedInUser(const std::optional<QString>& userId);

    // The label a machine name gives: trimmed, "computer" when empty, at most 120
    // characters.
    static QString machineLabelFrom(const QString& name);

    static constexpr char kUnobtainableKey[] = "this computer couldn't create an encryption key";

Q_SIGNALS:
    void registrationChanged();

protected:
    void setRegistration(Registration value);
    Clock& clock() const { return m_clock; }
    // The machine's name as the system reports it; a seam for tests.
    virtual QString machineName() const;

private:
    struct Attempt {
        bool send = false;
        QString user;
        std::optional<Registration> previous;
        QString fingerprint;
        std::optional<RegisterDevicePubkeyRequest> body;
    };
    Attempt beginAttempt(const std::optional<QString>& userId, const std::optional<QString>& label,
                         std::optional<std::chrono::milliseconds> reassertAfter);
    void finishAttempt(const Attempt& attempt, const APIError* apiError, const QString& otherError);
    static QCoro::Task<Registration> runEnsureRegistered(
        QPointer<E2EDeviceRegistry> self, QPointer<APIClient> api, std::optional<QString> label,
        std::optional<std::chrono::milliseconds> reassertAfter);

    QString m_user;  // whose account `m_registration` describes
    DeviceKeyStore m_keys;
    Clock& m_clock;
    std::optional<DeviceIdentity> m_cached;
    Registration m_registration;
};

}  // namespace varnu
