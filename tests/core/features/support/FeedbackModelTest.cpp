/*
 * Drives the feedback form's model through validation, submission and the listing of earlier
 * submissions, with a hand-moved clock and a fake service. A submission is checked and trimmed,
 * sent with metadata about the client, account and workspace, and followed by a fresh listing
 * before the model stops reporting that it is submitting. Tests queue replies with a delay and
 * either an answer or an error, move the clock past them, then read the receipt, notice or list
 * from the model. The last test covers the plain functions that word statuses and versions.
 */
#include "features/support/FeedbackModel.h"

#include <gtest/gtest.h>

#include "features/support/FeedbackTexts.h"
#include "support/FakeSupportCalls.h"
#include "support/RunTask.h"
#include "wire/WireWorkspaces.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""h;
using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

// Starts each test signed in as u_a, who owns organisation acc_1; the metadata checks expect both
// values back.
class FeedbackModelTest : public ::testing::Test {
protected:
    FeedbackModelTest() : calls(std::make_shared<test::FakeSupportCalls>(clock)) {
        // Signing in has to come first, because the lines below write through session.me.
        session.signIn("u_a");
        AccountSummary org;
        org.id = "acc_1";
        org.role = "owner";
        session.me->currentAccount = org;
        model = std::make_unique<FeedbackModel>(session.session(), calls, clock);
    }

    // Runs a whole submission and returns its result. The clock moves twice because sending and
    // listing again are two calls in a row, and the second starts when the first has answered.
    bool submitNow(FeedbackKind kind, QString subject, QString body,
                   std::optional<QString> category = std::nullopt,
                   std::optional<FeedbackPriority> priority = std::nullopt,
                   std::optional<FeedbackContext> context = std::nullopt) {
        auto done =
            test::startTask(model->submit(kind, subject, body, category, priority, context));
        clock.advance(1s);
        clock.advance(1s);
        EXPECT_TRUE(done->done);
        // The result is read once the task has finished; a task that hangs is reported above and
        // counts as false here.
        return done->done && done->get();
    }

    // Declared first because calls and model are built with it. Members are destroyed in reverse
    // order, so the model goes before the clock and the session.
    test::ManualClock clock;
    test::FakeSession session;
    std::shared_ptr<test::FakeSupportCalls> calls;
    std::unique_ptr<FeedbackModel> model;
};

// Both limits are inclusive: 200 passes and 201 fails. Length is counted in visible characters, so
// 200 of these emoji pass although each takes five QString units, 1000 in total.
TEST_F(FeedbackModelTest, ValidationCountsWhatThePersonSees) {
    const QString emoji = QStringLiteral("👩‍💻");  // several code points, one character
    const struct {
        QString subject, body;
        std::optional<QString> problem;
    } cases[] = {
        {"", "b", "Give it a subject first — it's the line whoever reads this sees."},
        {QString(200, 'x'), "b", std::nullopt},
        {QString(201, 'x'), "b", "That subject is 201 characters; 200 is the limit."},
        {emoji.repeated(200), "b", std::nullopt},
        {"s", "", "Describe what happened, or what you'd like to be able to do."},
        {"s", QString(8001, 'x'), "That description is 8001 characters; 8000 is the limit."},
        {"s", QString(8000, 'x'), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeedbackModel::validate(c.subject, c.body), c.problem) << c.subject.size();
}

// Follows one submission from raw input to request, receipt and list, with surrounding white space
// in the subject and body to show what gets cut.
TEST_F(FeedbackModelTest, SubmitTrimsSendsMetadataAndRelists) {
    Workspace w;
    w.id = "w1";
    w.name = "api";
    w.agentHostHostname = "devbox";
    w.cliAgent = "claude-code";
    w.status = WorkspaceStatus::awaitingInput;
    FeedbackItem listed{"fb_1",
                        FeedbackKind::supportTicket,
                        "It broke",
                        "open",
                        FeedbackPriority::high,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt};
    // Answers the listing that follows the submission, so the model ends up with one item without
    // a separate call to loadMine.
    calls->mineFallback.answer = MyFeedbackResponse{{listed}};
    EXPECT_TRUE(submitNow(FeedbackKind::supportTicket, "  It broke \n", "\tDetails  ",
                          QStringLiteral("   "), FeedbackPriority::high, FeedbackContext::of(w)));
    ASSERT_EQ(calls->sent.size(), 1u);
    const SubmitFeedbackRequest& sent = calls->sent[0];
    EXPECT_EQ(sent.kind, "support_ticket");
    EXPECT_EQ(sent.subject, "It broke");
    EXPECT_EQ(sent.body, "Details");
    // Three spaces trim to nothing, and a blank category is left out rather than sent as an empty
    // string.
    EXPECT_FALSE(sent.category.has_value());
    EXPECT_EQ(sent.priority, "high");
    ASSERT_TRUE(sent.metadata.has_value());
    const auto& meta = *sent.metadata;
    EXPECT_EQ(meta.at("client"), "varnu-mac");
    EXPECT_EQ(meta.at("accountId"), "acc_1");
    EXPECT_EQ(meta.at("role"), "owner");
    EXPECT_EQ(meta.at("workspaceId"), "w1");
    EXPECT_EQ(meta.at("workspace"), "api");
    EXPECT_EQ(meta.at("host"), "devbox");
    EXPECT_EQ(meta.at("cliAgent"), "claude-code");
    EXPECT_EQ(meta.at("workspaceStatus"), "awaiting_input");
    // These three depend on the machine and the build, so their presence is checked and not their
    // value.
    EXPECT_TRUE(meta.count("os") && meta.count("arch") && meta.count("appVersion"));
    EXPECT_EQ(model->receipt(), (FeedbackReceipt{"fb_1", FeedbackKind::supportTicket, "open"}));
    EXPECT_FALSE(model->submitting());
    ASSERT_TRUE(model->mine().isLoaded());
    EXPECT_EQ(model->mine().value()->size(), 1u);

    // Without a current organisation or a context, only the four fixed entries.
    session.me->currentAccount.reset();
    const auto bare = model->metadata(std::nullopt);
    QStringList keys;
    for (const auto& [k, v] : bare)
        keys << k;
    // The expected keys are in alphabetical order, so this also fixes the order in which the
    // metadata is walked.
    EXPECT_EQ(keys, (QStringList{"appVersion", "arch", "client", "os"}));
    // A context with a gap drops that one key instead of sending it with an empty value.
    FeedbackContext partial = FeedbackContext::of(w);
    partial.workspaceName.reset();
    EXPECT_EQ(model->metadata(partial).count("workspace"), 0u);
}

TEST_F(FeedbackModelTest, RefusalsAndFailuresBecomeNotices) {
    // Texts that fail the checks send nothing and keep an earlier receipt.
    EXPECT_TRUE(submitNow(FeedbackKind::featureRequest, "Idea", "More"));
    const auto receipt = model->receipt();
    // The subject is white space only and trims to nothing, so it is refused before a request is
    // made; the count of sent requests stays at one.
    EXPECT_FALSE(submitNow(FeedbackKind::featureRequest, " \n ", "More"));
    EXPECT_EQ(calls->sent.size(), 1u);
    EXPECT_EQ(model->receipt(), receipt);
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->tone, Tone::waiting);

    const struct {
        APIError error;
        QString text;
        Tone tone;
    } cases[] = {
        {APIError(400, "invalid_body", QStringLiteral("too long")),
         "Varnu refused that. The subject has to be at most 200 characters and the description "
         "at most 8000 — check both, then send again.",
         Tone::waiting},
        {APIError(0, "transport"), "Can't reach Varnu. Check your connection, then try again.",
         Tone::failed},
        {APIError(503, "unavailable"), "Varnu is having trouble right now. Try again in a moment.",
         Tone::failed},
    };
    for (const auto& c : cases) {
        // Each reply waits 100 ms and then fails. One is queued per case, so the cases don't run
        // into each other.
        calls->submitReplies.push_back({100ms, std::nullopt, c.error});
        EXPECT_FALSE(submitNow(FeedbackKind::supportTicket, "Subject", "Body"));
        ASSERT_TRUE(model->notice());
        EXPECT_EQ(model->notice()->text, c.text);
        EXPECT_EQ(model->notice()->tone, c.tone);
        // The error's own detail travels beside the sentence and is not mixed into it: "too long"
        // ends up here, while the text names the limits.
        EXPECT_EQ(model->notice()->detail, c.error.detail);
        // Unlike a failed check, a request that was sent and failed leaves no receipt. In the
        // first case this clears the one from "Idea" above.
        EXPECT_FALSE(model->receipt());
        EXPECT_FALSE(model->submitting());
    }
}

// Submitting covers both the send and the listing after it, and a second call in that span returns
// false without sending.
TEST_F(FeedbackModelTest, ASecondSubmissionWhileOneIsOnItsWayIsRefused) {
    auto first = test::startTask(
        model->submit(FeedbackKind::featureRequest, "A", "B", {}, {}, std::nullopt));
    auto second = test::startTask(
        model->submit(FeedbackKind::featureRequest, "A", "B", {}, {}, std::nullopt));
    // The refusal comes without waiting, so the second task is finished before the clock has
    // moved.
    ASSERT_TRUE(second->done);
    EXPECT_FALSE(second->get());
    EXPECT_TRUE(model->submitting());
    // Still submitting while the list is fetched again.
    clock.advance(150ms);
    EXPECT_TRUE(model->submitting());
    clock.advance(1s);
    ASSERT_TRUE(first->done);
    EXPECT_TRUE(first->get());
    EXPECT_FALSE(model->submitting());
    EXPECT_EQ(calls->sent.size(), 1u);
}

TEST_F(FeedbackModelTest, ListingFailsWithItsSentenceAndTheDeadline) {
    // An answer due in an hour loses to the 20 s deadline. The scripted reply is used up here, so
    // the next load gets the fake's ordinary answer.
    calls->mineReplies.push_back({1h, MyFeedbackResponse{}, std::nullopt});
    auto load = test::startTask(model->loadMine(false));
    clock.advance(20s);
    ASSERT_TRUE(load->done);
    EXPECT_EQ(model->mine().failure(),
              "Varnu didn't answer in time. Check your connection, then try again.");
    EXPECT_FALSE(model->loadedAt());
    // An unforced load asks again after a failure, since a failed list does not count as loaded.
    // loadedAt is set by success alone.
    auto again = test::startTask(model->loadMine(false));
    clock.advance(1s);
    EXPECT_TRUE(model->mine().isLoaded());
    ASSERT_TRUE(again->done);
    EXPECT_TRUE(model->loadedAt().has_value());
}

// Known words match in either case and fold into three labels. An unknown word such as "Parked" is
// shown as it came, with its capital kept.
TEST(FeedbackRecordsTest, StatusKindsAndVersions) {
    const std::pair<const char*, const char*> words[] = {
        {"open", "open"},           {"NEW", "open"},
        {"received", "open"},       {"in_progress", "in progress"},
        {"Triaged", "in progress"}, {"planned", "in progress"},
        {"Resolved", "closed"},     {"wont_fix", "closed"},
        {"shipped", "closed"},      {"Parked", "Parked"},
    };
    for (const auto& [word, label] : words)
        EXPECT_EQ(FeedbackStatusKind(word).label(), label) << word;
    // Covers the four combinations: a build number follows the version in brackets, stands alone
    // as "build 34" when there is no version, and "unknown" remains when both are missing.
    EXPECT_EQ(FeedbackModel::appVersion("1.2", "34"), "1.2 (34)");
    EXPECT_EQ(FeedbackModel::appVersion("1.2", std::nullopt), "1.2");
    EXPECT_EQ(FeedbackModel::appVersion(std::nullopt, "34"), "build 34");
    EXPECT_EQ(FeedbackModel::appVersion(std::nullopt, std::nullopt), "unknown");
}

}  // namespace
}  // namespace varnu
