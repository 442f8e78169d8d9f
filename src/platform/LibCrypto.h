#pragma once

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

// The functions of the system's libcrypto that Crypto and GcmKey call. The library is loaded
// when one of them is first needed, not when the app starts: mapping and relocating it cost
// every start a few milliseconds, and nothing on the first screen seals, signs or hashes.
#define VARNU_LIBCRYPTO_FUNCTIONS(X)     \
    X(ERR_clear_error)                   \
    X(ERR_error_string_n)                \
    X(ERR_get_error)                     \
    X(EVP_CIPHER_CTX_ctrl)               \
    X(EVP_CIPHER_CTX_free)               \
    X(EVP_CIPHER_CTX_new)                \
    X(EVP_CIPHER_fetch)                  \
    X(EVP_DecryptFinal_ex)               \
    X(EVP_DecryptInit_ex2)               \
    X(EVP_DecryptUpdate)                 \
    X(EVP_Digest)                        \
    X(EVP_DigestSign)                    \
    X(EVP_DigestSignInit)                \
    X(EVP_DigestVerify)                  \
    X(EVP_DigestVerifyInit)              \
    X(EVP_EncryptFinal_ex)               \
    X(EVP_EncryptInit_ex2)               \
    X(EVP_EncryptUpdate)                 \
    X(EVP_KDF_CTX_free)                  \
    X(EVP_KDF_CTX_new)                   \
    X(EVP_KDF_derive)                    \
    X(EVP_KDF_fetch)                     \
    X(EVP_KDF_free)                      \
    X(EVP_MD_CTX_free)                   \
    X(EVP_MD_CTX_new)                    \
    X(EVP_PKEY_CTX_free)                 \
    X(EVP_PKEY_CTX_new)                  \
    X(EVP_PKEY_CTX_new_id)               \
    X(EVP_PKEY_derive)                   \
    X(EVP_PKEY_derive_init)              \
    X(EVP_PKEY_derive_set_peer)          \
    X(EVP_PKEY_free)                     \
    X(EVP_PKEY_get_raw_private_key)      \
    X(EVP_PKEY_get_raw_public_key)       \
    X(EVP_PKEY_keygen)                   \
    X(EVP_PKEY_keygen_init)              \
    X(EVP_PKEY_new_raw_private_key)      \
    X(EVP_PKEY_new_raw_public_key)       \
    X(EVP_sha256)                        \
    X(OPENSSL_cleanse)                   \
    X(OSSL_PARAM_construct_end)          \
    X(OSSL_PARAM_construct_octet_string) \
    X(OSSL_PARAM_construct_utf8_string)  \
    X(RAND_bytes)

namespace varnu {

struct LibCrypto {
#define VARNU_LIBCRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
    VARNU_LIBCRYPTO_FUNCTIONS(VARNU_LIBCRYPTO_MEMBER)
#undef VARNU_LIBCRYPTO_MEMBER
};

// The functions, the library loaded on the first call (from any thread). Throws CryptoError,
// on this call and every later one, when the library or one of the functions is missing.
const LibCrypto& libcrypto();

}  // namespace varnu
