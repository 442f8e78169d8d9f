/*
 * Tests the clocks, the race of work against a deadline, and an owner that stops its own coroutine
 * loop. A test starts a coroutine without awaiting it, so it runs up to its first suspension; the
 * test then moves time and reads what the coroutine wrote through references to the test's locals.
 * With a ManualClock time moves only when told to, so results are exact. The SystemClock tests
 * spin the event loop in real time and allow some slack.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/Deadline.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;
using varnu::test::ManualClock;

namespace varnu {
namespace {

// The id is recorded only after the sleep, so the vector shows the order of resuming, not of
// starting. The clock and the vector are held by reference and must outlive the sleep.
QCoro::Task<> sleepAndRecord(Clock& clock, std::chrono::milliseconds d, int id,
                             std::vector<int>& order) {
    co_await clock.sleep(d);
    order.push_back(id);
}

TEST(ManualClock, ResumesSleepersInDeadlineOrderOnlyWhenTimeReachesThem) {
    ManualClock clock;
    std::vector<int> order;
    // Started in the order 3, 1, 2, so that neither first-in nor last-in order could pass for
    // deadline order.
    sleepAndRecord(clock, 300ms, 3, order);
    sleepAndRecord(clock, 100ms, 1, order);
    sleepAndRecord(clock, 200ms, 2, order);
    clock.advance(99ms);
    EXPECT_TRUE(order.empty());
    // 99 + 101 lands exactly on the second deadline: a sleeper due at the new time is resumed, not
    // left for the next advance.
    clock.advance(101ms);  // t = 200
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(clock.monotonic(), 200ms);
    clock.advance(1s);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

QCoro::Task<> tickEvery(Clock& clock, std::chrono::milliseconds period, int& ticks) {
    for (int i = 0; i < 5; ++i) {
        co_await clock.sleep(period);
        ++ticks;
    }
}

TEST(ManualClock, ASleeperThatSleepsAgainWithinOneAdvanceIsResumedAgain) {
    ManualClock clock;
    int ticks = 0;
    tickEvery(clock, 100ms, ticks);
    // Wakes at 100, 200 and 300 ms, each new sleep counting from the wake before it and not from
    // the end of the advance. The fourth is due at 400, which leaves 50.
    clock.advance(350ms);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(clock.nextWake(), 50ms);
    clock.advance(10s);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(clock.sleeperCount(), 0);
}

TEST(ManualClock, WallTimeMovesWithVirtualTime) {
    ManualClock clock;
    const QDateTime start = clock.now();
    clock.advance(90s);
    EXPECT_EQ(start.secsTo(clock.now()), 90);
}

QCoro::Task<> sleepContinuousAndRecord(Clock& clock, std::chrono::milliseconds d, int id,
                                       std::vector<int>& order) {
    co_await clock.sleepContinuous(d);
    order.push_back(id);
}

// A suspend moves the wall and continuous times and wakes only the sleepers that count it;
// time awake moves both kinds alike.
TEST(ManualClock, ASuspendCountsOnlyForContinuousSleepers) {
    ManualClock clock;
    const QDateTime start = clock.now();
    std::vector<int> order;
    sleepAndRecord(clock, 60s, 1, order);
    sleepContinuousAndRecord(clock, 60s, 2, order);
    sleepContinuousAndRecord(clock, 90s, 3, order);
    clock.advance(10s);
    clock.suspend(55s);
    // Continuous time is 10 + 55 = 65 s, past the 60 s sleeper but short of the 90 s one. Sleeper
    // 1 also asked for 60 s, but only 10 s awake have counted for it.
    EXPECT_EQ(order, (std::vector<int>{2}));
    EXPECT_EQ(clock.monotonic(), 10s);
    EXPECT_EQ(clock.continuous(), 65s);
    EXPECT_EQ(start.secsTo(clock.now()), 65);
    // Awake again: the continuous sleeper is 25 s away, the plain one still 50 s.
    EXPECT_EQ(clock.nextWake(), 25s);
    clock.advance(25s);
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    clock.advance(25s);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(clock.sleeperCount(), 0);
}

// The real continuous clock: its sleep ends on the event loop once the boot-time clock has
// moved by the whole duration, and it keeps pace with the monotonic clock while awake.
TEST(SystemClock, SleepsContinuouslyOnTheEventLoop) {
    SystemClock& clock = SystemClock::shared();
    bool done = false;
    // The captures live in the lambda object, not in the coroutine, so the lambda is a named local
    // that stays alive until the coroutine is done.
    auto task = [&]() -> QCoro::Task<> {
        co_await clock.sleepContinuous(30ms);
        done = true;
    };
    const auto before = clock.continuous();
    const auto beforeAwake = clock.monotonic();
    task();
    EXPECT_FALSE(done);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    const auto slept = clock.continuous() - before;
    EXPECT_GE(slept, 29ms);
    // Compares how far the two clocks moved over the same stretch; the slack covers their being
    // read one after the other.
    EXPECT_LT(slept - (clock.monotonic() - beforeAwake), 5ms);
    EXPECT_GT(clock.continuous(), 0ms);
}

TEST(SystemClock, SleepsOnTheEventLoop) {
    bool done = false;
    auto task = [&]() -> QCoro::Task<> {
        co_await SystemClock::shared().sleep(20ms);
        done = true;
    };
    const auto before = SystemClock::shared().monotonic();
    task();
    EXPECT_FALSE(done);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_GE(SystemClock::shared().monotonic() - before, 19ms);
}

// A piece of work that finishes when the test says so, and records whether it was aborted.
struct Pending {
    bool finished = false;
    bool aborted = false;
    // Room for one waiting coroutine, null when there is none; a second one awaiting at the same
    // time would overwrite the first.
    std::coroutine_handle<> waiter;
    // The flag is set first, so a later co_await does not suspend. The handle is taken out before
    // it is resumed, so a second finish() cannot resume it again.
    void finish() {
        finished = true;
        if (auto h = std::exchange(waiter, nullptr))
            h.resume();
    }
    auto operator co_await() {
        struct A {
            Pending* p;
            bool await_ready() const noexcept { return p->finished; }
            void await_suspend(std::coroutine_handle<> h) { p->waiter = h; }
            void await_resume() const noexcept {}
        };
        return A{this};
    }
};

QCoro::Task<int> answerWhenFinished(Pending& p, int value, bool fail = false) {
    co_await p;
    if (fail)
        throw std::runtime_error("boom");
    co_return value;
}

enum class Outcome { none, value, timedOut, failed };

// Turns the end of the race into an Outcome the test can read. The value is written only when the
// work wins, so after a timeout or an error it keeps what the test put there.
QCoro::Task<> race(ManualClock& clock, Pending& p, bool fail, Outcome& outcome, int& value) {
    try {
        value = co_await withDeadline<int>(clock, 20s, answerWhenFinished(p, 42, fail),
                                           [&p] { p.aborted = true; });
        outcome = Outcome::value;
    } catch (const DeadlineExceeded& e) {
        EXPECT_EQ(e.after, 20s);
        outcome = Outcome::timedOut;
    } catch (const std::runtime_error&) {
        outcome = Outcome::failed;
    }
}

TEST(WithDeadline, WorkThatFinishesFirstWinsAndTheTimerIsIgnored) {
    ManualClock clock;
    Pending p;
    Outcome outcome = Outcome::none;
    int value = 0;
    race(clock, p, false, outcome, value);
    clock.advance(19s);
    EXPECT_EQ(outcome, Outcome::none);
    p.finish();
    EXPECT_EQ(outcome, Outcome::value);
    EXPECT_EQ(value, 42);
    // 19 + 5 = 24 s, past the 20 s deadline, so a timer that still counted would show here.
    clock.advance(5s);  // the losing timer fires into nothing
    EXPECT_EQ(outcome, Outcome::value);
    EXPECT_FALSE(p.aborted);
}

TEST(WithDeadline, TheClockWinsAbortsTheWorkAndDropsItsLateAnswer) {
    ManualClock clock;
    Pending p;
    Outcome outcome = Outcome::none;
    int value = 0;
    race(clock, p, false, outcome, value);
    // Reaching the deadline exactly is enough to time out.
    clock.advance(20s);
    EXPECT_EQ(outcome, Outcome::timedOut);
    EXPECT_TRUE(p.aborted);
    // The abort callback only sets a flag and does not stop the Pending, so this really resumes
    // the work, and its 42 must be dropped.
    p.finish();  // the late answer changes nothing
    EXPECT_EQ(value, 0);
    EXPECT_EQ(outcome, Outcome::timedOut);
}

TEST(WithDeadline, AnErrorFromTheWorkIsRethrown) {
    ManualClock clock;
    Pending p;
    Outcome outcome = Outcome::none;
    int value = 0;
    race(clock, p, true, outcome, value);
    p.finish();
    EXPECT_EQ(outcome, Outcome::failed);
}

TEST(WithDeadline, WorkAlreadyDoneNeverStartsTheTimer) {
    ManualClock clock;
    Pending p;
    // Finished before the race starts, so the work completes without suspending and the outcome is
    // known with no advance of the clock.
    p.finished = true;
    Outcome outcome = Outcome::none;
    int value = 0;
    race(clock, p, false, outcome, value);
    EXPECT_EQ(outcome, Outcome::value);
    EXPECT_EQ(clock.sleeperCount(), 0);
}

// The owner pattern: a QObject whose coroutine re-checks its QPointer and generation.
class Poller : public QObject {
public:
    explicit Poller(Clock& clock) : m_clock(clock) {}
    int runs = 0;
    void start() { detach(loop(m_generation.begin()), "poller"); }
    void stop() { m_generation.cancel(); }

private:
    // The QPointer and the clock reference are taken before the first sleep, because the Poller
    // may be gone at the wake-up. The pointer must be tested first: the generation is itself a
    // member of the Poller.
    QCoro::Task<> loop(Generation::Ticket ticket) {
        QPointer<Poller> self(this);
        Clock& clock = m_clock;
        while (true) {
            co_await clock.sleep(1s);
            if (!self || !self->m_generation.isCurrent(ticket))
                co_return;
            ++self->runs;
        }
    }
    Clock& m_clock;
    Generation m_generation;
};

TEST(Cancellation, AStoppedOrDestroyedOwnerIsNeverTouchedAgain) {
    ManualClock clock;
    auto poller = std::make_unique<Poller>(clock);
    poller->start();
    // Wakes at 1 s and 2 s. The old loop then sleeps until 3 s and the one started at 2.5 s until
    // 3.5 s, so the next advance wakes both; only the new one counts, giving 3 and not 4.
    clock.advance(2500ms);
    EXPECT_EQ(poller->runs, 2);
    poller->stop();
    poller->start();  // a fresh run; the old loop must exit at its next wake-up
    clock.advance(1s);
    EXPECT_EQ(poller->runs, 3);
    poller.reset();  // destroyed while its loop sleeps
    clock.advance(5s);
    EXPECT_EQ(clock.sleeperCount(), 0);
}

}  // namespace
}  // namespace varnu
