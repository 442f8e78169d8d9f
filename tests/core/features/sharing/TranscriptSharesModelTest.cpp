// The shares model against a scripted control plane on the manual clock: the poll, the
// refused lists, the busy keys that keep a request from going twice, and what each failure
// tells the person.
#include <gtest/gtest.h>

#include "core/features/sharing/FakeSharesCalls.h"
#include "features/sharing/TranscriptSharesModel.h"
#include "support/RunTask.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::shareOf;

// Each test drives one model through the fake and moves time by hand, so the order of requests and
// answers is exact and no real waiting happens.
class TranscriptSharesModelTest : public ::testing::Test {
protected:
    // The calls are bound to the fixture's own fake, so what a test scripts later still reaches
    // the model.
    void SetUp() override { model.setCalls(fake.calls()); }
    // Runs a task of the model to its end, moving the clock past each answer.
    template <typename T>
    auto finish(QCoro::Task<T> task) {
        // The task starts here and may finish without waiting, in which case the clock isn't
        // moved. Otherwise one advance answers one call: an accept followed by a refresh takes
        // two. The limit of ten makes a stuck task fail the check below instead of looping for
        // ever.
        auto probe = test::startTask(std::move(task));
        for (int i = 0; i < 10 && !probe->done; ++i)
            clock.advance(1s);
        EXPECT_TRUE(probe->done);
        return probe->get();
    }

    // The order of these fields matters. Members are destroyed from last to first, so the model
    // goes before the fake its calls point into, and both go before the clock they refer to.
    test::ManualClock clock;
    test::FakeSharesCalls fake{clock};
    TranscriptSharesModel model{clock};
};

// The times from the start: the request at 0 s, its answer at 1 s, then a pause of 20 s. The
// second request is therefore due at 21 s and not at 20 s.
TEST_F(TranscriptSharesModelTest, PollsEveryTwentySecondsAfterEachRefreshUntilStopped) {
    fake.mine = {shareOf("s1", "w1", "accepted")};
    model.start();
    // start() sends the first request itself, before the clock has moved at all.
    EXPECT_EQ(fake.sent, QStringList{"mine"});
    clock.advance(1s);
    ASSERT_TRUE(model.hasLoaded());
    ASSERT_EQ(model.sharedWithMe().size(), 1u);
    // The wait counts from the end of the refresh.
    clock.advance(19s);
    EXPECT_EQ(fake.sent.size(), 1);
    // The last second of the pause: 1 + 19 + 1 makes 21 s, and the second request goes out.
    clock.advance(1s);
    EXPECT_EQ(fake.sent.size(), 2);
    clock.advance(1s);  // answered
    // Stopped during the wait: no further refresh.
    clock.advance(10s);
    // Stopped ten seconds into the second pause. The 60 s that follow would have held more polls
    // had the loop gone on.
    model.stop();
    clock.advance(60s);
    EXPECT_EQ(fake.sent.size(), 2);
}

// The computer asleep counts towards the pause: waking after it polls at once, and the
// time it slept before the pause ended leaves only the rest to wait.
TEST_F(TranscriptSharesModelTest, ThePauseCountsTheTimeTheComputerSlept) {
    model.start();
    clock.advance(1s);  // answered; the pause begins
    ASSERT_EQ(fake.sent.size(), 1);
    // Time awake and time asleep add up: 5 s and 14 s make 19 s, one short of the pause. One more
    // second asleep completes the 20 s and sends the request.
    clock.advance(5s);
    clock.suspend(14s);
    EXPECT_EQ(fake.sent.size(), 1);
    clock.suspend(1s);
    EXPECT_EQ(fake.sent.size(), 2);
    clock.advance(1s);  // answered; the next pause begins
    // An hour asleep is many pauses long, yet it brings one request and not one for each pause
    // missed.
    clock.suspend(std::chrono::hours(1));
    EXPECT_EQ(fake.sent.size(), 3);
    model.stop();
}

TEST_F(TranscriptSharesModelTest, RefusedListsCountAsEmptyOtherFailuresKeepTheLastOne) {
    struct Case {
        int status;
        bool loaded;
    };
    // 404 and 403 mean there is no list to be had, so the model counts as loaded with nothing in
    // it. 500 and 0 tell nothing about the list, so it stays not loaded.
    for (const Case c : {Case{404, true}, Case{403, true}, Case{500, false}, Case{0, false}}) {
        // A new model for each case, so hasLoaded() speaks of this one answer and not of an
        // earlier success.
        TranscriptSharesModel fresh{clock};
        fresh.setCalls(fake.calls());
        fake.fail("mine", APIError(c.status, "nope"));
        finish(fresh.refresh());
        EXPECT_EQ(fresh.hasLoaded(), c.loaded) << c.status;
        EXPECT_TRUE(fresh.sharedWithMe().empty());
    }
    // The other half of the rule: after a good load of one share, a 502 leaves that share in
    // place.
    fake.mine = {shareOf("s1", "w1", "accepted")};
    finish(model.refresh());
    fake.fail("mine", APIError(502, "bad_gateway"));
    finish(model.refresh());
    EXPECT_EQ(model.sharedWithMe().size(), 1u);
}

TEST_F(TranscriptSharesModelTest, OpenableAndShareOnWorkspace) {
    // Each share tests one condition. s1 is still an invitation and s5 has a block reason, so both
    // drop out. s2 has no reason, s4 an empty one, and s3 is accepted with a leftover "pending"
    // reason; none of these counts as an obstacle.
    fake.mine = {shareOf("s1", "w1", "pending", "pending"), shareOf("s2", "w1", "accepted"),
                 shareOf("s3", "w2", "accepted", "pending"), shareOf("s4", "w3", "accepted", ""),
                 shareOf("s5", "w4", "accepted", "session_not_live")};
    finish(model.refresh());
    QStringList ids;
    for (const TranscriptShare& s : model.openable())
        ids << s.id;
    EXPECT_EQ(ids, (QStringList{"s2", "s3", "s4"}));
    // The first on the workspace, an invitation included.
    EXPECT_EQ(model.shareOnWorkspace("w1")->id, "s1");
    EXPECT_EQ(model.shareOnWorkspace("w9"), std::nullopt);
}

TEST_F(TranscriptSharesModelTest, AcceptOnceAtATimeAndRefreshAfterARefusal) {
    const TranscriptShare s = shareOf("s1", "w1", "pending");
    auto first = test::startTask(model.accept(s));
    // The share is already busy, so this call ends at once and sends nothing. It returns nullopt,
    // the same as a success, so the person sees no error for pressing twice.
    auto second = test::startTask(model.accept(s));
    EXPECT_TRUE(second->done);
    EXPECT_EQ(second->get(), std::nullopt);
    EXPECT_TRUE(model.busy().contains("s1"));
    // The first second answers the accept and the next one answers the refresh that follows it.
    // The task is done after both.
    clock.advance(1s);
    clock.advance(1s);
    ASSERT_TRUE(first->done);
    EXPECT_EQ(first->get(), std::nullopt);
    EXPECT_EQ(fake.sent, (QStringList{"accept s1", "mine"}));
    EXPECT_FALSE(model.busy().contains("s1"));

    struct Case {
        std::exception_ptr error;
        QString sentence;
        bool refreshed;
    };
    // A share that is over or gone means the list on screen is out of date, so these two refusals
    // also fetch it again. An error that isn't an APIError shows its own text and leaves the list
    // alone.
    const Case cases[] = {
        {std::make_exception_ptr(APIError(409, "share_over")), "Ada has taken this share back.",
         true},
        {std::make_exception_ptr(APIError(404, "not_found")), "This share isn't there any more.",
         true},
        {std::make_exception_ptr(std::runtime_error("disk on fire")), "disk on fire", false},
    };
    for (const Case& c : cases) {
        // Empties the log, so that finding "mine" in it speaks of this case alone.
        fake.sent.clear();
        fake.failWith("accept s1", c.error);
        EXPECT_EQ(finish(model.accept(s)), c.sentence);
        EXPECT_EQ(fake.sent.contains("mine"), c.refreshed) << c.sentence.toStdString();
        // The busy key must go after a failure too, or the share could not be accepted again. The
        // next pass of this loop depends on that.
        EXPECT_TRUE(model.busy().isEmpty());
    }
}

TEST_F(TranscriptSharesModelTest, EndReloadsOnlyReadersAlreadyLoaded) {
    const TranscriptShare s = shareOf("s1", "w1", "accepted");
    // Nobody has asked for the readers of w1, so ending the share refreshes the main list and
    // sends no "readers" call.
    finish(model.end(s));
    EXPECT_EQ(fake.sent, (QStringList{"end s1", "mine"}));
    EXPECT_EQ(model.watchers("w1"), std::nullopt);

    // Loads the readers once, so the model now holds a list for w1. The fake's list is then
    // emptied, and the rows can only become empty if end() really asks again.
    fake.readers["w1"] = {s};
    finish(model.loadWatchers("w1"));
    fake.sent.clear();
    fake.readers["w1"] = {};
    finish(model.end(s));
    EXPECT_EQ(fake.sent, (QStringList{"end s1", "mine", "readers w1"}));
    EXPECT_TRUE(model.watchers("w1")->rows.empty());

    fake.fail("end s1", APIError(403, "forbidden", QStringLiteral("not yours")));
    EXPECT_EQ(finish(model.end(s)),
              APIError(403, "forbidden", QStringLiteral("not yours")).displayText());
}

TEST_F(TranscriptSharesModelTest, ReadersLoads) {
    const TranscriptShare s = shareOf("s1", "w1", "accepted");
    // A refusal is kept as an answer: loaded and refused are set, there are no rows and there is
    // no failure sentence to show.
    fake.fail("readers w1", APIError(403, "not_owner"));
    finish(model.loadWatchers("w1"));
    EXPECT_EQ(model.watchers("w1"),
              (TranscriptSharesModel::Watchers{{}, true, true, std::nullopt}));
    // A later success replaces that state whole, so the refused flag is cleared along with the new
    // rows.
    fake.readers["w1"] = {s};
    finish(model.loadWatchers("w1"));
    EXPECT_EQ(model.watchers("w1"),
              (TranscriptSharesModel::Watchers{{s}, true, false, std::nullopt}));
    // A failure keeps the readers shown beside its sentence; a cancelled load changes nothing.
    fake.fail("readers w1", APIError(500, "boom"));
    finish(model.loadWatchers("w1"));
    EXPECT_EQ(model.watchers("w1")->rows.size(), 1u);
    EXPECT_EQ(model.watchers("w1")->failure, APIError(500, "boom").displayText());
    // Status 0 with the code "cancelled" means the request was given up, so w2 gets no entry at
    // all, not even one with a failure.
    fake.fail("readers w2", APIError(0, "cancelled"));
    finish(model.loadWatchers("w2"));
    EXPECT_EQ(model.watchers("w2"), std::nullopt);
}

TEST_F(TranscriptSharesModelTest, GrantTrimsTheAddressAndReloadsTheReaders) {
    using Kind = TranscriptSharesModel::GrantAnswer::Kind;
    // The address is blank once trimmed, so the answer is a fixed sentence and no request goes
    // out.
    EXPECT_EQ(finish(model.grant("w1", "  \n", TranscriptShareScope::whole)).sentence,
              TranscriptSharesModel::kEmptyAddress);
    EXPECT_TRUE(fake.sent.isEmpty());

    // Left unfinished on purpose: its grant is still under way while the next two are tried.
    auto first =
        test::startTask(model.grant("w1", " ada@varnu.dev\n", TranscriptShareScope::whole));
    // Another grant of the same workspace is not sent, and says so; another workspace goes.
    auto again = test::startTask(model.grant("w1", "bob@varnu.dev", TranscriptShareScope::whole));
    ASSERT_TRUE(again->done);
    EXPECT_EQ(again->get().kind, Kind::notSent);
    EXPECT_TRUE(again->get().failure());
    auto other = test::startTask(model.grant("w2", "bob@varnu.dev", TranscriptShareScope::fromNow));
    // Two advances cover the grant and the reload of the readers; the third is slack.
    for (int i = 0; i < 3; ++i)
        clock.advance(1s);
    ASSERT_TRUE(first->done && other->done);
    EXPECT_EQ(first->get().kind, Kind::granted);
    // Both grants go out before either is answered, and the two reloads follow in the same order.
    // The address is sent trimmed, and fromNow goes out as "from_now".
    EXPECT_EQ(fake.sent,
              (QStringList{"grant w1 ada@varnu.dev whole", "grant w2 bob@varnu.dev from_now",
                           "readers w1", "readers w2"}));
    EXPECT_TRUE(model.watchers("w1")->loaded);

    fake.fail("grant w1 nobody@x.io whole", APIError(404, "viewer_not_found"));
    const auto refused = finish(model.grant("w1", "nobody@x.io", TranscriptShareScope::whole));
    EXPECT_EQ(refused.kind, Kind::failed);
    EXPECT_TRUE(refused.sentence.startsWith("Nobody at nobody@x.io uses Varnu."));

    // This model was never given any calls, so a grant with a good address still comes back as not
    // sent.
    TranscriptSharesModel signedOut{clock};
    EXPECT_EQ(finish(signedOut.grant("w1", "a@b.c", TranscriptShareScope::whole)).kind,
              Kind::notSent);
}

TEST_F(TranscriptSharesModelTest, ClearDropsAnswersStillInFlight) {
    // The answer holds a share, so an empty list at the end proves that the answer was dropped and
    // not that it was empty.
    fake.mine = {shareOf("s1", "w1", "accepted")};
    auto refresh = test::startTask(model.refresh());
    // The request is already out and the fake still answers it a second later. The task must run
    // to its end without putting the old share back.
    model.clear();
    clock.advance(1s);
    ASSERT_TRUE(refresh->done);
    EXPECT_FALSE(model.hasLoaded());
    EXPECT_TRUE(model.sharedWithMe().empty());
}

}  // namespace
}  // namespace varnu
