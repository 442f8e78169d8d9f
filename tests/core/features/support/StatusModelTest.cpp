/*
 * Tests the model behind the public status view: single refreshes, the polling loop and what stays
 * visible when a refresh fails. The fixture supplies the fetch function as a coroutine that takes
 * its delay and outcome from a script and counts requests. Time moves by hand, so a deadline or a
 * pause is reached by advancing the clock exactly that far.
 */
#include "features/support/StatusModel.h"

#include <gtest/gtest.h>

#include <deque>

#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""h;
using std::chrono_literals::operator""min;
using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

class StatusModelTest : public ::testing::Test {
protected:
    // By default a reply succeeds after 100 ms; a test queues one to change the delay or make it
    // fail.
    struct Reply {
        std::chrono::milliseconds after{100};
        std::optional<APIError> error;
    };

    StatusFetch fetch() {
        return [this] { return serve(this); };
    }
    // A static function with self as a parameter, because a coroutine copies its parameters into
    // its own frame. It therefore doesn't depend on the lambda that started it staying alive.
    static QCoro::Task<PublicStatusResponse> serve(StatusModelTest* self) {
        ++self->requests;
        // The reply is taken before the first wait, so the script is used up in the order of the
        // requests.
        Reply reply = self->script.empty() ? Reply{} : self->script.front();
        if (!self->script.empty())
            self->script.pop_front();
        QCoro::Task<> wait = self->clock.sleep(reply.after);
        co_await std::move(wait);
        if (reply.error)
            throw *reply.error;
        PublicStatusResponse answer;
        answer.overall = QStringLiteral("ok");
        answer.generatedAt = self->clock.now();
        co_return answer;
    }

    test::ManualClock clock;
    std::deque<Reply> script;
    int requests = 0;
};

TEST_F(StatusModelTest, PollsEverySixtySecondsFromTheEndOfEachRefresh) {
    // Held by pointer so the test can destroy the model while its loop is still waiting.
    auto model = std::make_unique<StatusModel>(fetch(), clock);
    script.push_back({5s, std::nullopt});
    test::startTask(model->poll());
    EXPECT_TRUE(model->load().isLoading());
    EXPECT_TRUE(model->refreshing());
    clock.advance(5s);
    ASSERT_TRUE(model->load().isLoaded());
    EXPECT_EQ(model->lastCheckedAt(), clock.now());
    EXPECT_FALSE(model->refreshing());
    EXPECT_EQ(requests, 1);
    // The first refresh ended at 5 s, so the next is due at 65 s. This stops at 64 s with still
    // one request.
    clock.advance(59s);
    EXPECT_EQ(requests, 1);
    clock.advance(1s);
    EXPECT_EQ(requests, 2);
    // A button pressed while the poll's refresh runs sends nothing more.
    auto pressed = test::startTask(model->refresh());
    EXPECT_TRUE(pressed->done);
    EXPECT_EQ(requests, 2);
    clock.advance(100ms);

    // The window closes: the loop ends and nothing more is asked.
    model.reset();
    clock.advance(10min);
    EXPECT_EQ(requests, 2);
}

// Sixty seconds asleep count towards the pause: the next check comes on waking.
TEST_F(StatusModelTest, APauseCountsTheTimeTheComputerSlept) {
    auto model = std::make_unique<StatusModel>(fetch(), clock);
    test::startTask(model->poll());
    clock.advance(100ms);
    ASSERT_EQ(requests, 1);
    // 20 s awake and 39 s asleep make 59 s, one short of the pause; the last second of sleep
    // completes it.
    clock.advance(20s);
    clock.suspend(39s);
    EXPECT_EQ(requests, 1);
    clock.suspend(1s);
    EXPECT_EQ(requests, 2);
    model.reset();
    // With the model gone, this long stretch runs past the wait its loop had left behind.
    clock.advance(10min);
}

TEST_F(StatusModelTest, AFailureNeverDropsAGoodAnswer) {
    StatusModel model(fetch(), clock);
    // The first refresh runs out of time: failed, nothing checked yet.
    script.push_back({1h, std::nullopt});
    test::startTask(model.refresh());
    clock.advance(20s);
    ASSERT_TRUE(model.load().isFailed());
    EXPECT_EQ(model.load().failure(),
              "Varnu didn't answer in time. Check your connection, then try again.");
    EXPECT_FALSE(model.lastCheckedAt());

    // Then through loading to loaded.
    test::startTask(model.refresh());
    EXPECT_TRUE(model.load().isLoading());
    clock.advance(1s);
    ASSERT_TRUE(model.load().isLoaded());
    const auto checked = model.lastCheckedAt();

    // A failing refresh keeps the answer and its time, and says why.
    script.push_back({100ms, APIError(0, "transport")});
    test::startTask(model.refresh());
    // A refresh that starts from a loaded answer doesn't go back to loading, so the old answer
    // stays readable throughout.
    EXPECT_TRUE(model.load().isLoaded());
    clock.advance(1s);
    EXPECT_TRUE(model.load().isLoaded());
    EXPECT_EQ(model.lastCheckedAt(), checked);
    EXPECT_EQ(model.refreshFailure(), "Can't reach Varnu. Check your connection, then try again.");
    test::startTask(model.refresh());
    clock.advance(1s);
    // The next success clears the failure text and moves the checked time forward.
    EXPECT_FALSE(model.refreshFailure());
    EXPECT_NE(model.lastCheckedAt(), checked);
}

}  // namespace
}  // namespace varnu
