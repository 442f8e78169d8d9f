#include <gtest/gtest.h>

#include "platform/Cancellation.h"
#include "wire/APIError.h"
#include "wire/Wire.h"
#include "wire/WireErrorCode.h"

namespace varnu {
namespace {

TEST(APIError, DisplayText) {
    struct Case {
        qint64 status;
        const char* code;
        std::optional<QString> detail;
        std::optional<QString> agentCode;
        const char* text;
    };
    const Case cases[] = {
        {0, "transport", QString("offline"), {}, "transport: offline"},
        {502, "", {}, {}, "HTTP 502"},
        {0, "", {}, {}, "network unreachable"},
        {0, "", QString(""), {}, "network unreachable"},
        {0, "cancelled", {}, {}, "cancelled"},
        {409, "conflict", QString("busy"), QString("agent_busy"), "agent_busy: busy"},
        {409, "conflict", QString("busy"), QString(""), "conflict: busy"},
        {400, "bad", QString(""), {}, "bad"},
        {400, "", QString("just the detail"), {}, "just the detail"},
        {400, "", QString(" "), {}, " "},  // spaces count as text
    };
    for (const Case& c : cases) {
        const APIError e(c.status, c.code, c.detail, std::nullopt, c.agentCode);
        EXPECT_EQ(e.displayText(), QString::fromUtf8(c.text)) << c.text;
        EXPECT_STREQ(e.what(), c.text);
    }
}

TEST(APIError, TransportTellsCancellationFromFailure) {
    const APIError cancelled = APIError::transport(QNetworkReply::OperationCanceledError);
    EXPECT_EQ(cancelled.status, 0);
    EXPECT_EQ(cancelled.code, "cancelled");
    EXPECT_FALSE(cancelled.detail);
    EXPECT_TRUE(cancelled.isCancelled());

    const APIError timeout = APIError::transport(QNetworkReply::TimeoutError);
    EXPECT_EQ(timeout.code, "transport");
    EXPECT_EQ(timeout.detail, "The request timed out.");
    const APIError refused = APIError::transport(QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(refused.displayText(), "transport: The server refused the connection.");

    EXPECT_TRUE(APIError::isCancellation(Cancelled()));
    EXPECT_FALSE(APIError::isCancellation(APIError(0, "cancelled")));
    EXPECT_FALSE(APIError::isCancellation(QNetworkReply::TimeoutError));
}

TEST(WireErrorCode, FiftyThreeCodesInOrder) {
    const char* expected[] = {
        "unauthenticated",
        "invalid_credentials",
        "email_not_verified",
        "account_locked",
        "rate_limited",
        "invalid_refresh",
        "invite_required",
        "invite_invalid",
        "no_account_membership",
        "forbidden_role",
        "not_a_member",
        "plan_limit_exceeded",
        "account_suspended",
        "not_found",
        "workspace_not_found",
        "not_resumable",
        "not_terminal",
        "no_agent_user",
        "agent_not_connected",
        "spawn_failed",
        "resume_failed",
        "spawn_ack_timeout",
        "resume_ack_timeout",
        "worktree_requires_git",
        "diff_failed",
        "diff_timeout",
        "output_failed",
        "output_timeout",
        "fs_failed",
        "fs_timeout",
        "path_not_allowed",
        "path_required",
        "traversal_forbidden",
        "has_live_workspaces",
        "has_repositories",
        "unix_user_not_found",
        "user_not_in_account",
        "already_mapped",
        "mapping_not_found",
        "lookup_failed",
        "invalid_root",
        "repo_already_registered",
        "register_failed",
        "register_ack_timeout",
        "last_owner",
        "owners_only",
        "cannot_remove_self",
        "owned_team_has_members",
        "billing_disabled",
        "no_customer",
        "plan_unavailable",
        "invalid_body",
        "confirmation_required",
    };
    ASSERT_EQ(std::size(expected), size_t(WireErrorCode::kKnownCount));
    for (int i = 0; i < WireErrorCode::kKnownCount; ++i) {
        const WireErrorCode code(QString::fromLatin1(expected[i]));
        EXPECT_EQ(code.index(), i) << expected[i];
        EXPECT_EQ(code.raw(), expected[i]);
    }
    EXPECT_EQ(WireErrorCode(QString("invalid_root")).kind(), WireErrorCode::invalidRoot);
    EXPECT_EQ(WireErrorCode(QString("invalid_body")).index(), 51);
    EXPECT_EQ(WireErrorCode(QString("confirmation_required")).index(), 52);

    for (const std::optional<QString>& odd :
         {std::optional<QString>(), std::optional<QString>("NOT_FOUND"),
          std::optional<QString>(" not_found"), std::optional<QString>("not_found "),
          std::optional<QString>("brand_new")}) {
        const WireErrorCode code(odd);
        EXPECT_EQ(code.kind(), WireErrorCode::unrecognised);
        EXPECT_EQ(code.raw(), odd.value_or(""));
        EXPECT_FALSE(code.actionableCopy());
    }
}

TEST(WireErrorCode, ActionableCopy) {
    const QString timeout =
        "The machine didn't answer in time. It may still be working on it \u2014 try again in a "
        "moment.";
    int withText = 0, withTimeout = 0;
    for (int i = 0; i < WireErrorCode::kKnownCount; ++i) {
        const auto copy = WireErrorCode(WireErrorCode::Case(i)).actionableCopy();
        withText += copy.has_value();
        withTimeout += copy == timeout;
    }
    EXPECT_EQ(withText, 25);
    EXPECT_EQ(withTimeout, 7);
    EXPECT_EQ(WireErrorCode(QString("lookup_failed")).actionableCopy(), timeout);
    EXPECT_FALSE(WireErrorCode(QString("not_found")).actionableCopy());
    EXPECT_FALSE(WireErrorCode(QString("spawn_failed")).actionableCopy());
    EXPECT_FALSE(WireErrorCode(QString("invalid_body")).actionableCopy());
    EXPECT_EQ(WireErrorCode(QString("no_agent_user")).actionableCopy(),
              "You're not approved on this machine yet. Run `varnu-agent join <token>` on it as "
              "your own user, or ask whoever owns it to approve you under Manage users.");
    EXPECT_EQ(WireErrorCode(QString("account_locked")).actionableCopy(),
              "This account is locked, so nothing signs in to it. Email support@varnu.dev from "
              "the address on the account to have it unlocked.");
    EXPECT_EQ(WireErrorCode(QString("email_not_verified")).actionableCopy(),
              "Check your inbox for the verification email \u2014 you can have it sent again.");
}

TEST(WireErrorBody, EveryFieldOptionalAndStrict) {
    EXPECT_EQ(Wire::decodeStrict<WireErrorBody>("{}"), WireErrorBody{});
    EXPECT_EQ(Wire::decodeStrict<WireErrorBody>(R"({"error":null})"), WireErrorBody{});

    const WireErrorBody b = Wire::decodeStrict<WireErrorBody>(
        R"({"error":"rate_limited","message":"slow","retryAfter":10,"suspendedAt":"yesterday",
            "extra":{"ignored":true},"details":{"n":[1,2]}})");
    EXPECT_EQ(b.error, "rate_limited");
    EXPECT_EQ(b.message, "slow");
    EXPECT_EQ(b.retryAfter, 10);
    EXPECT_EQ(b.suspendedAt, "yesterday");
    ASSERT_TRUE(b.details);
    EXPECT_EQ(b.details->displayText(), "n=1, 2");

    for (const char* detail : {R"("text")", "3", "true", "[1]", R"({"a":1})"})
        EXPECT_TRUE(
            Wire::decodeStrict<WireErrorBody>(QByteArray(R"({"details":)") + detail + "}").details)
            << detail;
    EXPECT_FALSE(Wire::decodeStrict<WireErrorBody>(R"({"details":null})").details);

    EXPECT_THROW(Wire::decodeStrict<WireErrorBody>(R"({"retryAfter":"10"})"), DecodeError);
    EXPECT_THROW(Wire::decodeStrict<WireErrorBody>(R"({"status":200})"), DecodeError);
    EXPECT_THROW(Wire::decodeStrict<WireErrorBody>("[]"), DecodeError);
}

}  // namespace
}  // namespace varnu
