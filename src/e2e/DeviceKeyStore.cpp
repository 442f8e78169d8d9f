/*
 * Reads, writes and deletes one secret-store item, and keeps a refused read distinct from a
 * missing key. load() returns its outcome as a value, while a refused save() throws.
 */
#include "e2e/DeviceKeyStore.h"

#include "platform/VarnuKeychain.h"

#include "e2e/E2EEncoding.h"
#include "platform/Crypto.h"
#include "platform/SecretStore.h"

namespace varnu {

DeviceKeyStore::StoreError::StoreError(Kind kind, int status, QString message)
    : m_kind(kind), m_status(status), m_message(std::move(message)) {
    // Built here because what() is noexcept and returns a pointer into this member.
    m_what = QStringLiteral("device key store: %1 %2")
                 .arg(kind == Kind::keychain ? QStringLiteral("write refused")
                                             : QStringLiteral("read refused"),
                      VarnuKeychain::descrizione(status, m_message))
                 .toUtf8();
}

DeviceKeyStore::DeviceKeyStore(SecretStore& store, QString service)
    : m_store(store), m_service(std::move(service)) {}

DeviceKeyStore::Esito DeviceKeyStore::load() {
    const SecretRead read = m_store.read(m_service, QLatin1String(kAccount));
    switch (read.kind) {
        case SecretRead::Kind::refused:
            VarnuKeychain::nota(QLatin1String(kAccount) + QStringLiteral(": accesso NEGATO, ") +
                                VarnuKeychain::descrizione(read.status, read.message));
            // Reported apart from "absent", so the caller can tell a key it may not read from one
            // that does not exist.
            return {Esito::Kind::negato, {}, read.status, read.message};
        case SecretRead::Kind::absent:
            // The default result is `nessuna`: no key stored.
            return {};
        case SecretRead::Kind::item:
            break;
    }
    if (read.data.size() == Crypto::kX25519KeySize) {
        try {
            // Only a trial: the derived key is discarded, and a CryptoError marks the stored bytes
            // as unusable.
            Crypto::x25519PublicKey(read.data);
            return {Esito::Kind::chiave, read.data, 0, {}};
        } catch (const CryptoError&) {
        }
    }
    E2ELog::note(QStringLiteral("stored device key was unusable — minting a new identity"));
    // Deleting it makes the next load() find no item rather than the same bad one.
    remove();
    return {};
}

void DeviceKeyStore::save(const QByteArray& privateKey) {
    const SecretWrite result = m_store.save(m_service, QLatin1String(kAccount), privateKey);
    if (!result.ok)
        throw StoreError(StoreError::Kind::keychain, result.status, result.message);
}

void DeviceKeyStore::remove() {
    m_store.remove(m_service, QLatin1String(kAccount));
}

}  // namespace varnu
