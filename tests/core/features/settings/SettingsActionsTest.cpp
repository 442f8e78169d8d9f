#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "features/settings/SettingsActions.h"
#include "features/settings/SettingsDeadline.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;
using test::startTask;

enum class SettingsWriteKey { save, remove };

// Counts into `count`, then answers after `takes` on the clock, or fails.
QCoro::Task<> settingsWriteAnswer(Clock* clock, std::chrono::milliseconds takes, bool fails,
                                  int* count) {
    ++*count;
    QCoro::Task<> wait = clock->sleep(takes);
    co_await std::move(wait);
    if (fails)
        throw std::runtime_error("refused");
}

// A stand-in for one control-plane write.
struct FakeSettingsWrite {
    Clock* clock;
    std::chrono::milliseconds takes = 1s;
    bool fails = false;
    int sent = 0;

    SettingsActions::Call call() {
        return [this] { return settingsWriteAnswer(clock, takes, fails, &sent); };
    }
};

QString describeSettingsWriteForTest(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SettingsDeadline::Expired&) {
        return QStringLiteral("took too long");
    } catch (...) {
        return QStringLiteral("went wrong");
    }
}

class SettingsActionsTest : public ::testing::Test {
protected:
    test::ManualClock clock;
    std::unique_ptr<SettingsActions> actions =
        std::make_unique<SettingsActions>(clock, &describeSettingsWriteForTest);
};

// A write runs once at a time: pressed again while it runs it sends nothing and answers
// nothing, while another write runs beside it. The state says busy until the answer.
TEST_F(SettingsActionsTest, AWriteRunsOnceAtATimeAndOthersBesideIt) {
    FakeSettingsWrite save{&clock};
    FakeSettingsWrite remove{&clock};
    auto first = startTask(SettingsActions::run(actions.get(), SettingsWriteKey::save,
                                                QStringLiteral("k1"), 20s, save.call()));
    EXPECT_TRUE(actions->isBusy(SettingsWriteKey::save));
    EXPECT_EQ(actions->state(SettingsWriteKey::save).subject, "k1");
    auto second = startTask(
        SettingsActions::run(actions.get(), SettingsWriteKey::save, {}, 20s, save.call()));
    ASSERT_TRUE(second->done);
    EXPECT_EQ(second->get(), std::nullopt);
    auto beside = startTask(
        SettingsActions::run(actions.get(), SettingsWriteKey::remove, {}, 20s, remove.call()));
    EXPECT_TRUE(actions->isBusy(SettingsWriteKey::remove));
    EXPECT_EQ(save.sent, 1);
    EXPECT_EQ(remove.sent, 1);

    clock.advance(1s);
    ASSERT_TRUE(first->done && beside->done);
    EXPECT_EQ(first->get(), std::nullopt);
    EXPECT_EQ(actions->state(SettingsWriteKey::save), (SettingsActionState{false, {}, true, "k1"}));
    // Done, it runs again.
    auto again = startTask(
        SettingsActions::run(actions.get(), SettingsWriteKey::save, {}, 20s, save.call()));
    clock.advance(1s);
    EXPECT_TRUE(again->done);
    EXPECT_EQ(save.sent, 2);
}

// A failure is worded by the write's own words, else by the actions' description (the
// deadline's included); what follows a success is not run after a failure, and a dismissed
// failure is forgotten.
TEST_F(SettingsActionsTest, AFailureIsWordedAndSkipsWhatFollows) {
    struct Case {
        const char* name;
        std::chrono::milliseconds takes;
        bool fails;
        bool ownWords;
        const char* sentence;
    };
    const Case cases[] = {
        {"refused, no words of its own", 1s, true, false, "went wrong"},
        {"refused, its own words", 1s, true, true, "not that key"},
        {"past its deadline", 30s, false, false, "took too long"},
    };
    for (const Case& c : cases) {
        FakeSettingsWrite write{&clock, c.takes, c.fails};
        FakeSettingsWrite follow{&clock, 0ms};
        SettingsActions::Word word;
        if (c.ownWords)
            word = [](std::exception_ptr) { return QStringLiteral("not that key"); };
        auto run = startTask(SettingsActions::run(actions.get(), SettingsWriteKey::save, {}, 20s,
                                                  write.call(), word, follow.call()));
        clock.advance(40s);
        ASSERT_TRUE(run->done) << c.name;
        EXPECT_EQ(run->get(), QString::fromUtf8(c.sentence)) << c.name;
        EXPECT_EQ(actions->state(SettingsWriteKey::save),
                  (SettingsActionState{false, QString::fromUtf8(c.sentence), false, {}}))
            << c.name;
        EXPECT_EQ(follow.sent, 0) << c.name;
        actions->dismiss(SettingsWriteKey::save);
        EXPECT_EQ(actions->state(SettingsWriteKey::save), SettingsActionState{}) << c.name;
    }
}

// What follows a success (the reload) is awaited before the write is idle again, and the
// actions may go while a write or its follow-up runs.
TEST_F(SettingsActionsTest, TheWriteStaysBusyUntilWhatFollowsEnds) {
    FakeSettingsWrite write{&clock, 1s};
    FakeSettingsWrite reload{&clock, 3s};
    auto run = startTask(SettingsActions::run(actions.get(), SettingsWriteKey::save, {}, 20s,
                                              write.call(), {}, reload.call()));
    clock.advance(1s);
    EXPECT_EQ(reload.sent, 1);
    EXPECT_TRUE(actions->isBusy(SettingsWriteKey::save));
    clock.advance(3s);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(actions->state(SettingsWriteKey::save), (SettingsActionState{false, {}, true, {}}));

    // A reload that fails after the write went through leaves it done, not busy for ever.
    FakeSettingsWrite failingReload{&clock, 1s, true};
    auto reloadFails = startTask(SettingsActions::run(actions.get(), SettingsWriteKey::save, {},
                                                      20s, write.call(), {}, failingReload.call()));
    clock.advance(2s);
    ASSERT_TRUE(reloadFails->done);
    EXPECT_EQ(actions->state(SettingsWriteKey::save), (SettingsActionState{false, {}, true, {}}));

    auto following = startTask(SettingsActions::run(actions.get(), SettingsWriteKey::save, {}, 20s,
                                                    write.call(), {}, reload.call()));
    clock.advance(2s);  // the save's reload runs
    auto during = startTask(SettingsActions::run(actions.get(), SettingsWriteKey::remove, {}, 20s,
                                                 write.call(), {}, reload.call()));
    actions.reset();  // while the remove's write runs
    clock.advance(40s);
    EXPECT_TRUE(during->done);
    EXPECT_TRUE(following->done);
}

// Reset forgets every key at once: the outcomes already in, and the writes still out, whose
// answers (and follow-ups' ends) then land nowhere while the same key runs again beside them.
TEST_F(SettingsActionsTest, ResetForgetsEveryKeyAndDropsTheOutcomesStillOut) {
    FakeSettingsWrite refused{&clock, 1s, true};
    startTask(
        SettingsActions::run(actions.get(), SettingsWriteKey::remove, {}, 20s, refused.call()));
    clock.advance(1s);
    ASSERT_EQ(actions->state(SettingsWriteKey::remove).failure, QStringLiteral("went wrong"));
    FakeSettingsWrite slow{&clock, 5s, true};
    FakeSettingsWrite reload{&clock, 5s};
    FakeSettingsWrite quick{&clock, 1s};
    auto out = startTask(
        SettingsActions::run(actions.get(), SettingsWriteKey::save, {}, 20s, slow.call()));
    auto following = startTask(SettingsActions::run(actions.get(), SettingsWriteKey::remove, {},
                                                    20s, quick.call(), {}, reload.call()));
    clock.advance(1s);  // the remove went through; its reload runs

    actions->reset();
    EXPECT_EQ(actions->state(SettingsWriteKey::save), SettingsActionState{});
    EXPECT_EQ(actions->state(SettingsWriteKey::remove), SettingsActionState{});
    FakeSettingsWrite again{&clock, 10s};
    auto rerun = startTask(
        SettingsActions::run(actions.get(), SettingsWriteKey::save, {}, 20s, again.call()));
    EXPECT_EQ(again.sent, 1);
    clock.advance(5s);
    ASSERT_TRUE(out->done && following->done);
    EXPECT_EQ(out->get(),
              QStringLiteral("went wrong"));  // told to whoever awaited it, and no one else
    EXPECT_TRUE(actions->isBusy(SettingsWriteKey::save));
    EXPECT_EQ(actions->state(SettingsWriteKey::save).failure, std::nullopt);
    EXPECT_EQ(actions->state(SettingsWriteKey::remove), SettingsActionState{});
    clock.advance(5s);
    ASSERT_TRUE(rerun->done);
    EXPECT_EQ(actions->state(SettingsWriteKey::save), (SettingsActionState{false, {}, true, {}}));
}

}  // namespace
}  // namespace varnu
