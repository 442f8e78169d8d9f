/*
 * Drives the switcher with a scripted switch that waits 100 ms on a manual clock, so a test can
 * look at the state before and after the answer. The switcher gets the switch as a function that
 * takes an organisation id and gives nullopt for success or a sentence for failure. The tests
 * cover a press during a switch, destruction during one, and the rules for its sentences and
 * footer.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "features/shell/OrganisationSwitcher.h"
#include "platform/Cancellation.h"
#include "platform/Deadline.h"
#include "support/ManualClock.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

// A switch the test finishes by hand: each call waits on the clock.
struct FakeSwitch {
    test::ManualClock* clock;
    QStringList calls;
    // Read after the wait, so a test can set the next outcome between two switches.
    std::optional<QString> answer;
};

// The id is taken by value because the coroutine uses its own copy across the wait. The fake is a
// plain pointer and has to outlive the task.
QCoro::Task<std::optional<QString>> runFake(FakeSwitch* fake, QString id) {
    fake->calls << id;
    QCoro::Task<> wait = fake->clock->sleep(std::chrono::milliseconds(100));
    co_await wait;
    co_return fake->answer;
}

AccountSummary account(const char* id, const char* name, bool needsAttention) {
    AccountSummary a;
    a.id = id;
    a.name = name;
    a.needsAttention = needsAttention;
    return a;
}

// "a" serves as the current organisation in most tests. Beta is the one that needs attention,
// which the footer rules rely on.
const AccountSummary kA = account("a", "Acme", false);
const AccountSummary kB = account("b", "Beta", true);

TEST(OrganisationSwitcher, SwitchFailsThenSucceeds) {
    test::ManualClock clock;
    FakeSwitch fake{&clock,
                    {},
                    QString("You're not a member of that organisation any more. "
                            "Reload to see the current list.")};
    // The lambda is no coroutine itself; it just returns the task of runFake(), so nothing reads
    // its capture after the wait.
    OrganisationSwitcher s([&fake](QString id) { return runFake(&fake, id); });
    s.setShowing(true);

    // The task runs up to the wait inside this call, so switchingTo() can be checked without
    // moving the clock.
    detach(s.switchTo(kB, QString("a")), "test");
    EXPECT_EQ(s.switchingTo(), "b");
    // A second press while switching only closes the popover; the switch goes on.
    detach(s.switchTo(kA, QString("a")), "test");
    EXPECT_FALSE(s.showing());
    EXPECT_EQ(fake.calls, QStringList{"b"});

    // Opened again because the second press closed it. Otherwise the check that a failure leaves
    // it showing could not hold.
    s.setShowing(true);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(s.switchingTo(), std::nullopt);
    EXPECT_TRUE(s.switchFailure()->startsWith("You're not a member"));
    EXPECT_TRUE(s.showing());

    // The next switch clears the failure as it starts, and closes the popover on success.
    fake.answer.reset();
    // The old sentence must be gone before the answer comes, or the person would read it while the
    // new attempt runs.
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
    // The target and the current id are both "a", so there is nothing to switch to. The popover
    // closes at once and no call is logged.
    detach(s.switchTo(kA, QString("a")), "test");
    EXPECT_FALSE(s.showing());
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST(OrganisationSwitcher, DestroyedWhileSwitching) {
    test::ManualClock clock;
    FakeSwitch fake{&clock, {}, std::nullopt};
    // Made with new so that it can be deleted in the middle of a switch, while the fake and the
    // clock that the waiting task uses live on.
    auto* s = new OrganisationSwitcher([&fake](QString id) { return runFake(&fake, id); });
    detach(s->switchTo(kB, std::nullopt), "test");
    delete s;
    clock.advance(std::chrono::milliseconds(100));  // the late answer touches nothing
    EXPECT_EQ(fake.calls, QStringList{"b"});
}

TEST(OrganisationSwitcher, FailureSentences) {
    struct Case {
        std::exception_ptr error;
        QString sentence;
    };
    // A code with its own sentence is used first. A 503 gets the trouble sentence even with an
    // empty code, while a 400 with another code shows "code: message". A timeout has its own
    // sentence, and any other exception gets the general one, with its text "boom" left out.
    const Case cases[] = {
        {std::make_exception_ptr(APIError(403, "not_a_member")),
         "You're not a member of that organisation any more. Reload to see the current list."},
        {std::make_exception_ptr(APIError(401, "unauthenticated")),
         "Your session ended. Sign in again to continue."},
        {std::make_exception_ptr(APIError(0, "transport")),
         "Can't reach Varnu. Check your connection, then try again."},
        {std::make_exception_ptr(APIError(503, "")),
         "Varnu is having trouble right now. Try again in a moment."},
        {std::make_exception_ptr(APIError(400, "invalid_body", QString("accountId missing"))),
         "invalid_body: accountId missing"},
        {std::make_exception_ptr(DeadlineExceeded(std::chrono::seconds(20))),
         "Varnu didn't answer in time. Check your connection, then try again."},
        {std::make_exception_ptr(std::runtime_error("boom")), "Something went wrong. Try again."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrganisationSwitcher::failureSentence(c.error), c.sentence);
}

TEST(OrganisationSwitcher, FooterRules) {
    EXPECT_FALSE(OrganisationSwitcher::offersSwitch({kA}));
    EXPECT_TRUE(OrganisationSwitcher::offersSwitch({kA, kB}));
    // The current organisation is left out of the question. Beta needs attention, so from "a" the
    // answer is yes; from "b" only Acme remains and it is no.
    EXPECT_TRUE(OrganisationSwitcher::otherNeedsAttention("a", {kA, kB}));
    EXPECT_FALSE(OrganisationSwitcher::otherNeedsAttention("b", {kA, kB}));
}

}  // namespace
}  // namespace varnu
