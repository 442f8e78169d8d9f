#pragma once

#include <QString>

namespace varnu {

// The proof key of one single sign-on trip (S256): the verifier stays in memory, the
// challenge travels in the start URL.
struct SsoPkce {
    QString verifier;   // 43 base64url characters: 32 random bytes
    QString challenge;  // 43 base64url characters: SHA-256 of the verifier

    static SsoPkce generate();
    // Unpadded base64url of SHA-256 over the verifier's UTF-8 bytes.
    static QString challengeOf(const QString& verifier);
};

}  // namespace varnu
