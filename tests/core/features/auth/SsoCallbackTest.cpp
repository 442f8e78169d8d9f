/*
 * Checks the two halves of a browser sign-in: the PKCE pair made before it starts and the reading
 * of the callback URL it ends with. A sign-in callback becomes an attempt that carries a code,
 * asks for an invite or has stopped. A link callback becomes a single result code. The tables also
 * fix which parameter wins when several are present.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "features/auth/SsoCallback.h"
#include "features/auth/SsoPkce.h"

namespace varnu {
namespace {

TEST(SsoPkce, PairIs43Base64UrlCharactersAndTheChallengeIsS256OfTheVerifier) {
    // 32 bytes, the size of a SHA-256 digest, take 43 base64url characters once the padding is
    // dropped: 256 bits at 6 per character, rounded up.
    const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const SsoPkce a = SsoPkce::generate();
    const SsoPkce b = SsoPkce::generate();
    for (const SsoPkce& p : {a, b}) {
        EXPECT_TRUE(shape.match(p.verifier).hasMatch()) << p.verifier.toStdString();
        EXPECT_TRUE(shape.match(p.challenge).hasMatch()) << p.challenge.toStdString();
        EXPECT_EQ(p.challenge, SsoPkce::challengeOf(p.verifier));
    }
    // Two calls must not return the same verifier.
    EXPECT_NE(a.verifier, b.verifier);
    // A pair computed by an independent implementation (Python's hashlib and base64).
    EXPECT_EQ(SsoPkce::challengeOf(QStringLiteral("dBjftJeZ4CK-1Ha7v4xg4Bh8wHC7Gd2Jw2pN6Fq7D3k")),
              QStringLiteral("jadlFhJiBU0HYmZxP503tS4zra5HxmfKaov8zyTyrhg"));
}

TEST(SsoCallback, SignInCallbackRulesApplyInOrder) {
    const QString v = QStringLiteral("VERIFIER");
    const QString inviteReq = QStringLiteral("invite_required");
    // A code wins over an error, and its first value counts: "code=&code=late" is unreadable, not
    // "late". An invite needs both the exact status and a request; without the request it becomes
    // a stop that keeps email and reason. Any other status falls through to the error. Names and
    // values are case-sensitive, while scheme and host are not checked.
    const struct {
        const char* url;
        SsoAttempt expected;
    } cases[] = {
        {"varnu://sso/callback?code=c1&error=boom", SsoAttempt::withCode("c1", v)},
        {"anything:/at/all?code=%20c2%20", SsoAttempt::withCode("c2", v)},
        {"varnu://x?code=%20%20", SsoAttempt::stopped({"unreadable_callback", {}, {}})},
        {"varnu://x?code=&code=late", SsoAttempt::stopped({"unreadable_callback", {}, {}})},
        {"varnu://x?status=invite_required&request=r1",
         SsoAttempt::invite({"r1", v, std::nullopt, std::nullopt})},
        {"varnu://x?status=invite_required&request=r1&email=a%40b.c&reason=used",
         SsoAttempt::invite({"r1", v, QStringLiteral("a@b.c"), QStringLiteral("used")})},
        {"varnu://x?status=invite_required&email=a%40b.c&reason=revoked",
         SsoAttempt::stopped({inviteReq, QStringLiteral("a@b.c"), QStringLiteral("revoked")})},
        {"varnu://x?status=Invite_Required&request=r1",
         SsoAttempt::stopped({"unreadable_callback", {}, {}})},
        {"varnu://x?status=ok&error=rate_limited", SsoAttempt::stopped({"rate_limited", {}, {}})},
        {"varnu://x?error=account_locked&email=e",
         SsoAttempt::stopped({"account_locked", QStringLiteral("e"), {}})},
        {"varnu://x?Code=c3", SsoAttempt::stopped({"unreadable_callback", {}, {}})},
        {"varnu://x", SsoAttempt::stopped({"unreadable_callback", {}, {}})},
        {"not a url at all", SsoAttempt::stopped({"unreadable_callback", {}, {}})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SsoCallback::readSignIn(QString::fromUtf8(c.url), v), c.expected) << c.url;
}

TEST(SsoCallback, LinkCallbackRulesApplyInOrder) {
    // A result counts only with the exact status "link", so "result=ok" alone never reads as
    // success. A blank result gives way to the error, and an error is accepted without any status.
    const struct {
        const char* url;
        const char* code;
    } cases[] = {
        {"varnu://sso/link?status=link&result=ok", "ok"},
        {"varnu://x?status=link&error=provider_in_use", "provider_in_use"},
        {"varnu://x?status=link&result=%20&error=e1", "e1"},
        {"varnu://x?result=ok", "unreadable_callback"},
        {"varnu://x?status=LINK&result=ok", "unreadable_callback"},
        {"varnu://x?error=session_expired", "session_expired"},
        {"", "unreadable_callback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SsoCallback::readLink(QString::fromUtf8(c.url)), QString::fromUtf8(c.code))
            << c.url;
}

}  // namespace
}  // namespace varnu
