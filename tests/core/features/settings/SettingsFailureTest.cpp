/*
 * Pins the exact sentences SettingsModel gives for a failed call, through describe,
 * describePasswordFailure and describeDeleteFailure. The tables hold each error as a
 * std::exception_ptr built by ptr(), so a row needs no throw of its own. The password and deletion
 * tests also pass in errors those methods have no special wording for, and expect the sentence
 * describe gives for the same error. Sentences are compared whole, so a change of wording has to
 * be made here as well.
 */
#include <gtest/gtest.h>

#include "features/settings/SettingsModel.h"
#include "platform/Cancellation.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

// E is deduced, so the stored exception has the concrete type written in the row. Given a
// reference to a base class, this would slice the error, and a rule that looks for the derived
// type would no longer match it.
template <typename E>
std::exception_ptr ptr(E error) {
    return std::make_exception_ptr(std::move(error));
}

// The first rule that fits wins; each row would be answered by a later rule if an earlier
// one were missing or out of order.
TEST(SettingsFailureTest, DescribeTakesTheFirstRuleThatFits) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString sentence;
    };
    // The 401 row carries agent_not_connected, which has a sentence of its own at 503, and still
    // gets the session sentence: status 401 is judged before the code. At 503 the code's sentence
    // goes ahead of the general one for server trouble. Errors that no sentence fits show what
    // they carry: the code "rate_limited", the code and detail "decode_failed: bad key", or the
    // status as "HTTP 404".
    const Case cases[] = {
        {"cancelled task", ptr(Cancelled()), "Cancelled."},
        {"deadline", ptr(SettingsDeadline::Expired(std::chrono::seconds(20))),
         "Varnu didn't answer in time. Check your connection, then try again."},
        {"401 with a code that has copy", ptr(APIError(401, "agent_not_connected")),
         "Your session ended. Sign in again to continue."},
        {"cancelled request is no answer", ptr(APIError(0, "cancelled")),
         "Can't reach Varnu. Check your connection, then try again."},
        {"503 with copy", ptr(APIError(503, "agent_not_connected")),
         "That machine isn't connected right now. It'll work again as soon as the agent "
         "reconnects."},
        {"500 without code", ptr(APIError(500, "")),
         "Varnu is having trouble right now. Try again in a moment."},
        {"429 has no sentence of its own", ptr(APIError(429, "rate_limited")), "rate_limited"},
        {"decode failure", ptr(APIError(200, "decode_failed", QStringLiteral("bad key"))),
         "decode_failed: bad key"},
        {"404 bare", ptr(APIError(404, "")), "HTTP 404"},
        {"other error", ptr(std::runtime_error("socket")), "Something went wrong. Try again."},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // name tells which row it was.
    for (const Case& c : cases)
        EXPECT_EQ(SettingsModel::describe(c.error), c.sentence) << c.name;
    // The same rules reached through the error itself.
    EXPECT_EQ(SettingsModel::describe(APIError(0, "transport")),
              "Can't reach Varnu. Check your connection, then try again.");
}

TEST(SettingsFailureTest, PasswordFailuresWordTheirOwnCodesFirst) {
    // The wait is the fourth argument of APIError, so the third, the detail text that the decode
    // failure row above fills, has to be passed as nullopt to reach it.
    auto withRetry = [](qint64 status, const char* code, std::optional<qint64> retry) {
        return ptr(APIError(status, code, std::nullopt, retry));
    };
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString sentence;
    };
    // A wrong-password code wins even at 429 with a wait of 30. Rate limiting is then recognised
    // by either sign: the code at status 400, or status 429 alone. A known wait is given in
    // seconds, so 30 becomes "Try again in 30s.", and without one the sentence says "in a minute".
    // The last two rows fall through to the general rules.
    const Case cases[] = {
        {"wrong current", withRetry(401, "invalid_current_password", {}),
         "Current password is wrong."},
        {"credentials", withRetry(400, "invalid_credentials", {}), "Current password is wrong."},
        {"incorrect", withRetry(400, "incorrect_password", {}), "Current password is wrong."},
        {"429 with a wrong-password code", withRetry(429, "invalid_current_password", 30),
         "Current password is wrong."},
        {"rate limited with a wait", withRetry(429, "rate_limited", 30),
         "Too many attempts. Try again in 30s."},
        {"rate limited code on another status", withRetry(400, "rate_limited", {}),
         "Too many attempts. Try again in a minute."},
        {"too short", withRetry(400, "invalid_body", {}),
         "The new password must be at least 12 characters."},
        {"bare 429", withRetry(429, "", {}), "Too many attempts. Try again in a minute."},
        {"other", withRetry(500, "", {}),
         "Varnu is having trouble right now. Try again in a moment."},
        {"deadline", ptr(SettingsDeadline::Expired(std::chrono::seconds(20))),
         "Varnu didn't answer in time. Check your connection, then try again."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsModel::describePasswordFailure(c.error), c.sentence) << c.name;
}

TEST(SettingsFailureTest, DeletionRefusedForATeamNamesItAndCountsOnlyFromTwo) {
    // Name and count are separate optionals because the refusal may arrive with either missing,
    // and the sentence has to read well without them.
    auto refused = [](std::optional<QString> name, std::optional<qint64> count) {
        WireErrorBody body;
        body.accountName = name;
        body.memberCount = count;
        return ptr(APIError(409, "owned_team_has_members", std::nullopt, std::nullopt, std::nullopt,
                            body));
    };
    const QString tail = ". Remove them, or hand ownership to one of them, and try again.";
    auto full = SettingsModel::describeDeleteFailure(refused(QStringLiteral("Acme"), 3));
    EXPECT_EQ(full.message,
              "You own Acme, and it still has other people in it — 3 members, "
              "counting you" +
                  tail);
    EXPECT_TRUE(full.teamPaneWouldHelp);
    // A null name is treated like a missing one, and a count of 1 is left out, so this gives the
    // same sentence as the refusal below that carries neither.
    EXPECT_EQ(SettingsModel::describeDeleteFailure(refused(QString(), 1)).message,
              "You own an organisation that still has other people in it" + tail);
    EXPECT_EQ(SettingsModel::describeDeleteFailure(refused(std::nullopt, std::nullopt)).message,
              "You own an organisation that still has other people in it" + tail);
    // Any other error gets its general sentence and leaves teamPaneWouldHelp false, since removing
    // members would not cure a 500.
    const auto other = SettingsModel::describeDeleteFailure(ptr(APIError(500, "")));
    EXPECT_FALSE(other.teamPaneWouldHelp);
    EXPECT_EQ(other.message, "Varnu is having trouble right now. Try again in a moment.");
}

}  // namespace
}  // namespace varnu
