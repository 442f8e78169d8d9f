#pragma once

// The baseline of the sealed-traffic figures: one AES-256-GCM seal and one open of the same
// buffer with OpenSSL's EVP calls and nothing else (a fresh context each, as a plain caller
// would), so the product's path is compared with the cipher alone.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <QByteArray>

#include "platform/Crypto.h"

namespace varnu::bench {

struct RawAesGcmPair {
    explicit RawAesGcmPair(QByteArray plaintext)
        : data(std::move(plaintext)),
          sealed(data.size() + 16, Qt::Uninitialized),
          opened(data.size(), Qt::Uninitialized) {}

    QByteArray data;
    QByteArray key = Crypto::randomBytes(32);
    QByteArray nonce = Crypto::randomBytes(12);
    QByteArray aad = "device:0011223344556677|workspace:ws_bench|workspace.input|1";
    QByteArray sealed;
    QByteArray opened;

    // Seals and opens once; false when the open fails.
    bool run() {
        const int size = int(data.size());
        auto* k = reinterpret_cast<const unsigned char*>(key.constData());
        auto* n = reinterpret_cast<const unsigned char*>(nonce.constData());
        auto* a = reinterpret_cast<const unsigned char*>(aad.constData());
        auto* in = reinterpret_cast<const unsigned char*>(data.constData());
        auto* s = reinterpret_cast<unsigned char*>(sealed.data());
        auto* o = reinterpret_cast<unsigned char*>(opened.data());
        int len = 0;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k, n);
        EVP_EncryptUpdate(ctx, nullptr, &len, a, int(aad.size()));
        EVP_EncryptUpdate(ctx, s, &len, in, size);
        EVP_EncryptFinal_ex(ctx, s + len, &len);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, s + size);
        EVP_CIPHER_CTX_free(ctx);

        ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k, n);
        EVP_DecryptUpdate(ctx, nullptr, &len, a, int(aad.size()));
        EVP_DecryptUpdate(ctx, o, &len, s, size);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, s + size);
        const bool ok = EVP_DecryptFinal_ex(ctx, o + len, &len) == 1;
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(opened);
        return ok;
    }
};

}  // namespace varnu::bench
