#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace varnu {

// Failures of the end-to-end layer itself. Failures of the crypto library (a refused key,
// a tag that does not verify) are thrown as CryptoError / CryptoAuthenticationError.
class E2ECryptoError : public std::exception {
public:
    enum class Code {
        notReady,             // no session key is installed
        unsupportedEnvelope,  // "v" is not 1 or "alg" is not the suite
        malformed,            // a key, nonce or ciphertext of the wrong length or encoding
    };
    explicit E2ECryptoError(Code code) : m_code(code) {}
    Code code() const { return m_code; }
    const char* what() const noexcept override;
    bool operator==(const E2ECryptoError& other) const { return m_code == other.m_code; }

private:
    Code m_code;
};

// The stateless crypto of the channel: session-key derivation and opening one payload.
class E2ECrypto {
public:
    // X25519(privateKey, peerPublic), then HKDF-SHA256 with `salt` and the info
    // "varnu/e2e/v1|" + workspaceId, to 32 bytes. Throws malformed when the peer key is not
    // 32 bytes, and the library's error when it refuses the key or the agreement.
    static QByteArray derive(const QByteArray& privateKey, const QByteArray& peerPublic,
                             const QByteArray& salt, const QString& workspaceId);

    // `ct` is the ciphertext followed by the 16-byte tag. Throws malformed for a nonce
    // other than 12 bytes or a `ct` shorter than the tag; the library's authentication
    // error when the tag does not verify. A `ct` of exactly the tag opens to empty data.
    static QByteArray open(const QByteArray& ct, const QByteArray& key, const QByteArray& nonce,
                           const QByteArray& aad);

    // AES-256-GCM with a given nonce: ciphertext followed by the tag.
    static QByteArray seal(const QByteArray& plaintext, const QByteArray& key,
                           const QByteArray& nonce, const QByteArray& aad);
};

}  // namespace varnu
