#include "e2e/E2EDeviceRegistry.h"

#include "e2e/E2EEncoding.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"

namespace varnu {

E2EDeviceRegistry::E2EDeviceRegistry(SecretStore& store, QString service, Clock& clock,
                                     QObject* parent)
    : QObject(parent), m_keys(store, std::move(service)), m_clock(clock) {}

DeviceIdentity E2EDeviceRegistry::identity() {
    if (m_cached)
        return *m_cached;
    DeviceKeyStore::Esito esito = m_keys.load();
    QByteArray key;
    switch (esito.kind) {
        case DeviceKeyStore::Esito::Kind::negato:
            E2ELog::note(
                QStringLiteral(
                    "device key present but the keychain refused it — NOT minting a new one (") +
                DeviceKeyStore::descrizione(esito.status, esito.message) + QStringLiteral(")"));
            throw DeviceKeyStore::StoreError(DeviceKeyStore::StoreError::Kind::negataDalPortachiavi,
                                             esito.status, esito.message);
        case DeviceKeyStore::Esito::Kind::nessuna:
            key = Crypto::x25519GeneratePrivateKey();
            m_keys.save(key);  // throws: nothing cached
            setRegistration(Registration::neverDone());
            break;
        case DeviceKeyStore::Esito::Kind::chiave:
            key = esito.key;
            break;
    }
    m_cached.emplace(key);
    return *m_cached;
}

std::optional<QString> E2EDeviceRegistry::fingerprintIfAvailable() {
    try {
        return identity().fingerprint;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void E2EDeviceRegistry::setRegistration(Registration value) {
    if (m_registration == value)
        return;
    m_registration = std::move(value);
    Q_EMIT registrationChanged();
}

}  // namespace varnu
