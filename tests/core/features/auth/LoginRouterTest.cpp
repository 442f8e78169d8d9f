/*
 * Covers which login screen is shown and how the user moves between them. AuthPreview turns the
 * value of an environment variable into an optional starting route, and LoginRouter holds the
 * current route, the opening message and the note left by a finished password reset. Navigation
 * calls change the route at once and emit navigatedTo, which one test counts.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/auth/LoginRouter.h"

namespace varnu {
namespace {

TEST(AuthPreview, OnlyTheFourExactValuesOpenAnotherScreen) {
    EXPECT_EQ(AuthPreview::routeFor(std::nullopt), std::nullopt);
    // The match is exact: a capital letter, a trailing space or an underscore for the hyphen gives
    // no route at all.
    for (const char* other : {"", "Sign-up", "SIGN-UP", "sign-up ", "sign_up", "sso"})
        EXPECT_EQ(AuthPreview::routeFor(QString::fromLatin1(other)), std::nullopt) << other;
    EXPECT_EQ(AuthPreview::routeFor(QStringLiteral("sign-up")), AuthRoute::signUp());
    EXPECT_EQ(AuthPreview::routeFor(QStringLiteral("password-reset")),
              AuthRoute::passwordReset(std::nullopt));

    const SsoProvider google{QStringLiteral("google"), QStringLiteral("Google")};
    const auto invite = AuthPreview::routeFor(QStringLiteral("sso-invite"));
    ASSERT_TRUE(invite);
    EXPECT_EQ(*invite,
              AuthRoute::ssoInvite({QStringLiteral("req-preview"), QStringLiteral("v-preview"),
                                    std::nullopt, std::nullopt},
                                   google));
    const auto refused = AuthPreview::routeFor(QStringLiteral("sso-invite-refused"));
    // Stops the test here if either optional is empty, because the lines below dereference both.
    ASSERT_TRUE(refused && refused->handoff);
    EXPECT_EQ(refused->handoff->request, QStringLiteral("req-preview"));
    EXPECT_TRUE(refused->handoff->email && !refused->handoff->email->isEmpty());
    EXPECT_EQ(refused->handoff->reason, QStringLiteral("expired"));
    EXPECT_EQ(refused->provider, google);
}

TEST(AuthPreview, IsReadOncePerProcess) {
    // Must run before the variable is set, so that the value is already stored. A second read of
    // the environment would then see "sign-up" and could give a different route.
    const auto first = AuthPreview::route();
    qputenv(AuthPreview::kVariable, "sign-up");
    EXPECT_EQ(AuthPreview::route(), first);
    // Keeps the value from leaking into later tests in the same process.
    qunsetenv(AuthPreview::kVariable);
}

TEST(LoginRouter, MovesBetweenScreensAndNeverShowsTheInitialRouteAgain) {
    LoginRouter router(std::nullopt, AuthRoute::signUp());
    QSignalSpy spy(&router, &LoginRouter::navigatedTo);
    EXPECT_EQ(router.route(), AuthRoute::signUp());
    router.backToSignIn();
    EXPECT_EQ(router.route(), AuthRoute::signIn());
    router.forgotPassword();
    EXPECT_EQ(router.route(), AuthRoute::passwordReset());
    router.resetFinished(std::nullopt);
    EXPECT_EQ(router.route(), AuthRoute::signIn());
    router.needsInvite({QStringLiteral("r"), QStringLiteral("v"), {}, {}},
                       {QStringLiteral("gh"), QStringLiteral("GitHub")});
    EXPECT_EQ(router.route().kind, AuthRoute::Kind::ssoInvite);
    router.backToSignIn();
    EXPECT_EQ(router.route(), AuthRoute::signIn());
    // One signal for each of the five calls above; the route passed to the constructor sends none.
    EXPECT_EQ(spy.count(), 5);
}

TEST(LoginRouter, TheDoneNoteStaysAcrossRoutesUntilTheResetScreenReplacesIt) {
    LoginRouter router(QStringLiteral("Signed out."), AuthRoute::signIn());
    const QString note = QStringLiteral("Password updated — sign in with your new one.");
    router.forgotPassword();
    router.resetFinished(note);
    EXPECT_EQ(router.doneNote(), note);
    // A detour through sign-up must not clear the note, because only resetFinished() replaces it.
    router.createAccount();
    router.backToSignIn();
    EXPECT_EQ(router.doneNote(), note);
    router.forgotPassword();
    router.resetFinished(std::nullopt);  // left without a change
    EXPECT_EQ(router.doneNote(), std::nullopt);
    // The opening message is separate from the note and survives both resets.
    EXPECT_EQ(router.initialMessage(), QStringLiteral("Signed out."));
}

}  // namespace
}  // namespace varnu
