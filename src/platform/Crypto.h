#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <stdexcept>
#include <string>

#include "platform/CryptoError.h"

namespace varnu {

// AES-GCM opened bytes whose tag did not verify under the key, nonce and additional data.
class CryptoAuthenticationError : public CryptoError {
public:
    CryptoAuthenticationError() : CryptoError("authentication failed") {}
};

// Thin wrappers over OpenSSL 3 EVP for the primitives the client uses. Keys, nonces and
// digests are raw bytes; every failure is thrown as CryptoError (never a silent empty
// result). All functions are stateless and safe to call from any thread.
class Crypto {
public:
    static constexpr qsizetype kX25519KeySize = 32;
    static constexpr qsizetype kEd25519KeySize = 32;
    static constexpr qsizetype kEd25519SignatureSize = 64;
    static constexpr qsizetype kAes256KeySize = 32;
    static constexpr qsizetype kGcmNonceSize = 12;
    static constexpr qsizetype kGcmTagSize = 16;
    static constexpr qsizetype kSha256Size = 32;

    // `count` bytes from the operating system's secure random source.
    static QByteArray randomBytes(qsizetype count);

    static QByteArray sha256(QByteArrayView data);

    // A new X25519 private key: 32 raw bytes.
    static QByteArray x25519GeneratePrivateKey();
    // The raw 32-byte public key of a raw 32-byte private key.
    static QByteArray x25519PublicKey(const QByteArray& privateKey);
    // The 32-byte shared secret; refuses wrong sizes and peers that give an all-zero
    // secret (small-order points).
    static QByteArray x25519SharedSecret(const QByteArray& privateKey,
                                         const QByteArray& peerPublicKey);

    // Ed25519 with a 32-byte private seed.
    static QByteArray ed25519PublicKey(const QByteArray& privateSeed);
    static QByteArray ed25519Sign(const QByteArray& privateSeed, QByteArrayView message);
    // False when the signature does not verify; throws when the public key is refused.
    static bool ed25519Verify(const QByteArray& publicKey, QByteArrayView message,
                              const QByteArray& signature);

    // HKDF-SHA256 (extract, then expand) to `length` bytes. An empty salt is allowed.
    static QByteArray hkdfSha256(QByteArrayView inputKeyMaterial, QByteArrayView salt,
                                 QByteArrayView info, qsizetype length);

    // AES-256-GCM with a 12-byte nonce: answers the ciphertext followed by the 16-byte tag.
    // An empty plaintext seals to the tag alone.
    static QByteArray aes256GcmSeal(const QByteArray& key, const QByteArray& nonce,
                                    QByteArrayView plaintext, QByteArrayView aad);
    // Opens ciphertext + tag; throws CryptoAuthenticationError when the tag does not verify.
    static QByteArray aes256GcmOpen(const QByteArray& key, const QByteArray& nonce,
                                    QByteArrayView ciphertextAndTag, QByteArrayView aad);
};

}  // namespace varnu
