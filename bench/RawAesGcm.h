#pragma once

// The baseline of the sealed-traffic figures: one AES-256-GCM seal and one open of the same
// buffer with OpenSSL's EVP calls and nothing else. Like the product, it keys one context per
// direction once (key schedule and GCM tables built up front) and each message only sets its
// nonce, so the product's path is compared with the cipher alone, not with a key set-up the
// product does not do.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <QByteArray>
#include <cstdlib>

#include "platform/Crypto.h"

namespace varnu::bench {

struct RawAesGcmPair {
    explicit RawAesGcmPair(QByteArray plaintext)
        : data(std::move(plaintext)),
          sealed(data.size() + 16, Qt::Uninitialized),
          opened(data.size(), Qt::Uninitialized) {
        cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
        auto* k = reinterpret_cast<const unsigned char*>(key.constData());
        if (!cipher || !sealCtx || !openCtx ||
            EVP_EncryptInit_ex2(sealCtx, cipher, k, nullptr, nullptr) != 1 ||
            EVP_DecryptInit_ex2(openCtx, cipher, k, nullptr, nullptr) != 1)
            std::abort();
    }
    ~RawAesGcmPair() {
        EVP_CIPHER_CTX_free(sealCtx);
        EVP_CIPHER_CTX_free(openCtx);
        EVP_CIPHER_free(cipher);
    }
    RawAesGcmPair(const RawAesGcmPair&) = delete;
    RawAesGcmPair& operator=(const RawAesGcmPair&) = delete;

    QByteArray data;
    QByteArray key = Crypto::randomBytes(32);
    QByteArray nonce = Crypto::randomBytes(12);
    QByteArray aad = "device:0011223344556677|workspace:ws_bench|workspace.input|1";
    QByteArray sealed;
    QByteArray opened;
    EVP_CIPHER* cipher = nullptr;
    EVP_CIPHER_CTX* sealCtx = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* openCtx = EVP_CIPHER_CTX_new();

    // Seals and opens once; false when the open fails.
    bool run() {
        const int size = int(data.size());
        auto* n = reinterpret_cast<const unsigned char*>(nonce.constData());
        auto* a = reinterpret_cast<const unsigned char*>(aad.constData());
        auto* in = reinterpret_cast<const unsigned char*>(data.constData());
        auto* s = reinterpret_cast<unsigned char*>(sealed.data());
        auto* o = reinterpret_cast<unsigned char*>(opened.data());
        int len = 0;
        EVP_EncryptInit_ex2(sealCtx, nullptr, nullptr, n, nullptr);
        EVP_EncryptUpdate(sealCtx, nullptr, &len, a, int(aad.size()));
        EVP_EncryptUpdate(sealCtx, s, &len, in, size);
        EVP_EncryptFinal_ex(sealCtx, s + len, &len);
        EVP_CIPHER_CTX_ctrl(sealCtx, EVP_CTRL_GCM_GET_TAG, 16, s + size);

        EVP_DecryptInit_ex2(openCtx, nullptr, nullptr, n, nullptr);
        EVP_DecryptUpdate(openCtx, nullptr, &len, a, int(aad.size()));
        EVP_DecryptUpdate(openCtx, o, &len, s, size);
        EVP_CIPHER_CTX_ctrl(openCtx, EVP_CTRL_GCM_SET_TAG, 16, s + size);
        const bool ok = EVP_DecryptFinal_ex(openCtx, o + len, &len) == 1;
        benchmark::DoNotOptimize(opened);
        return ok;
    }
};

}  // namespace varnu::bench
