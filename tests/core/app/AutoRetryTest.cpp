/*
 * Checks when AutoRetry starts reloads, using a clock that moves only when the test advances it.
 * Reloads logs start times from that same clock, so the expected times are exact.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/AutoRetry.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;

struct Reloads {
    test::ManualClock& clock;
    std::chrono::milliseconds takes{0};
    std::vector<std::chrono::milliseconds> startedAt;
    // Records the start before any sleep, so a reload still in progress already counts. With
    // `takes` at zero it finishes without suspending.
    QCoro::Task<> run() {
        startedAt.push_back(clock.monotonic());
        if (takes.count() > 0)
            co_await clock.sleep(takes);
    }
};

TEST(AutoRetry, ReloadsEveryThreeSecondsAfterThePreviousOneReturned) {
    test::ManualClock clock;
    Reloads reloads{clock, 1000ms, {}};
    AutoRetry retry(clock, [&] { return reloads.run(); });
    retry.setActive(true);
    clock.advance(2999ms);
    EXPECT_TRUE(reloads.startedAt.empty());
    clock.advance(1ms);
    ASSERT_EQ(reloads.startedAt.size(), 1u);
    // The first reload takes 1 s; the next starts 3 s after it returned.
    clock.advance(1000ms);
    clock.advance(2999ms);
    // The clock is at 6999 ms. Had the interval run from the first reload's start, the second
    // would have begun at 6000 ms.
    EXPECT_EQ(reloads.startedAt.size(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(reloads.startedAt, (std::vector<std::chrono::milliseconds>{3000ms, 7000ms}));
}

TEST(AutoRetry, StopsWhenTurnedOffOrDestroyedAndRestartsCleanly) {
    test::ManualClock clock;
    Reloads reloads{clock, 0ms, {}};
    // Held by pointer so the test can destroy it midway while the clock and the log live on.
    auto retry = std::make_unique<AutoRetry>(clock, [&] { return reloads.run(); });
    retry->setActive(true);
    clock.advance(3000ms);
    EXPECT_EQ(reloads.startedAt.size(), 1u);
    retry->setActive(false);
    clock.advance(30000ms);
    EXPECT_EQ(reloads.startedAt.size(), 1u);

    // Off and on again inside one interval: only the new loop runs, 3 s after it started.
    retry->setActive(true);
    clock.advance(1000ms);
    retry->setActive(false);
    retry->setActive(true);
    clock.advance(2000ms);
    // The clock is at 36000 ms, when the loop turned on at 33000 ms would have fired. The one
    // begun at 34000 ms is due at 37000 ms.
    EXPECT_EQ(reloads.startedAt.size(), 1u);
    clock.advance(1000ms);
    EXPECT_EQ(reloads.startedAt.size(), 2u);

    // Destroyed while still active, without setActive(false) first.
    retry.reset();
    clock.advance(30000ms);
    EXPECT_EQ(reloads.startedAt.size(), 2u);
}

}  // namespace
}  // namespace varnu
