/*
 * Makes a random verifier and the SHA-256 challenge derived from it, both as base64url text.
 */
#include "features/auth/SsoPkce.h"

#include "platform/Crypto.h"

namespace varnu {

namespace {

QString base64Url(const QByteArray& bytes) {
    // 32 bytes encode to 44 characters ending in one "="; dropping it leaves 43.
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

SsoPkce SsoPkce::generate() {
    SsoPkce pkce;
    pkce.verifier = base64Url(Crypto::randomBytes(32));
    pkce.challenge = challengeOf(pkce.verifier);
    return pkce;
}

QString SsoPkce::challengeOf(const QString& verifier) {
    return base64Url(Crypto::sha256(verifier.toUtf8()));
}

}  // namespace varnu
