/*
 * Checks how a failed auth request becomes the sentence shown to the user. Two builders make the
 * input: api() for a failure with a status and a code, other() for one that is not an API error.
 * Their marker texts, "DISPLAY" and "something broke", reveal when a function falls back on the
 * failure's own text instead of a fixed sentence. The functions do not share one rule for spotting
 * a rate limit: some go by status 429, others by the code "rate_limited", so the same failure can
 * read differently from screen to screen.
 */
#include <gtest/gtest.h>

#include "features/auth/AuthCopy.h"

namespace varnu {
namespace {

// Leaves apiError and description at their defaults. An expected "DISPLAY" therefore means the
// function found no sentence of its own and passed displayText through.
AuthFailure api(std::int64_t status, QString code = {}, std::optional<std::int64_t> retry = {}) {
    AuthFailure f;
    f.status = status;
    f.code = std::move(code);
    f.retryAfter = retry;
    f.displayText = QStringLiteral("DISPLAY");
    return f;
}

// With apiError cleared, the functions that report the failure's own text take it from description
// rather than displayText.
AuthFailure other() {
    AuthFailure f;
    f.apiError = false;
    f.description = QStringLiteral("something broke");
    return f;
}

// Expected for status 0, whatever the transport code says, unless a function tests a matching code
// first.
const QString kCantReach = QStringLiteral("Can't reach Varnu. Check your connection.");

TEST(AuthCopy, RateLimitNamesTheWaitInDigitsOr60) {
    // With no retry time the wait reads as 60 seconds. A given time is printed as it stands: 1200
    // stays "1200s", with no change to minutes and no digit grouping.
    EXPECT_EQ(AuthCopy::tooManyAttempts(std::nullopt),
              QStringLiteral("Too many attempts — try again in 60s."));
    EXPECT_EQ(AuthCopy::tooManyAttempts(30),
              QStringLiteral("Too many attempts — try again in 30s."));
    EXPECT_EQ(AuthCopy::tooManyAttempts(1200),
              QStringLiteral("Too many attempts — try again in 1200s."));
}

TEST(AuthCopy, SignInFailuresGoByStatusFirstAndLookAtTheCodeOnlyFor403) {
    using R = AuthCopy::SignInFailure;
    // The second member of the result is true in a single row, 403 with "email_not_verified", and
    // there the message is nullopt: the caller gets a flag to act on instead of a sentence.
    struct Case {
        AuthFailure failure;
        R expected;
    };
    // Several rows pair a status with a code that points elsewhere, to prove the status decides:
    // 401 with "email_not_verified" still reads as wrong credentials, and 423 with "rate_limited"
    // still reads as locked. A 429 counts as the rate limit even with an empty code. Statuses
    // without their own sentence, such as 402 and 500, show displayText.
    const Case cases[] = {
        {api(0, "transport"), {kCantReach, false}},
        {api(0, "cancelled"), {kCantReach, false}},
        {api(401, "invalid_credentials"), {QStringLiteral("Wrong email or password."), false}},
        {api(401, "email_not_verified"), {QStringLiteral("Wrong email or password."), false}},
        {api(403, "email_not_verified"), {std::nullopt, true}},
        {api(403, "forbidden"), {QStringLiteral("DISPLAY"), false}},
        {api(423, "rate_limited"),
         {QStringLiteral("This account is locked. Try again later, or contact support."), false}},
        {api(429, "", 30), {QStringLiteral("Too many attempts — try again in 30s."), false}},
        {api(429), {QStringLiteral("Too many attempts — try again in 60s."), false}},
        {api(402, "payment_required"), {QStringLiteral("DISPLAY"), false}},
        {api(500), {QStringLiteral("DISPLAY"), false}},
        {other(), {QStringLiteral("something broke"), false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthCopy::signIn(c.failure), c.expected)
            << c.failure.status << " " << c.failure.code.toStdString();
}

TEST(AuthCopy, ResendVerificationFailures) {
    EXPECT_EQ(AuthCopy::resendVerification(api(0)), kCantReach);
    EXPECT_EQ(AuthCopy::resendVerification(api(429, "rate_limited")),
              QStringLiteral("Too many attempts — try again in 60s."));
    // The code is empty here, so status 429 alone is enough for the rate-limit sentence, and the 7
    // comes from retryAfter.
    EXPECT_EQ(AuthCopy::resendVerification(api(429, "", 7)),
              QStringLiteral("Too many attempts — try again in 7s."));
    EXPECT_EQ(AuthCopy::resendVerification(api(400, "invalid_body")), QStringLiteral("DISPLAY"));
    EXPECT_EQ(AuthCopy::resendVerification(other()), QStringLiteral("something broke"));
}

TEST(AuthCopy, ResetRequestFailuresTestTheCodeBeforeTheStatus) {
    struct Case {
        AuthFailure failure;
        QString expected;
    };
    // The code is compared first, so a 400 splits into two outcomes: "rate_limited" gives the
    // wait, here 60s because no retry time is set, and "invalid_body" gives the address sentence.
    // Status 0 is looked at after that, and displayText is the last resort for an API error.
    const Case cases[] = {
        // A rate-limit code wins even over status 0 or a 400.
        {api(429, "rate_limited", 12), QStringLiteral("Too many attempts — try again in 12s.")},
        {api(400, "rate_limited"), QStringLiteral("Too many attempts — try again in 60s.")},
        {api(429, ""), QStringLiteral("DISPLAY")},  // the status alone is not the rate limit here
        {api(400, "invalid_body"), QStringLiteral("That doesn't look like an email address.")},
        {api(0, "transport"), kCantReach},
        {api(0, "cancelled"), kCantReach},
        {api(500, "internal"), QStringLiteral("DISPLAY")},
        {other(), QStringLiteral("something broke")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthCopy::resetRequest(c.failure), c.expected) << c.failure.code.toStdString();
}

TEST(AuthCopy, ResetConfirmFailures) {
    struct Case {
        AuthFailure failure;
        QString expected;
    };
    // Unlike resetRequest, the last resort for an API error is a fixed sentence, so "DISPLAY"
    // appears in no row. A 429 with an empty code lands there too, since the rate limit is
    // recognised by its code. The two 400 rows are told apart by code alone.
    const Case cases[] = {
        {api(400, "invalid_or_expired_token"),
         QStringLiteral("This reset link is no longer valid. Request a new one.")},
        {api(429, "rate_limited"), QStringLiteral("Too many attempts — try again in 60s.")},
        {api(429, "rate_limited", 30), QStringLiteral("Too many attempts — try again in 30s.")},
        {api(400, "invalid_body"),
         QStringLiteral("Check the link and the password, then try again.")},
        {api(0, "no_response"), kCantReach},
        {api(500), QStringLiteral("Reset failed. Try requesting a new link.")},
        {api(429, ""), QStringLiteral("Reset failed. Try requesting a new link.")},
        {other(), QStringLiteral("something broke")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthCopy::resetConfirm(c.failure), c.expected) << c.failure.code.toStdString();
    // LoginRouterTest passes this same sentence through the router as its done note.
    EXPECT_EQ(AuthCopy::resetDoneNote(),
              QStringLiteral("Password updated — sign in with your new one."));
}

TEST(AuthCopy, InviteReasonsMatchExactlyAndCaseSensitively) {
    struct Case {
        std::optional<QString> reason;
        QString expected;
    };
    // The reason is neither trimmed nor case-folded, so "Used" and " used" count as unknown.
    // Unknown and missing reasons share the sentence that "not_found" gets.
    const Case cases[] = {
        {QStringLiteral("used"), QStringLiteral("That invite has already been used.")},
        {QStringLiteral("revoked"), QStringLiteral("That invite was revoked.")},
        {QStringLiteral("expired"), QStringLiteral("That invite has expired.")},
        {QStringLiteral("email_mismatch"),
         QStringLiteral("This invite is tied to a different email address.")},
        {QStringLiteral("not_found"), QStringLiteral("That invite code isn't valid.")},
        {QStringLiteral("Used"), QStringLiteral("That invite code isn't valid.")},
        {QStringLiteral(" used"), QStringLiteral("That invite code isn't valid.")},
        {std::nullopt, QStringLiteral("That invite code isn't valid.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthCopy::inviteReason(c.reason), c.expected);
}

TEST(AuthCopy, InviteCheckFailureRecognisesTheRateLimitByStatus) {
    EXPECT_EQ(AuthCopy::inviteCheckFailure(api(429)),
              QStringLiteral("Too many checks — try again in 60s."));
    EXPECT_EQ(AuthCopy::inviteCheckFailure(api(429, "", 5)),
              QStringLiteral("Too many checks — try again in 5s."));
    // A failed check does not rule out signing up, and this sentence says so. It replaces both
    // displayText and description, so even other() yields it.
    const QString couldnt =
        QStringLiteral("Couldn't check that code right now. You can still try to sign up.");
    // The reverse of resetRequest: the code "rate_limited" on a 400 is ignored here because only
    // status 429 marks the rate limit.
    EXPECT_EQ(AuthCopy::inviteCheckFailure(api(400, "rate_limited")), couldnt);
    EXPECT_EQ(AuthCopy::inviteCheckFailure(api(0)), couldnt);
    EXPECT_EQ(AuthCopy::inviteCheckFailure(other()), couldnt);
}

TEST(AuthCopy, SignUpFailuresFirstMatchWins) {
    using R = AuthCopy::SignUpFailure;
    // Builds an "invite_invalid" failure whose bodyReason picks the sentence, with the same
    // wording inviteReason gives. Each call below keeps the default status of 400.
    auto invalid = [](std::optional<QString> reason, std::int64_t status = 400) {
        AuthFailure f = api(status, "invite_invalid");
        f.bodyReason = std::move(reason);
        return f;
    };
    // Expected twice in one result: as the general message and again in the second member, which
    // is empty for every other failure in the table.
    const QString mismatch = QStringLiteral("This invite is tied to a different email address.");
    struct Case {
        AuthFailure failure;
        R expected;
    };
    // The order shows where a failure fits two rules: status 0 with "rate_limited" gives the wait,
    // not the connection sentence, so the code is tested before the status. An empty {} as second
    // member is an empty optional, the same as the nullopt in the first row. A taken email gets
    // the same general sentence as a 500.
    const Case cases[] = {
        {other(), {QStringLiteral("something broke"), std::nullopt}},
        {api(0, "rate_limited"), {QStringLiteral("Too many attempts — try again in 60s."), {}}},
        {api(429, "rate_limited", 45),
         {QStringLiteral("Too many attempts — try again in 45s."), {}}},
        {api(403, "invite_required"),
         {QStringLiteral("Varnu is invitation only. Enter your invite code to continue."), {}}},
        {invalid(QStringLiteral("used")),
         {QStringLiteral("That invite has already been used."), {}}},
        {invalid(QStringLiteral("expired")), {QStringLiteral("That invite has expired."), {}}},
        {invalid(std::nullopt), {QStringLiteral("That invite code isn't valid."), {}}},
        {invalid(QStringLiteral("email_mismatch")), {mismatch, mismatch}},
        {api(400, "invalid_body"),
         {QStringLiteral("Check the email and password and try again."), {}}},
        {api(0, "transport"), {kCantReach, {}}},
        {api(409, "email_taken"),
         {QStringLiteral("Sign-up failed. Try a different email, or contact support."), {}}},
        {api(500),
         {QStringLiteral("Sign-up failed. Try a different email, or contact support."), {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthCopy::signUp(c.failure), c.expected) << c.failure.code.toStdString();
}

}  // namespace
}  // namespace varnu
