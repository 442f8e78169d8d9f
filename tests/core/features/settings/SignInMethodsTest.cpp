/*
 * Runs SignInMethods against a scripted control plane. Plane keeps the answers in fields, hands
 * out four coroutine callbacks that read them, and notes each call in asked; a test changes the
 * fields to script the next answer. load is a task that runTask runs to its end, whereas connect
 * and disconnect return at once, so the tests spin until busy() clears before reading problem()
 * and done(). One manual clock serves both sides when an unlink has to take time.
 */
#include <gtest/gtest.h>

#include "features/settings/SignInMethods.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

// A fixed moment in UTC keeps the rows independent of the current time and the machine's time
// zone.
SsoLinkRow link(const char* provider) {
    return {QString::fromLatin1(provider),
            QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc())};
}

// A control plane played by the test: what each call answers, and what was asked.
struct Plane {
    SsoLinks links{{link("github")}, true};
    std::optional<APIError> linksFail;
    // Without a value the providers call throws a 404, which is a different case from an empty
    // list, a successful answer that offers nothing.
    std::optional<std::vector<SsoProvider>> providers =
        std::vector<SsoProvider>{{"github", "GitHub"}, {"google", "Google"}};
    std::optional<APIError> unlinkFail;
    // The first member says whether the unlink removed anything; it decides between the "is
    // disconnected" and "wasn't connected" messages.
    SsoUnlinkResult unlinked{true, {}, true};
    // Left unset, connect ends with nothing to say, which is how a trip given up in the browser is
    // played.
    std::optional<SsoSay> connectSays;
    // How long an unlink takes on the clock, when it takes any time at all.
    Clock* clock = nullptr;
    std::chrono::milliseconds unlinkTakes{0};
    QStringList asked;

    // The lambdas capture this and read the fields when called, so a test can change an answer
    // after the object under test is built. The Plane must therefore stay in place and outlive
    // that object. A coroutine lambda also reaches its captures through the closure, so the
    // callbacks have to be kept alive until their coroutines end.
    SignInMethodsCalls calls() {
        SignInMethodsCalls c;
        c.links = [this]() -> QCoro::Task<SsoLinks> {
            // Each callback notes the call before it can fail, so refused calls are counted in
            // asked as well.
            asked << "links";
            if (linksFail)
                throw *linksFail;
            co_return links;
        };
        c.providers = [this]() -> QCoro::Task<std::vector<SsoProvider>> {
            asked << "providers";
            if (!providers)
                throw APIError(404, "");
            co_return *providers;
        };
        c.unlink = [this](QString provider) -> QCoro::Task<SsoUnlinkResult> {
            asked << "unlink " + provider;
            // Only a test that sets both the clock and a duration makes the unlink wait; otherwise
            // it answers without the clock being advanced.
            if (clock && unlinkTakes.count() > 0)
                co_await clock->sleep(unlinkTakes);
            if (unlinkFail)
                throw *unlinkFail;
            co_return unlinked;
        };
        c.connect = [this](SsoProvider provider) -> QCoro::Task<std::optional<SsoSay>> {
            asked << "connect " + provider.id;
            co_return connectSays;
        };
        return c;
    }
};

// Plane and clock belong to the fixture, so they outlive the SignInMethods that a test holds in a
// local variable and that refers to both.
class SignInMethodsTest : public ::testing::Test {
protected:
    // The address is copied into the callback. It turns up again in the sentence for a 409, which
    // tells the person which account to set a password for.
    std::unique_ptr<SignInMethods> make(std::optional<QString> email = QStringLiteral("ada@x.io")) {
        return std::make_unique<SignInMethods>(plane.calls(), clock, [email] { return email; });
    }
    Plane plane;
    test::ManualClock clock;
};

TEST_F(SignInMethodsTest, WhatTheSectionShowsFollowsWhatLoaded) {
    auto methods = make();
    EXPECT_FALSE(methods->shows());  // loading shows nothing
    test::runTask(methods->load(false));
    EXPECT_EQ(plane.asked, (QStringList{"links", "providers"}));
    ASSERT_EQ(methods->section().kind, SignInMethods::Kind::ready);
    EXPECT_TRUE(methods->shows());
    // GitHub and Google are offered and GitHub is linked, so Google is the one left to connect.
    const auto open = SignInMethods::unconnected(methods->section().model);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].id, "google");
    // An unforced load of a ready section asks nothing.
    test::runTask(methods->load(false));
    EXPECT_EQ(plane.asked.size(), 2);

    // A 404 for the links hides the section without a message, while the 500 below makes it failed
    // with a sentence to show. Both loads are forced, because a ready section would not ask again.
    plane.linksFail = APIError(404, "not_found");
    test::runTask(methods->load(true));
    EXPECT_EQ(methods->section().kind, SignInMethods::Kind::absent);
    EXPECT_FALSE(methods->shows());

    plane.linksFail = APIError(500, "");
    test::runTask(methods->load(true));
    EXPECT_EQ(methods->section().kind, SignInMethods::Kind::failed);
    EXPECT_EQ(methods->section().failure,
              "Varnu is having trouble right now. Try again in a moment.");

    // The offered list failing hides nothing and labels fall back to the ids.
    plane.linksFail.reset();
    plane.providers.reset();
    // With no links, only the provider list can make the section show. A list that failed to load
    // keeps it visible, and the empty list further down hides it.
    plane.links = {{}, true};
    test::runTask(methods->load(true));
    EXPECT_TRUE(methods->shows());
    EXPECT_FALSE(methods->section().model.offered);
    EXPECT_EQ(SignInMethods::label("github", std::nullopt), "github");
    // Nothing linked and nothing offered: nothing to show.
    plane.providers = std::vector<SsoProvider>{};
    test::runTask(methods->load(true));
    EXPECT_FALSE(methods->shows());
}

TEST_F(SignInMethodsTest, TheOnlyWayInCannotBeRemoved) {
    // The answer is true only when the provider is linked, has no other link beside it and the
    // flag is false. The other three lines each change one of these: the flag, a second link, and
    // a provider that isn't linked.
    EXPECT_TRUE(SignInMethods::isOnlyWayIn("github", {{link("github")}, false}));
    EXPECT_FALSE(SignInMethods::isOnlyWayIn("github", {{link("github")}, true}));
    EXPECT_FALSE(SignInMethods::isOnlyWayIn("github", {{link("github"), link("google")}, false}));
    EXPECT_FALSE(SignInMethods::isOnlyWayIn("google", {{link("github")}, false}));
}

TEST_F(SignInMethodsTest, DisconnectAsksFirstAndWordsEachRefusal) {
    auto methods = make();
    test::runTask(methods->load(false));
    // Asking only fills pending(), with the label taken from the loaded provider list. No unlink
    // is sent, as the check of asked after cancelling confirms.
    methods->askToDisconnect("github");
    ASSERT_TRUE(methods->pending());
    EXPECT_EQ(methods->pending()->label, "GitHub");
    EXPECT_TRUE(methods->pending()->reconnectable);
    methods->cancelDisconnect();
    EXPECT_FALSE(methods->pending());
    EXPECT_FALSE(plane.asked.contains("unlink github"));

    struct Case {
        const char* name;
        APIError error;
        QString text;
        bool link;
    };
    // These sentences are specific to disconnecting and name the provider or the account where
    // that helps; only the last row borrows the general settings wording. The 409 is the one
    // refusal that comes with an action. The wait of 30 becomes "30s". Some texts use typographic
    // apostrophes and others straight ones, and the comparison tells them apart.
    const Case cases[] = {
        {"409", APIError(409, "last_method"),
         "That’s your only way into this account, so disconnecting it would lock you out for "
         "good. Set a password first: open app.varnu.dev in a browser where you’re signed out "
         "and use “Forgot password” for ada@x.io. Then come back and disconnect GitHub.",
         true},
        {"429", APIError(429, "rate_limited", std::nullopt, 30),
         "Too many changes in the last minute. Try again in 30s.", false},
        {"0", APIError(0, "transport"), "Can’t reach Varnu. Check your connection, then try again.",
         false},
        {"404", APIError(404, ""),
         "Varnu doesn’t recognise GitHub as a sign-in provider. Press Refresh to see what this "
         "account is actually connected to.",
         false},
        {"other status goes to the settings sentence", APIError(503, "agent_not_connected"),
         "That machine isn't connected right now. It'll work again as soon as the agent "
         "reconnects.",
         false},
    };
    // One object goes through all the rows, so each refusal must replace the problem left by the
    // one before.
    for (const Case& c : cases) {
        plane.unlinkFail = c.error;
        methods->disconnect({"github", "GitHub", true});
        // disconnect returns before its outcome is known, so problem() may only be read once
        // busy() has cleared.
        ASSERT_TRUE(test::spinUntil([&] { return !methods->busy(); })) << c.name;
        ASSERT_TRUE(methods->problem()) << c.name;
        EXPECT_EQ(methods->problem()->text, c.text) << c.name;
        EXPECT_EQ(methods->problem()->action.has_value(), c.link) << c.name;
    }

    plane.unlinkFail.reset();
    // The call succeeds but reports that nothing was removed. That is no problem: the last refusal
    // is cleared and done() says nothing changed.
    plane.unlinked = {false, {link("github")}, true};
    methods->disconnect({"github", "GitHub", true});
    ASSERT_TRUE(test::spinUntil([&] { return !methods->busy(); }));
    EXPECT_FALSE(methods->problem());
    EXPECT_EQ(methods->done(), "GitHub wasn't connected to this account, so nothing changed.");
}

TEST_F(SignInMethodsTest, OneConnectOrDisconnectAtATimeAndACancelledTripSaysNothing) {
    auto methods = make();
    test::runTask(methods->load(false));
    methods->connect({"google", "Google"});  // the person closes the browser
    ASSERT_TRUE(test::spinUntil([&] { return !methods->busy(); }));
    EXPECT_FALSE(methods->problem());
    EXPECT_FALSE(methods->done());

    // While a disconnect runs, nothing else starts.
    plane.clock = &clock;
    // Five seconds on a clock that only the test moves keep the unlink suspended, so the calls
    // below surely meet a running disconnect.
    plane.unlinkTakes = std::chrono::seconds(5);
    methods->disconnect({"github", "GitHub", true});
    // busy() already holds the provider's id when disconnect returns, which is what lets the very
    // next call be turned away.
    EXPECT_EQ(methods->busy(), "github");
    methods->connect({"google", "Google"});
    methods->askToDisconnect("github");
    EXPECT_FALSE(methods->pending());
    methods->disconnect({"github", "GitHub", true});
    clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(test::spinUntil([&] { return !methods->busy(); }));
    // Calls made while busy are dropped, not queued. The single "connect google" is the one from
    // the start of this test, and the second disconnect never reached the plane.
    EXPECT_EQ(plane.asked.count("connect google"), 1);
    EXPECT_EQ(plane.asked.count("unlink github"), 1);
    EXPECT_EQ(methods->done(), "GitHub is disconnected. It can't open this account any more.");
}

}  // namespace
}  // namespace varnu
