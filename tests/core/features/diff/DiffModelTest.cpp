/*
 * Drives the diff model through polling, failures, deadlines and pauses without real waiting. Each
 * test queues replies on a fake server, builds a model from the fixture's workspace and moves a
 * manual clock; the model's timers and the server's answers both run on that clock. The number of
 * requests shows whether polling goes on, and the model's entries and failure show what it made of
 * the answers. Replies are queued before the clock reaches the request that should use them,
 * because an empty queue gives the fallback answer.
 */
#include "features/diff/DiffModel.h"

#include <gtest/gtest.h>

#include <deque>

#include "support/ManualClock.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

// A control plane whose answers each take a scripted time on the manual clock.
struct FakeDiffServer {
    // Holds either an answer or an error, and the error is looked at first. With neither set,
    // serve() would read an empty optional.
    struct Reply {
        std::chrono::milliseconds after = 100ms;
        std::optional<WorkspaceDiffResponse> answer;
        std::optional<APIError> error;
    };
    test::ManualClock* clock = nullptr;
    // Used from the front, one reply per request. Once it is empty, `fallback` answers with an
    // empty diff after 100 ms.
    std::deque<Reply> script;
    Reply fallback{100ms, WorkspaceDiffResponse{}, std::nullopt};
    int requests = 0;

    DiffModel::Fetch fetch() {
        // The callback keeps a pointer to this server, so the server must outlive any model that
        // holds the callback.
        return [this](QString) { return serve(this); };
    }

    // Static, with the server as a parameter, because a coroutine keeps its parameters in its own
    // frame. A coroutine lambda would lose its captures if the lambda were destroyed while the
    // request waits.
    static QCoro::Task<WorkspaceDiffResponse> serve(FakeDiffServer* self) {
        // Counted before the wait, so requests that are later abandoned or time out are included.
        ++self->requests;
        // The reply is copied and taken off the queue before the coroutine suspends, so a second
        // request made meanwhile gets the next reply.
        Reply reply = self->script.empty() ? self->fallback : self->script.front();
        if (!self->script.empty())
            self->script.pop_front();
        QCoro::Task<> wait = self->clock->sleep(reply.after);
        co_await std::move(wait);
        if (reply.error)
            throw *reply.error;
        co_return *reply.answer;
    }
};

WorkspaceDiffResponse answerWith(std::vector<ChangedFile> files, QString diff = {}) {
    WorkspaceDiffResponse r;
    r.workspaceId = "w1";
    r.changedFiles = std::move(files);
    r.diff = std::move(diff);
    return r;
}

// File a has two added lines and one removed, file b one of each, which gives the totals of 3 and
// 2 checked below.
const QString kTwoFiles =
    "diff --git a/a b/a\n--- a/a\n+++ b/a\n@@ -1 +1,2 @@\n-x\n+y\n+z\n"
    "diff --git a/b b/b\n--- a/b\n+++ b/b\n@@ -1 +1 @@\n-p\n+q\n";

class DiffModelTest : public ::testing::Test {
protected:
    DiffModelTest() {
        server.clock = &clock;
        workspace.id = "w1";
        workspace.isGit = true;
        workspace.status = WorkspaceStatus::running;
        workspace.agentHostHostname = "devbox";
    }

    // Passes in the workspace as it stands at the call, so tests change the fixture's fields
    // before calling this.
    std::unique_ptr<DiffModel> make() {
        return std::make_unique<DiffModel>(server.fetch(), clock, workspace);
    }

    test::ManualClock clock;
    FakeDiffServer server;
    Workspace workspace;
};

TEST_F(DiffModelTest, GateDecidesWhetherAnythingIsAsked) {
    workspace.isGit = false;
    auto notGit = make();
    EXPECT_EQ(notGit->gate(), DiffModel::Gate::notGit);
    notGit->start();
    // Long enough for two polls at the usual 4 s gap, had the loop been running.
    clock.advance(10s);
    EXPECT_EQ(server.requests, 0);

    workspace.isGit = true;
    workspace.e2eEnabled = true;
    auto sealed = make();
    EXPECT_EQ(sealed->gate(), DiffModel::Gate::zeroKnowledge);
    sealed->start();
    clock.advance(1s);
    EXPECT_EQ(server.requests, 0);
    server.script.push_back({100ms, answerWith({}), std::nullopt});
    server.script.push_back({100ms, answerWith({{"a", "M"}}), std::nullopt});
    sealed->revealZeroKnowledge();
    clock.advance(100ms);
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(sealed->unreadable());  // empty answer for an encrypted workspace
    // 4 s until the next poll plus 100 ms for its answer. A file in that answer is enough to clear
    // the unreadable state.
    clock.advance(4100ms);
    EXPECT_FALSE(sealed->unreadable());
}

// Live: read at once, then 4 s after each answer; the first non-empty answer opens every
// file, later ones open nothing by themselves.
TEST_F(DiffModelTest, PollsEveryFourSecondsAndExpandsOnce) {
    server.script.push_back({100ms, answerWith({{"a", "M"}, {"b", "M"}}, kTwoFiles), {}});
    server.script.push_back(
        {100ms, answerWith({{"a", "M"}, {"b", "M"}, {"c", "??"}}, kTwoFiles), {}});
    auto model = make();
    model->start();
    EXPECT_TRUE(model->loading());
    clock.advance(100ms);
    EXPECT_EQ(server.requests, 1);
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(model->entries().size(), 2u);
    EXPECT_EQ(model->expanded(), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(model->totalAdded(), 3);
    EXPECT_EQ(model->totalRemoved(), 2);
    EXPECT_EQ(model->lastLoaded(), clock.now());

    // The clock now stands at 4 s since the start but only 3.9 s since the answer, so no second
    // request shows that the gap runs from the answer.
    clock.advance(3900ms);
    EXPECT_EQ(server.requests, 1);
    clock.advance(100ms);
    EXPECT_EQ(server.requests, 2);
    clock.advance(100ms);
    EXPECT_EQ(model->entries().size(), 3u);
    EXPECT_EQ(model->totalAdded(), 3);  // the untracked file has no section
    EXPECT_FALSE(model->expanded().contains("c"));
    model->collapseAll();
    model->expandAll();
    // Expanding by hand includes "c", which has no section and which the second answer left
    // closed.
    EXPECT_EQ(model->expanded().size(), 3);
    model->toggle("a");
    EXPECT_FALSE(model->expanded().contains("a"));
}

TEST_F(DiffModelTest, FailuresDecideWhetherPollingGoesOn) {
    // Offline keeps asking and clears itself with the next answer.
    server.script.push_back({100ms, std::nullopt, APIError(503, "agent_not_connected")});
    auto model = make();
    model->start();
    clock.advance(100ms);
    ASSERT_TRUE(model->failure());
    EXPECT_TRUE(model->failure()->keepPolling);
    EXPECT_TRUE(model->pollsOnItsOwn());
    clock.advance(4100ms);
    EXPECT_EQ(server.requests, 2);
    EXPECT_FALSE(model->failure());

    // A 500 after 1 s is reported at once and stops the loop; Retry starts it again.
    server.script.push_back({1s, std::nullopt, APIError(500, "diff_failed", "boom")});
    // The second answer arrived just now, so the third request leaves after these 4 s. The next
    // step then covers the 1 s its error takes.
    clock.advance(4s);
    clock.advance(1s);
    ASSERT_TRUE(model->failure());
    EXPECT_EQ(model->failure()->detail, "boom");
    EXPECT_FALSE(model->isPolling());
    EXPECT_FALSE(model->pollsOnItsOwn());
    const int asked = server.requests;
    clock.advance(20s);
    EXPECT_EQ(server.requests, asked);
    model->retry();
    // The old failure goes as soon as Retry is pressed, before the new answer is in.
    EXPECT_FALSE(model->failure());
    clock.advance(100ms);
    EXPECT_EQ(server.requests, asked + 1);
}

TEST_F(DiffModelTest, SlowRequestEndsAtTheDeadlineAndLateAnswerIsDropped) {
    // The answer would come at 13 s, one second after the model's 12 s deadline.
    server.script.push_back({13s, answerWith({{"late", "M"}}), std::nullopt});
    auto model = make();
    model->start();
    clock.advance(12s);
    ASSERT_TRUE(model->failure());
    EXPECT_EQ(*model->failure(), DiffFailure::deadline(12));
    EXPECT_FALSE(model->loading());
    // Moves to 14 s, past the late answer but only 2 s past the deadline, so a single request is
    // still the right count.
    clock.advance(2s);
    EXPECT_TRUE(model->entries().empty());
    EXPECT_EQ(server.requests, 1);
}

TEST_F(DiffModelTest, StopWaitingAbandonsTheRequest) {
    server.script.push_back({10s, answerWith({{"late", "M"}}), std::nullopt});
    auto model = make();
    model->start();
    clock.advance(5s);
    model->stopWaiting();
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(model->failure(), DiffFailure::stopped());
    // The clock passes the answer due at 10 s and the times of several polls. The stopped state
    // must outlast both.
    clock.advance(30s);
    EXPECT_EQ(model->failure(), DiffFailure::stopped());
    EXPECT_TRUE(model->entries().empty());
    EXPECT_EQ(server.requests, 1);
}

TEST_F(DiffModelTest, StatusAndScenePhaseStopAndRestartTheLoop) {
    auto model = make();
    model->start();
    clock.advance(100ms);
    Workspace done = workspace;
    done.status = WorkspaceStatus::completed;
    model->workspaceUpdated(done);
    EXPECT_FALSE(model->isPolling());
    clock.advance(10s);
    EXPECT_EQ(server.requests, 1);
    // The fixture's workspace is still running, because only the copy was marked completed.
    model->workspaceUpdated(workspace);  // live again: reads at once
    clock.advance(100ms);
    EXPECT_EQ(server.requests, 2);

    // Inactive before ever being active changes nothing; afterwards it pauses the loop.
    model->scenePhaseChanged(false);
    EXPECT_TRUE(model->isPolling());
    model->scenePhaseChanged(true);
    model->scenePhaseChanged(false);
    EXPECT_FALSE(model->isPolling());
    clock.advance(10s);
    const int paused = server.requests;
    clock.advance(10s);
    EXPECT_EQ(server.requests, paused);
    model->scenePhaseChanged(true);
    clock.advance(100ms);
    EXPECT_EQ(server.requests, paused + 1);

    // A terminal workspace is read once.
    workspace.status = WorkspaceStatus::failed;
    auto ended = make();
    ended->start();
    clock.advance(20s);
    EXPECT_EQ(ended->everAnswered(), true);
    EXPECT_FALSE(ended->isPolling());
}

TEST_F(DiffModelTest, ModelGoneWhileRequestIsInFlight) {
    server.script.push_back({5s, answerWith({{"a", "M"}}), std::nullopt});
    auto model = make();
    model->start();
    clock.advance(1s);
    // Destroys the model 1 s into a 5 s request. The 20 s that follow take the clock past the
    // answer and past later polls, so work still tied to the model would run then.
    model.reset();
    clock.advance(20s);
    EXPECT_EQ(server.requests, 1);
}

}  // namespace
}  // namespace varnu
