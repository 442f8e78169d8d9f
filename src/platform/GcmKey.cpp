/*
 * Encrypts and authenticates messages with AES-256-GCM through two long-lived cipher contexts, one
 * per direction. The constructor installs cipher and key in both; each message then passes null
 * for those, which keeps them, and sets a new nonce. Within a message the order is fixed: nonce,
 * additional data, text, then the tag, which is read after the final step when sealing and set
 * before it when opening. The message methods are const yet change the contexts.
 */
#include "platform/GcmKey.h"

#include <cstring>
#include <string>

#include "platform/Crypto.h"
#include "platform/LibCrypto.h"

namespace varnu {
namespace {

[[noreturn]] void failGcm(const char* what) {
    // Emptying the error queue keeps this failure from being read as the cause of a later one.
    libcrypto().ERR_clear_error();
    throw CryptoError(what);
}

const unsigned char* ucharsOf(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

const EVP_CIPHER* gcmCipher() {
    // Fetched once and kept for the process; if the fetch fails, the null is kept too and every
    // later call throws.
    static EVP_CIPHER* cipher = libcrypto().EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    if (!cipher)
        failGcm("AES-256-GCM unavailable");
    return cipher;
}

// Checks the length only: the caller must never seal twice with one nonce under the same key,
// which would break GCM's secrecy and authentication.
void requireNonce(QByteArrayView nonce) {
    if (nonce.size() != Crypto::kGcmNonceSize)
        throw CryptoError("AES-GCM nonce: expected " + std::to_string(Crypto::kGcmNonceSize) +
                          " bytes, got " + std::to_string(nonce.size()));
}

}  // namespace

GcmKey::GcmKey(QByteArrayView key) {
    if (key.size() != Crypto::kAes256KeySize)
        throw CryptoError("AES-256-GCM key: expected 32 bytes, got " + std::to_string(key.size()));
    m_seal = libcrypto().EVP_CIPHER_CTX_new();
    m_open = libcrypto().EVP_CIPHER_CTX_new();
    if (!m_seal || !m_open ||
        libcrypto().EVP_EncryptInit_ex2(m_seal, gcmCipher(), ucharsOf(key), nullptr, nullptr) !=
            1 ||
        libcrypto().EVP_DecryptInit_ex2(m_open, gcmCipher(), ucharsOf(key), nullptr, nullptr) !=
            1) {
        // A constructor that throws gets no destructor call, so the contexts are freed here;
        // freeing null does nothing.
        libcrypto().EVP_CIPHER_CTX_free(m_seal);
        libcrypto().EVP_CIPHER_CTX_free(m_open);
        failGcm("AES-256-GCM key set-up failed");
    }
}

GcmKey::~GcmKey() {
    // Freeing a context cleanses its key schedule.
    libcrypto().EVP_CIPHER_CTX_free(m_seal);
    libcrypto().EVP_CIPHER_CTX_free(m_open);
}

void GcmKey::seal(QByteArrayView nonce, QByteArrayView plaintext, QByteArrayView aad,
                  char* out) const {
    requireNonce(nonce);
    auto* o = reinterpret_cast<unsigned char*>(out);
    int written = 0;
    if (libcrypto().EVP_EncryptInit_ex2(m_seal, nullptr, nullptr, ucharsOf(nonce), nullptr) != 1)
        failGcm("AES-256-GCM seal failed");
    // A null output marks the bytes as additional data: covered by the tag but not written to
    // `out`.
    if (!aad.isEmpty() && libcrypto().EVP_EncryptUpdate(m_seal, nullptr, &written, ucharsOf(aad),
                                                        int(aad.size())) != 1)
        failGcm("AES-256-GCM seal failed");
    int total = 0;
    if (!plaintext.isEmpty()) {
        if (libcrypto().EVP_EncryptUpdate(m_seal, o, &written, ucharsOf(plaintext),
                                          int(plaintext.size())) != 1)
            failGcm("AES-256-GCM seal failed");
        total = written;
    }
    if (libcrypto().EVP_EncryptFinal_ex(m_seal, o + total, &written) != 1)
        failGcm("AES-256-GCM seal failed");
    total += written;
    // GCM keeps the length, so 20 bytes of plaintext give 20 of ciphertext and the tag goes to
    // bytes 20 to 35.
    if (total != plaintext.size() ||
        libcrypto().EVP_CIPHER_CTX_ctrl(m_seal, EVP_CTRL_GCM_GET_TAG, int(Crypto::kGcmTagSize),
                                        o + total) != 1)
        failGcm("AES-256-GCM seal failed");
}

QByteArray GcmKey::seal(QByteArrayView nonce, QByteArrayView plaintext, QByteArrayView aad) const {
    QByteArray out(plaintext.size() + Crypto::kGcmTagSize, Qt::Uninitialized);
    seal(nonce, plaintext, aad, out.data());
    return out;
}

void GcmKey::open(QByteArrayView nonce, QByteArrayView ciphertextAndTag, QByteArrayView aad,
                  QByteArray& out) const {
    // Emptied before the checks, so a throw from them leaves no earlier plaintext; the input views
    // must not point into `out`.
    out.resize(0);
    requireNonce(nonce);
    if (ciphertextAndTag.size() < Crypto::kGcmTagSize)
        throw CryptoError("AES-GCM ciphertext shorter than its tag");
    const qsizetype length = ciphertextAndTag.size() - Crypto::kGcmTagSize;
    int written = 0;
    if (libcrypto().EVP_DecryptInit_ex2(m_open, nullptr, nullptr, ucharsOf(nonce), nullptr) != 1)
        failGcm("AES-256-GCM open failed");
    if (!aad.isEmpty() && libcrypto().EVP_DecryptUpdate(m_open, nullptr, &written, ucharsOf(aad),
                                                        int(aad.size())) != 1)
        failGcm("AES-256-GCM open failed");
    out.resize(length);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int total = 0;
    if (length > 0) {
        if (libcrypto().EVP_DecryptUpdate(m_open, o, &written, ucharsOf(ciphertextAndTag),
                                          int(length)) != 1) {
            out.resize(0);
            failGcm("AES-256-GCM open failed");
        }
        total = written;
    }
    // Copied because the control call takes a non-const pointer; 16 must match kGcmTagSize, which
    // sets `length`.
    unsigned char tag[16];
    std::memcpy(tag, ciphertextAndTag.data() + length, sizeof tag);
    if (libcrypto().EVP_CIPHER_CTX_ctrl(m_open, EVP_CTRL_GCM_SET_TAG, int(sizeof tag), tag) != 1) {
        out.resize(0);
        failGcm("AES-256-GCM open failed");
    }
    // Until this step succeeds the bytes in `out` are unverified. On a mismatch they are
    // overwritten first, as resize(0) alone would leave them in the storage.
    if (libcrypto().EVP_DecryptFinal_ex(m_open, o + total, &written) != 1) {
        libcrypto().OPENSSL_cleanse(out.data(), size_t(out.size()));
        out.resize(0);
        libcrypto().ERR_clear_error();
        throw CryptoAuthenticationError();
    }
}

}  // namespace varnu
