/*
 * Keeps this computer's X25519 identity and registers its public half for the signed-in account. A
 * registration runs in three steps: a synchronous start that decides whether to send, the awaited
 * request, and a finish that turns the answer into a new state. The steps share the current user
 * and the registration state, and the attempt carries the user it began with so that a late answer
 * can be matched to the account.
 */
#include "e2e/E2EDeviceRegistry.h"

#include "platform/VarnuKeychain.h"

#include "e2e/E2EEncoding.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "wire/APIClient.h"
#include "wire/WireDevices.h"

#include <QSysInfo>

namespace varnu {

E2EDeviceRegistry::E2EDeviceRegistry(SecretStore& store, QString service, Clock& clock,
                                     QObject* parent)
    : QObject(parent), m_keys(store, std::move(service)), m_clock(clock) {}

// Returns the cached identity, or loads the key and creates one only when the store reports none.
// A throw leaves the cache empty, so the next call reads the store again.
DeviceIdentity E2EDeviceRegistry::identity() {
    if (m_cached)
        return *m_cached;
    DeviceKeyStore::Esito esito = m_keys.load();
    QByteArray key;
    switch (esito.kind) {
        // A refused read is not a missing key. Generating one here would give this computer a
        // second identity while the first still exists.
        case DeviceKeyStore::Esito::Kind::negato:
            E2ELog::note(
                QStringLiteral(
                    "device key present but the keychain refused it — NOT minting a new one (") +
                VarnuKeychain::descrizione(esito.status, esito.message) + QStringLiteral(")"));
            throw DeviceKeyStore::StoreError(DeviceKeyStore::StoreError::Kind::negataDalPortachiavi,
                                             esito.status, esito.message);
        case DeviceKeyStore::Esito::Kind::nessuna:
            key = Crypto::x25519GeneratePrivateKey();
            m_keys.save(key);  // throws: nothing cached
            // No registration made earlier can cover a key that was just generated.
            setRegistration(Registration::neverDone());
            break;
        case DeviceKeyStore::Esito::Kind::chiave:
            key = esito.key;
            break;
    }
    m_cached.emplace(key);
    return *m_cached;
}

// Asking can have an effect: with no stored key, identity() generates and saves one. Any failure
// to get the key comes back as nullopt.
std::optional<QString> E2EDeviceRegistry::fingerprintIfAvailable() {
    try {
        return identity().fingerprint;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The state is stored before the signal, so a slot that reads it sees the new value. Setting an
// equal value emits nothing.
void E2EDeviceRegistry::setRegistration(Registration value) {
    if (m_registration == value)
        return;
    m_registration = std::move(value);
    Q_EMIT registrationChanged();
}

QString E2EDeviceRegistry::machineName() const {
    return QSysInfo::machineHostName();
}

// A blank name becomes "computer", and longer names are cut to 120 UTF-16 units. A label passed to
// ensureRegistered does not go through here.
QString E2EDeviceRegistry::machineLabelFrom(const QString& name) {
    QString label = name.trimmed();
    if (label.isEmpty())
        label = QStringLiteral("computer");
    return label.left(120);
}

// A registration belongs to one account, so a change of user discards it. The device key itself is
// kept and can be registered again for the next account.
void E2EDeviceRegistry::setSignedInUser(const std::optional<QString>& userId) {
    const QString user = userId.value_or(QString());
    if (user == m_user)
        return;
    m_user = user;
    setRegistration(Registration::neverDone());
}

QCoro::Task<E2EDeviceRegistry::Registration> E2EDeviceRegistry::ensureRegistered(
    APIClient& api, std::optional<QString> label,
    std::optional<std::chrono::milliseconds> reassertAfter) {
    // Both objects go in as QPointer because either may be destroyed before the coroutine ends.
    return runEnsureRegistered(QPointer<E2EDeviceRegistry>(this), QPointer<APIClient>(&api),
                               std::move(label), reassertAfter);
}

// The synchronous part of ensureRegistered, kept out of the coroutine: GCC 12 mishandles
// some temporaries inside coroutine bodies.
E2EDeviceRegistry::Attempt E2EDeviceRegistry::beginAttempt(
    const std::optional<QString>& userId, const std::optional<QString>& label,
    std::optional<std::chrono::milliseconds> reassertAfter) {
    Attempt attempt;
    // This has to come before the state is tested, or a registration made for the previous account
    // could satisfy the new one.
    setSignedInUser(userId);
    attempt.user = m_user;
    if (m_registration.kind == Registration::Kind::registered) {
        attempt.previous = m_registration;
        // With no interval, an existing registration is enough. With 60000 ms, one made 45 seconds
        // ago sends nothing, while one exactly 60 seconds old is sent again.
        if (!reassertAfter || m_registration.at.msecsTo(m_clock.now()) < reassertAfter->count())
            return attempt;  // nothing to send
    }
    try {
        const DeviceIdentity id = identity();
        attempt.fingerprint = id.fingerprint;
        attempt.body =
            RegisterDevicePubkeyRequest{label.value_or(machineLabelFrom(machineName())),
                                        QString::fromLatin1(kDevicePlatform), id.publicB64URL};
    } catch (const std::exception&) {
        setRegistration(Registration::unreachableWith(QLatin1String(kUnobtainableKey)));
        return attempt;
    }
    setRegistration(Registration::inFlightNow());
    attempt.send = true;
    return attempt;
}

// Success is the absence of both errors: a null apiError and an empty otherError.
void E2EDeviceRegistry::finishAttempt(const Attempt& attempt, const APIError* apiError,
                                      const QString& otherError) {
    Registration outcome;
    if (!apiError && otherError.isEmpty()) {
        outcome = Registration::registeredAs(attempt.fingerprint, m_clock.now());
    } else if (apiError) {
        // A failed renewal restores the earlier registration with its old time, so the next call
        // with the same interval tries again. For a first attempt, a nonzero status such as 403
        // counts as refused and status 0 as unreachable.
        if (attempt.previous)
            outcome = *attempt.previous;
        else if (apiError->status != 0)
            outcome = Registration::refusedWith(apiError->displayText());
        else
            outcome = Registration::unreachableWith(apiError->displayText());
        E2ELog::note(QStringLiteral("device key registration failed: ") + apiError->displayText());
    } else {
        outcome = attempt.previous ? *attempt.previous : Registration::unreachableWith(otherError);
    }
    // An answer for an account that is no longer the signed-in one is dropped.
    if (m_user == attempt.user)
        setRegistration(outcome);
}

QCoro::Task<E2EDeviceRegistry::Registration> E2EDeviceRegistry::runEnsureRegistered(
    QPointer<E2EDeviceRegistry> self, QPointer<APIClient> api, std::optional<QString> label,
    std::optional<std::chrono::milliseconds> reassertAfter) {
    if (!api)
        co_return self->registration();  // a copy: QCoro moves from lvalues
    Attempt attempt = self->beginAttempt(api->currentUserId(), label, reassertAfter);
    if (!attempt.send)
        co_return self->registration();  // a copy: QCoro moves from lvalues
    std::optional<APIError> apiError;
    QString otherError;
    try {
        QCoro::Task<> request = registerDevicePubkey(*api, *attempt.body);
        co_await std::move(request);
    } catch (const APIError& error) {
        // Copied out of the handler because the caught error is gone by the time finishAttempt
        // reads it.
        apiError = error;
    } catch (const std::exception& error) {
        otherError = QString::fromUtf8(error.what());
        // An empty message would be taken for success by finishAttempt.
        if (otherError.isEmpty())
            otherError = QStringLiteral("registration failed");
    }
    // The registry may have been destroyed while the request was awaited, and then there is no
    // state left to update or return.
    if (!self)
        throw Cancelled();
    self->finishAttempt(attempt, apiError ? &*apiError : nullptr, otherError);
    co_return self->registration();  // a copy: QCoro moves from lvalues
}

}  // namespace varnu
