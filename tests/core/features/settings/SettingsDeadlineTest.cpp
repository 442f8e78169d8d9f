#include <gtest/gtest.h>

#include <stdexcept>

#include "features/settings/SettingsAnswer.h"
#include "features/settings/SettingsDeadline.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;
using test::startTask;

// An operation that takes `after` on the clock, then answers `value` or fails.
QCoro::Task<int> operation(Clock& clock, std::chrono::milliseconds after, int value, bool fails) {
    co_await clock.sleep(after);
    if (fails)
        throw std::runtime_error("refused");
    co_return value;
}

// Who wins the race, as the caller sees it, for operations ending before, at and after the
// deadline; the clock is advanced to past both ends, so a late answer has had its chance.
TEST(SettingsDeadlineTest, TheFirstToEndDecides) {
    enum class Outcome { value, ownError, expired };
    struct Case {
        const char* name;
        std::chrono::milliseconds takes;
        bool fails;
        Outcome outcome;
    };
    const Case cases[] = {
        {"answers at once", 0ms, false, Outcome::value},
        {"answers before the deadline", 19'999ms, false, Outcome::value},
        {"fails before the deadline", 1'000ms, true, Outcome::ownError},
        {"still running at the deadline", 25'000ms, false, Outcome::expired},
        {"would fail after the deadline", 30'000ms, true, Outcome::expired},
    };
    for (const Case& c : cases) {
        test::ManualClock clock;
        auto probe = startTask(SettingsDeadline::run(clock, SettingsDeadline::kCall,
                                                     operation(clock, c.takes, 7, c.fails)));
        clock.advance(40'000ms);
        ASSERT_TRUE(probe->done) << c.name;
        switch (c.outcome) {
            case Outcome::value:
                EXPECT_EQ(probe->get(), 7) << c.name;
                break;
            case Outcome::ownError:
                EXPECT_THROW(probe->get(), std::runtime_error) << c.name;
                break;
            case Outcome::expired:
                EXPECT_THROW(probe->get(), SettingsDeadline::Expired) << c.name;
                break;
        }
    }
}

TEST(SettingsDeadlineTest, AnOwnErrorArrivesAtOnceAndTheDeadlineNotBefore) {
    test::ManualClock clock;
    auto failing = startTask(
        SettingsDeadline::run(clock, SettingsDeadline::kCall, operation(clock, 1'000ms, 0, true)));
    auto slow = startTask(SettingsDeadline::run(clock, SettingsDeadline::kCall,
                                                operation(clock, 60'000ms, 0, false)));
    clock.advance(1'000ms);
    EXPECT_TRUE(failing->done);
    EXPECT_FALSE(slow->done);
    clock.advance(18'999ms);
    EXPECT_FALSE(slow->done);
    clock.advance(1ms);
    ASSERT_TRUE(slow->done);
    EXPECT_THROW(slow->get(), SettingsDeadline::Expired);
    // The loser's late answer goes nowhere.
    clock.advance(60'000ms);
}

// The computer sleeps for a minute while a call waits: on waking the call has used up its
// time, as it would have had the computer stayed awake.
TEST(SettingsDeadlineTest, TimeSpentSuspendedCountsTowardsTheDeadline) {
    test::ManualClock clock;
    auto waiting = startTask(SettingsDeadline::run(clock, SettingsDeadline::kCall,
                                                   operation(clock, 60'000ms, 7, false)));
    clock.advance(1'000ms);
    EXPECT_FALSE(waiting->done);
    clock.suspend(60'000ms);
    ASSERT_TRUE(waiting->done);
    EXPECT_THROW(waiting->get(), SettingsDeadline::Expired);
    clock.advance(60'000ms);
}

// A describer that tells the two failures apart, as a model's sentence would.
QString describeForTest(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SettingsDeadline::Expired&) {
        return QStringLiteral("took too long");
    } catch (const std::exception& e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

// What a model reads back from askSettings: the answer alone, or no answer and the failure
// worded by the model's describer, its own error and the deadline's alike.
TEST(SettingsDeadlineTest, AskSettingsHandsBackTheAnswerOrTheWordedFailure) {
    struct Case {
        const char* name;
        std::chrono::milliseconds takes;
        bool fails;
        std::optional<int> answer;
        QString failure;
    };
    const Case cases[] = {
        {"answers", 1'000ms, false, 7, {}},
        {"fails", 1'000ms, true, std::nullopt, QStringLiteral("failed: refused")},
        {"outlasts the deadline", 25'000ms, false, std::nullopt, QStringLiteral("took too long")},
    };
    for (const Case& c : cases) {
        test::ManualClock clock;
        auto probe =
            startTask(askSettings(clock, operation(clock, c.takes, 7, c.fails), &describeForTest));
        clock.advance(40'000ms);
        ASSERT_TRUE(probe->done) << c.name;
        const SettingsAnswer<int> got = probe->get();
        EXPECT_EQ(got.answer, c.answer) << c.name;
        EXPECT_EQ(got.failure, c.failure) << c.name;
    }
}

}  // namespace
}  // namespace varnu
