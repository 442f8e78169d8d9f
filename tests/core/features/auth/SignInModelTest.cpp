/*
 * Checks when a SignInModel may submit, what it sends and how it presents each outcome. A
 * successful log-in makes the service reload, an unverified address raises a separate flag with a
 * resend option, and other failures become error text. One busy state covers submitting, resending
 * and starting an external sign-in. Answers are immediate unless a test sets a delay and then
 * advances the clock.
 */
#include <gtest/gtest.h>

#include "features/auth/SignInModel.h"
#include "support/FakeAuthService.h"
#include "support/ManualClock.h"

using std::chrono_literals::operator""s;

namespace varnu {
namespace {

using test::FakeAuthService;

class SignInModelTest : public ::testing::Test {
protected:
    test::ManualClock clock;
    FakeAuthService service{clock};
    // Declared last, so it is destroyed before the service and clock it depends on.
    SignInModel model{service};
};

TEST_F(SignInModelTest, CanSubmitNeedsANonBlankEmailAndAnyPassword) {
    struct Case {
        const char* email;
        const char* password;
        bool can;
    };
    // The email is judged after trimming, the password as typed: three spaces are a valid password
    // but not a valid email.
    for (const Case& c : {Case{"", "pw", false}, Case{"  \n", "pw", false},
                          Case{"a@b.c", "", false}, Case{"a@b.c", "   ", true}}) {
        model.setEmail(QString::fromUtf8(c.email));
        model.setPassword(QString::fromUtf8(c.password));
        EXPECT_EQ(model.canSubmit(), c.can) << c.email << "/" << c.password;
    }
    model.setPassword(QString());
    model.submit();
    EXPECT_EQ(service.count(QStringLiteral("logIn")), 0);
}

TEST_F(SignInModelTest, SendsTheTrimmedEmailAndThePasswordAsTypedThenReloads) {
    model.setEmail(QStringLiteral(" demo@varnu.dev\n"));
    model.setPassword(QStringLiteral("   "));
    model.submit();
    EXPECT_EQ(service.last(QStringLiteral("logIn"))->args,
              (QStringList{QStringLiteral("demo@varnu.dev"), QStringLiteral("   ")}));
    EXPECT_EQ(service.reloads, 1);
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST_F(SignInModelTest, WhileBusyNothingElseStarts) {
    service.delay = 1s;
    model.setEmail(QStringLiteral("a@b.c"));
    model.setPassword(QStringLiteral("pw"));
    model.submit();
    EXPECT_TRUE(model.busy());
    EXPECT_FALSE(model.canSubmit());
    model.submit();
    model.resend();
    EXPECT_FALSE(model.beginExternal());
    // Counts calls of every kind, so it covers the refused submit and resend together.
    EXPECT_EQ(service.calls.size(), 1u);
    clock.advance(1s);
    EXPECT_FALSE(model.busy());
}

TEST_F(SignInModelTest, UnverifiedShowsTheNoteAndResendMarksTheAddress) {
    service.failNext(QStringLiteral("logIn"), FakeAuthService::api(403, "email_not_verified"));
    model.setEmail(QStringLiteral("new@varnu.dev"));
    model.setPassword(QStringLiteral("pw"));
    model.submit();
    EXPECT_TRUE(model.unverified());
    // The unverified state replaces the error text; the two are not shown together for this
    // failure.
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_FALSE(model.showsResent());

    model.setEmail(QStringLiteral(" new@varnu.dev "));
    model.resend();
    EXPECT_EQ(service.last(QStringLiteral("resendVerification"))->args,
              QStringList{QStringLiteral("new@varnu.dev")});
    EXPECT_TRUE(model.showsResent());
    // The mark depends on the address now in the field. Another address hides it, and typing the
    // first one again, even with a trailing newline, brings it back without a new request.
    model.setEmail(QStringLiteral("other@varnu.dev"));
    EXPECT_FALSE(model.showsResent());
    model.setEmail(QStringLiteral("new@varnu.dev\n"));
    EXPECT_TRUE(model.showsResent());

    // The next sign-in clears the note.
    model.setPassword(QStringLiteral("pw2"));
    // The queued failure was used up by the first submit, so this one succeeds.
    model.submit();
    EXPECT_FALSE(model.unverified());
}

TEST_F(SignInModelTest, AFailedResendKeepsItsNoteAfterALaterSuccessfulOne) {
    service.failNext(QStringLiteral("logIn"), FakeAuthService::api(403, "email_not_verified"));
    model.setEmail(QStringLiteral("new@varnu.dev"));
    model.setPassword(QStringLiteral("pw"));
    model.submit();
    service.failNext(QStringLiteral("resendVerification"), FakeAuthService::api(429, "", 9));
    model.resend();
    EXPECT_EQ(model.error(), QStringLiteral("Too many attempts — try again in 9s."));
    EXPECT_EQ(model.resentTo(), std::nullopt);
    // This resend succeeds and records the address, but it does not clear the earlier error.
    model.resend();
    EXPECT_EQ(model.resentTo(), QStringLiteral("new@varnu.dev"));
    EXPECT_EQ(model.error(), QStringLiteral("Too many attempts — try again in 9s."));
}

TEST_F(SignInModelTest, FailuresKeepTheFieldsAndShowTheirText) {
    service.failNext(QStringLiteral("logIn"), FakeAuthService::api(423, "account_locked"));
    model.setEmail(QStringLiteral("locked@varnu.dev"));
    model.setPassword(QStringLiteral("pw"));
    model.submit();
    EXPECT_EQ(model.error(),
              QStringLiteral("This account is locked. Try again later, or contact support."));
    EXPECT_EQ(model.email(), QStringLiteral("locked@varnu.dev"));
    EXPECT_EQ(model.password(), QStringLiteral("pw"));
    // A failed log-in must not trigger the reload that follows a successful one.
    EXPECT_EQ(service.reloads, 0);
}

TEST_F(SignInModelTest, TheSignedOutMessageShowsOnlyWhenNotEmpty) {
    // An empty message counts as no message, just like nullopt.
    model.arrive(QString());
    EXPECT_EQ(model.error(), std::nullopt);
    model.arrive(std::nullopt);
    EXPECT_EQ(model.error(), std::nullopt);
    model.arrive(QStringLiteral("Your session ended. Sign in again."));
    EXPECT_EQ(model.error(), QStringLiteral("Your session ended. Sign in again."));
}

TEST_F(SignInModelTest, TheScreenGoingAwayMidSignInIsSafe) {
    service.delay = 1s;
    // Held by pointer, unlike the fixture's model, so that it can be destroyed while the log-in is
    // pending.
    auto owned = std::make_unique<SignInModel>(service);
    owned->setEmail(QStringLiteral("a@b.c"));
    owned->setPassword(QStringLiteral("pw"));
    owned->submit();
    owned.reset();
    clock.advance(1s);
    // The log-in went through, so the reload must happen even though the model that asked for it
    // is gone.
    EXPECT_EQ(service.reloads, 1);
}

}  // namespace
}  // namespace varnu
