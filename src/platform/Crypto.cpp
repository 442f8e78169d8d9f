/*
 * Wraps OpenSSL's EVP calls, reached through libcrypto(), as functions that take and return raw
 * bytes. Each operation checks its sizes, builds its own OpenSSL objects in unique_ptr holders,
 * runs the calls in the order EVP demands and copies the result into a QByteArray. The holders
 * free those objects on every way out, including a throw. Errors of the library go through fail,
 * which also empties OpenSSL's error queue, while wrong sizes throw directly. The one object
 * shared between calls is the fetched AES-256-GCM cipher.
 */
#include "platform/Crypto.h"

#include <openssl/core_names.h>

#include <cstring>
#include <memory>

#include "platform/LibCrypto.h"

namespace varnu {
namespace {

// The deleters below let unique_ptr release OpenSSL objects through the libcrypto() table.
// unique_ptr skips the deleter for a null pointer, so a failed creation needs no cleanup.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { libcrypto().EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { libcrypto().EVP_PKEY_CTX_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { libcrypto().EVP_MD_CTX_free(p); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* p) const { libcrypto().EVP_CIPHER_CTX_free(p); }
};
struct KdfFree {
    void operator()(EVP_KDF* p) const { libcrypto().EVP_KDF_free(p); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX* p) const { libcrypto().EVP_KDF_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Throws with the operation's name and OpenSSL's first queued reason, then clears the
// queue so one failure never leaks into the next caller's message.
[[noreturn]] void fail(const char* what) {
    std::string message = what;
    // Takes the oldest queued entry, which is usually nearest the cause. Zero means the queue is
    // empty, and the message is then the operation's name alone.
    unsigned long code = libcrypto().ERR_get_error();
    if (code != 0) {
        char buffer[256];
        libcrypto().ERR_error_string_n(code, buffer, sizeof buffer);
        message += ": ";
        message += buffer;
    }
    libcrypto().ERR_clear_error();
    throw CryptoError(message);
}

// Throws without going through fail, since OpenSSL has not been called and has no reason to add. A
// 16-byte key gives "AES-256-GCM key: expected 32 bytes, got 16".
void requireSize(QByteArrayView bytes, qsizetype size, const char* what) {
    if (bytes.size() != size)
        throw CryptoError(std::string(what) + ": expected " + std::to_string(size) +
                          " bytes, got " + std::to_string(bytes.size()));
}

const unsigned char* data(QByteArrayView bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}
// The non-const data() detaches a shared QByteArray first, so writing through this pointer cannot
// change another copy.
unsigned char* data(QByteArray& bytes) {
    return reinterpret_cast<unsigned char*>(bytes.data());
}

// Builds a key object from 32 raw bytes, the size of both X25519 and Ed25519 private keys; type
// chooses between them.
Pkey rawPrivate(int type, const QByteArray& key, const char* what) {
    requireSize(key, 32, what);
    Pkey pkey(
        libcrypto().EVP_PKEY_new_raw_private_key(type, nullptr, data(key), size_t(key.size())));
    if (!pkey)
        fail(what);
    return pkey;
}

Pkey rawPublic(int type, const QByteArray& key, const char* what) {
    requireSize(key, 32, what);
    Pkey pkey(
        libcrypto().EVP_PKEY_new_raw_public_key(type, nullptr, data(key), size_t(key.size())));
    if (!pkey)
        fail(what);
    return pkey;
}

QByteArray publicOf(EVP_PKEY* pkey, const char* what) {
    QByteArray out(32, Qt::Uninitialized);
    // Goes in as the room available and comes back as the bytes written, hence the second test
    // against 32.
    size_t length = size_t(out.size());
    if (libcrypto().EVP_PKEY_get_raw_public_key(pkey, data(out), &length) != 1 || length != 32)
        fail(what);
    return out;
}

// Fetched once: implicit fetching on every call costs more than sealing a small frame.
const EVP_CIPHER* aes256Gcm() {
    // A function-local static is initialised once even when several threads arrive together. The
    // cipher is kept for the life of the process and not freed. A null from the fetch is kept too,
    // so later calls throw as well.
    static EVP_CIPHER* cipher = libcrypto().EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    if (!cipher)
        fail("AES-256-GCM unavailable");
    return cipher;
}

}  // namespace

QByteArray Crypto::randomBytes(qsizetype count) {
    QByteArray out(count, Qt::Uninitialized);
    // A count of zero skips the generator and gives an empty array.
    if (count > 0 && libcrypto().RAND_bytes(data(out), int(count)) != 1)
        fail("secure random source failed");
    return out;
}

QByteArray Crypto::sha256(QByteArrayView input) {
    QByteArray out(kSha256Size, Qt::Uninitialized);
    unsigned int length = 0;
    if (libcrypto().EVP_Digest(input.data(), size_t(input.size()), data(out), &length,
                               libcrypto().EVP_sha256(), nullptr) != 1 ||
        length != kSha256Size)
        fail("SHA-256 failed");
    return out;
}

QByteArray Crypto::x25519GeneratePrivateKey() {
    PkeyCtx ctx(libcrypto().EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || libcrypto().EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        libcrypto().EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        fail("X25519 key generation failed");
    // Keygen allocates the key and hands it over through raw, so from here on pkey owns it.
    Pkey pkey(raw);
    QByteArray out(kX25519KeySize, Qt::Uninitialized);
    size_t length = size_t(out.size());
    if (libcrypto().EVP_PKEY_get_raw_private_key(pkey.get(), data(out), &length) != 1 ||
        length != 32)
        fail("X25519 key export failed");
    return out;
}

QByteArray Crypto::x25519PublicKey(const QByteArray& privateKey) {
    Pkey pkey = rawPrivate(EVP_PKEY_X25519, privateKey, "X25519 private key refused");
    return publicOf(pkey.get(), "X25519 public key export failed");
}

// Both keys are loaded before the derivation context is made from the own key. The peer must be
// set after derive_init and before derive. The result is the raw X25519 output, not yet passed
// through a key derivation function.
QByteArray Crypto::x25519SharedSecret(const QByteArray& privateKey,
                                      const QByteArray& peerPublicKey) {
    Pkey own = rawPrivate(EVP_PKEY_X25519, privateKey, "X25519 private key refused");
    Pkey peer = rawPublic(EVP_PKEY_X25519, peerPublicKey, "X25519 public key refused");
    PkeyCtx ctx(libcrypto().EVP_PKEY_CTX_new(own.get(), nullptr));
    if (!ctx || libcrypto().EVP_PKEY_derive_init(ctx.get()) != 1 ||
        libcrypto().EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1)
        fail("X25519 key agreement refused");
    QByteArray out(kX25519KeySize, Qt::Uninitialized);
    size_t length = size_t(out.size());
    if (libcrypto().EVP_PKEY_derive(ctx.get(), data(out), &length) != 1 || length != 32)
        fail("X25519 key agreement failed");
    // OpenSSL already refuses an all-zero result; checked here too because a contributory
    // secret is what the protocol relies on.
    if (out.count('\0') == out.size())
        throw CryptoError("X25519 key agreement gave an all-zero secret");
    return out;
}

QByteArray Crypto::ed25519PublicKey(const QByteArray& privateSeed) {
    Pkey pkey = rawPrivate(EVP_PKEY_ED25519, privateSeed, "Ed25519 private key refused");
    return publicOf(pkey.get(), "Ed25519 public key export failed");
}

QByteArray Crypto::ed25519Sign(const QByteArray& privateSeed, QByteArrayView message) {
    Pkey pkey = rawPrivate(EVP_PKEY_ED25519, privateSeed, "Ed25519 private key refused");
    MdCtx ctx(libcrypto().EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing inside the algorithm. It also needs
    // the whole message at once, which is why the one-shot EVP_DigestSign is used instead of
    // update calls.
    if (!ctx ||
        libcrypto().EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        fail("Ed25519 signing failed");
    QByteArray out(kEd25519SignatureSize, Qt::Uninitialized);
    size_t length = size_t(out.size());
    if (libcrypto().EVP_DigestSign(ctx.get(), data(out), &length, data(message),
                                   size_t(message.size())) != 1 ||
        length != size_t(kEd25519SignatureSize))
        fail("Ed25519 signing failed");
    return out;
}

bool Crypto::ed25519Verify(const QByteArray& publicKey, QByteArrayView message,
                           const QByteArray& signature) {
    // The key is loaded before the signature's length is looked at, so a refused key throws even
    // when the signature has the wrong size. A signature that is not 64 bytes long is simply a
    // failed verification.
    Pkey pkey = rawPublic(EVP_PKEY_ED25519, publicKey, "Ed25519 public key refused");
    if (signature.size() != kEd25519SignatureSize)
        return false;
    MdCtx ctx(libcrypto().EVP_MD_CTX_new());
    if (!ctx ||
        libcrypto().EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        fail("Ed25519 public key refused");
    const int result =
        libcrypto().EVP_DigestVerify(ctx.get(), data(signature), size_t(signature.size()),
                                     data(message), size_t(message.size()));
    // A failed verification can leave entries in the error queue; left there, they would turn up
    // in the message of a later, unrelated fail.
    libcrypto().ERR_clear_error();
    // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative value for other
    // errors. Whatever is not 1 becomes false.
    return result == 1;
}

QByteArray Crypto::hkdfSha256(QByteArrayView inputKeyMaterial, QByteArrayView salt,
                              QByteArrayView info, qsizetype length) {
    // HKDF numbers its output blocks with one byte, so it can give at most 255 blocks of 32 bytes,
    // which is 8160 bytes.
    if (length <= 0 || length > 255 * kSha256Size)
        throw CryptoError("HKDF output length out of range");
    std::unique_ptr<EVP_KDF, KdfFree> kdf(libcrypto().EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        fail("HKDF unavailable");
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(libcrypto().EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        fail("HKDF unavailable");
    // A writable array because the OSSL_PARAM constructor takes a plain char pointer. The size 0
    // passed with it below makes OpenSSL measure the string itself.
    char digest[] = "SHA256";
    // OpenSSL wants non-null pointers even for empty buffers.
    static const unsigned char empty = 0;
    // The parameters hold pointers to the caller's bytes, not copies, so those buffers must stay
    // alive until EVP_KDF_derive returns. The const_cast only satisfies the constructor's
    // signature, as the derivation just reads its inputs.
    auto ptr = [](QByteArrayView v) {
        return const_cast<unsigned char*>(v.isEmpty() ? &empty : data(v));
    };
    // Four parameters and the end marker that closes the list; another parameter needs a larger
    // array.
    OSSL_PARAM params[5];
    int n = 0;
    params[n++] = libcrypto().OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = libcrypto().OSSL_PARAM_construct_octet_string(
        OSSL_KDF_PARAM_KEY, ptr(inputKeyMaterial), size_t(inputKeyMaterial.size()));
    params[n++] = libcrypto().OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, ptr(salt),
                                                                size_t(salt.size()));
    params[n++] = libcrypto().OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, ptr(info),
                                                                size_t(info.size()));
    params[n] = libcrypto().OSSL_PARAM_construct_end();
    QByteArray out(length, Qt::Uninitialized);
    if (libcrypto().EVP_KDF_derive(ctx.get(), data(out), size_t(length), params) != 1)
        fail("HKDF-SHA256 failed");
    return out;
}

// The output has the ciphertext first and the tag right behind it, so 5 bytes of plaintext give
// 21. The nonce is not part of the output, and the caller must have it again to open. GCM requires
// that a nonce is not used twice with the same key.
QByteArray Crypto::aes256GcmSeal(const QByteArray& key, const QByteArray& nonce,
                                 QByteArrayView plaintext, QByteArrayView aad) {
    requireSize(key, kAes256KeySize, "AES-256-GCM key");
    requireSize(nonce, kGcmNonceSize, "AES-GCM nonce");
    CipherCtx ctx(libcrypto().EVP_CIPHER_CTX_new());
    if (!ctx || libcrypto().EVP_EncryptInit_ex2(ctx.get(), aes256Gcm(), data(key), data(nonce),
                                                nullptr) != 1)
        fail("AES-256-GCM seal failed");
    int written = 0;
    // A null output pointer marks the input as additional data, which is authenticated but not
    // encrypted. It has to be fed in before any plaintext.
    if (!aad.isEmpty() && libcrypto().EVP_EncryptUpdate(ctx.get(), nullptr, &written, data(aad),
                                                        int(aad.size())) != 1)
        fail("AES-256-GCM seal failed");
    QByteArray out(plaintext.size() + kGcmTagSize, Qt::Uninitialized);
    int total = 0;
    if (!plaintext.isEmpty()) {
        if (libcrypto().EVP_EncryptUpdate(ctx.get(), data(out), &written, data(plaintext),
                                          int(plaintext.size())) != 1)
            fail("AES-256-GCM seal failed");
        total = written;
    }
    // GCM adds no padding, so this writes no bytes, but it completes the tag. The tag can be read
    // only afterwards.
    if (libcrypto().EVP_EncryptFinal_ex(ctx.get(), data(out) + total, &written) != 1)
        fail("AES-256-GCM seal failed");
    total += written;
    if (total != plaintext.size() ||
        libcrypto().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kGcmTagSize),
                                        data(out) + total) != 1)
        fail("AES-256-GCM seal failed");
    return out;
}

QByteArray Crypto::aes256GcmOpen(const QByteArray& key, const QByteArray& nonce,
                                 QByteArrayView ciphertextAndTag, QByteArrayView aad) {
    requireSize(key, kAes256KeySize, "AES-256-GCM key");
    requireSize(nonce, kGcmNonceSize, "AES-GCM nonce");
    if (ciphertextAndTag.size() < kGcmTagSize)
        throw CryptoError("AES-GCM ciphertext shorter than its tag");
    // An input of 21 bytes holds 5 of ciphertext. One of exactly 16 is a tag alone: it opens to an
    // empty array, and the tag is still checked.
    const qsizetype ctLength = ciphertextAndTag.size() - kGcmTagSize;
    CipherCtx ctx(libcrypto().EVP_CIPHER_CTX_new());
    if (!ctx || libcrypto().EVP_DecryptInit_ex2(ctx.get(), aes256Gcm(), data(key), data(nonce),
                                                nullptr) != 1)
        fail("AES-256-GCM open failed");
    int written = 0;
    if (!aad.isEmpty() && libcrypto().EVP_DecryptUpdate(ctx.get(), nullptr, &written, data(aad),
                                                        int(aad.size())) != 1)
        fail("AES-256-GCM open failed");
    QByteArray out(ctLength, Qt::Uninitialized);
    int total = 0;
    if (ctLength > 0) {
        if (libcrypto().EVP_DecryptUpdate(ctx.get(), data(out), &written, data(ciphertextAndTag),
                                          int(ctLength)) != 1)
            fail("AES-256-GCM open failed");
        total = written;
    }
    unsigned char tag[kGcmTagSize];
    // Copied into a local buffer because the ctrl call takes a non-const pointer. The tag must be
    // set before the final call, which compares it.
    std::memcpy(tag, ciphertextAndTag.data() + ctLength, kGcmTagSize);
    if (libcrypto().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kGcmTagSize), tag) !=
        1)
        fail("AES-256-GCM open failed");
    // Only here is the tag verified; until then out holds unauthenticated plaintext. On a mismatch
    // that plaintext is wiped and the queue cleared, and the separate exception type lets callers
    // tell a bad tag from other failures.
    if (libcrypto().EVP_DecryptFinal_ex(ctx.get(), data(out) + total, &written) != 1) {
        libcrypto().OPENSSL_cleanse(out.data(), size_t(out.size()));
        libcrypto().ERR_clear_error();
        throw CryptoAuthenticationError();
    }
    return out;
}

}  // namespace varnu
