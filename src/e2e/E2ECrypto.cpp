/*
 * Derives a channel's key and opens or seals single payloads with it, keeping no state between
 * calls. Lengths are checked here before the work passes to the Crypto wrapper, whose own errors
 * travel on unchanged.
 */
#include "e2e/E2ECrypto.h"

#include "platform/Crypto.h"

namespace varnu {

const char* E2ECryptoError::what() const noexcept {
    switch (m_code) {
        case Code::notReady:
            return "the encrypted session has no key yet";
        case Code::unsupportedEnvelope:
            return "unsupported envelope version or algorithm";
        case Code::malformed:
            return "a key, nonce or ciphertext was malformed";
    }
    return "end-to-end crypto error";
}

QByteArray E2ECrypto::derive(const QByteArray& privateKey, const QByteArray& peerPublic,
                             const QByteArray& salt, const QString& workspaceId) {
    if (peerPublic.size() != Crypto::kX25519KeySize)
        throw E2ECryptoError(E2ECryptoError::Code::malformed);
    const QByteArray shared = Crypto::x25519SharedSecret(privateKey, peerPublic);
    // The workspace id is part of the HKDF info, so the same key pair and salt give a different
    // key for each workspace.
    const QByteArray info = QByteArrayLiteral("varnu/e2e/v1|") + workspaceId.toUtf8();
    return Crypto::hkdfSha256(shared, salt, info, Crypto::kAes256KeySize);
}

QByteArray E2ECrypto::open(const QByteArray& ct, const QByteArray& key, const QByteArray& nonce,
                           const QByteArray& aad) {
    // A ciphertext of 15 bytes cannot even hold the 16-byte tag, so it is refused before
    // decryption.
    if (nonce.size() != Crypto::kGcmNonceSize || ct.size() < Crypto::kGcmTagSize)
        throw E2ECryptoError(E2ECryptoError::Code::malformed);
    return Crypto::aes256GcmOpen(key, nonce, ct, aad);
}

QByteArray E2ECrypto::seal(const QByteArray& plaintext, const QByteArray& key,
                           const QByteArray& nonce, const QByteArray& aad) {
    // The caller supplies the nonce and must not repeat it under one key, which would break GCM.
    return Crypto::aes256GcmSeal(key, nonce, plaintext, aad);
}

}  // namespace varnu
