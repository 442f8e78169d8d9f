/*
 * Checks OrganisationSwitcher against a fake switch that records the id it was given and then
 * waits on a manual clock. Control goes from switchTo into the callback and stops at that wait;
 * advancing the clock by 100 ms lets the answer through and the switcher settles. The clock and
 * the fake are locals the callback reaches by pointer or reference, so they are declared before
 * the switcher and outlive it.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/OrganisationSwitcher.h"
#include "platform/Cancellation.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

// A switch the test finishes by hand: each call waits on the clock.
struct FakeSwitch {
    test::ManualClock* clock;
    QStringList calls;
    // No value stands for a switch that worked; a text is the failure to show.
    std::optional<QString> answer;
};

QCoro::Task<std::optional<QString>> runFake(FakeSwitch* fake, QString id) {
    // Recorded before the first wait, so a test can check the call without moving the clock.
    fake->calls << id;
    QCoro::Task<> wait = fake->clock->sleep(std::chrono::milliseconds(100));
    co_await wait;
    // Read after the wait, so the value that counts is the one in place when the clock advances.
    co_return fake->answer;
}

// The last field is the flag otherNeedsAttention goes by: false on kA, true on kB.
const AccountSummary kA{"a", "Acme", "owner", false};
const AccountSummary kB{"b", "Beta", "member", true};

TEST(OrganisationSwitcher, SwitchFailsThenSucceeds) {
    test::ManualClock clock;
    FakeSwitch fake{&clock,
                    {},
                    QString("You're not a member of that organisation any more. "
                            "Reload to see the current list.")};
    OrganisationSwitcher s([&fake](QString id) { return runFake(&fake, id); });
    s.setShowing(true);

    detach(s.switchTo(kB, QString("a")), "test");
    EXPECT_EQ(s.switchingTo(), "b");
    // A second press while switching only closes the popover; the switch goes on.
    detach(s.switchTo(kA, QString("a")), "test");
    EXPECT_FALSE(s.showing());
    EXPECT_EQ(fake.calls, QStringList{"b"});

    s.setShowing(true);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(s.switchingTo(), std::nullopt);
    EXPECT_TRUE(s.switchFailure()->startsWith("You're not a member"));
    EXPECT_TRUE(s.showing());

    // The next switch clears the failure as it starts, and closes the popover on success.
    fake.answer.reset();
    detach(s.switchTo(kB, QString("a")), "test");
    EXPECT_EQ(s.switchFailure(), std::nullopt);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(s.showing());
    EXPECT_EQ(s.switchFailure(), std::nullopt);
}

TEST(OrganisationSwitcher, CurrentOrganisationOnlyCloses) {
    test::ManualClock clock;
    FakeSwitch fake{&clock, {}, std::nullopt};
    OrganisationSwitcher s([&fake](QString id) { return runFake(&fake, id); });
    s.setShowing(true);
    detach(s.switchTo(kA, QString("a")), "test");
    EXPECT_FALSE(s.showing());
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST(OrganisationSwitcher, DestroyedWhileSwitching) {
    test::ManualClock clock;
    FakeSwitch fake{&clock, {}, std::nullopt};
    auto* s = new OrganisationSwitcher([&fake](QString id) { return runFake(&fake, id); });
    detach(s->switchTo(kB, std::nullopt), "test");
    // The fake call is still suspended here, so its answer comes back after the switcher is gone.
    delete s;
    clock.advance(std::chrono::milliseconds(100));  // the late answer touches nothing
    EXPECT_EQ(fake.calls, QStringList{"b"});
}

TEST(OrganisationSwitcher, FooterRules) {
    EXPECT_FALSE(OrganisationSwitcher::offersSwitch({kA}));
    EXPECT_TRUE(OrganisationSwitcher::offersSwitch({kA, kB}));
    EXPECT_TRUE(OrganisationSwitcher::otherNeedsAttention("a", {kA, kB}));
    // Seen from "b" the other organisation is kA, whose flag is false; kB's own flag does not
    // count.
    EXPECT_FALSE(OrganisationSwitcher::otherNeedsAttention("b", {kA, kB}));
}

}  // namespace
}  // namespace varnu
