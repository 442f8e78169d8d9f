#pragma once

#include <QByteArray>
#include <QByteArrayView>

struct evp_cipher_ctx_st;

namespace varnu {

// One AES-256 key set up once for sealing and opening many messages: the key schedule and
// the GCM tables are built when the key is installed, and each message only sets its nonce.
// Failures are thrown as CryptoError (CryptoAuthenticationError when a tag does not verify),
// like the one-shot functions of Crypto. Not for use from two threads at once.
class GcmKey {
public:
    // Throws CryptoError for a key other than 32 bytes or when the library refuses it.
    explicit GcmKey(QByteArrayView key);
    ~GcmKey();
    GcmKey(const GcmKey&) = delete;
    GcmKey& operator=(const GcmKey&) = delete;

    // Writes the ciphertext followed by the 16-byte tag to `out`, which has room for
    // plaintext.size() + 16 bytes. The nonce is 12 bytes.
    void seal(QByteArrayView nonce, QByteArrayView plaintext, QByteArrayView aad, char* out) const;
    QByteArray seal(QByteArrayView nonce, QByteArrayView plaintext, QByteArrayView aad) const;

    // Opens ciphertext + tag into `out` (resized to the plaintext; its storage is reused
    // when it is large enough). On any failure `out` is left empty.
    void open(QByteArrayView nonce, QByteArrayView ciphertextAndTag, QByteArrayView aad,
              QByteArray& out) const;

private:
    evp_cipher_ctx_st* m_seal = nullptr;
    evp_cipher_ctx_st* m_open = nullptr;
};

}  // namespace varnu
