/*
 * Drives sign-in, sign-up and password reset through their models and captures the widget at
 * points along the way, in light and in dark. Each scope builds its own screen, so nothing typed
 * carries over, but all of them share one fake service and one manual clock. Answers and failures
 * therefore have to be set on the service before the step that uses them. The strings passed with
 * a shot are the texts expected on it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <memory>

#include <QDebug>
#include <QLayout>
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "features/auth/PasswordResetModel.h"
#include "features/auth/SignInModel.h"
#include "features/auth/SignUpModel.h"
#include "features/auth/ui/PasswordResetView.h"
#include "features/auth/ui/SignInScreen.h"
#include "features/auth/ui/SignUpView.h"
#include "features/auth/ui/StyledText.h"
#include "platform/SystemAppearance.h"
#include "support/FakeAuthService.h"
#include "support/ManualClock.h"

using std::chrono_literals::operator""ms;
#include "support/GalleryFixture.h"

namespace varnu {
namespace {

// Renders every signed-out screen in light and dark to PNG files under the build folder
// (signed-out-gallery/), to be looked at.
class SignedOutGallery : public test::GalleryFixture {
protected:
    SignedOutGallery() : GalleryFixture(QStringLiteral("signed-out-gallery")) {}
    // One fixed size keeps the pictures comparable between screens and themes. An empty `expected`
    // names no text to look for, so that shot is left to the eye.
    void shoot(QWidget& w, const QString& name, const QStringList& expected) {
        w.resize(900, 760);
        w.show();
        save(w, name, expected);
    }

    // Must stay above `service`: members are built in the order they are declared, and the service
    // takes a reference to this clock.
    test::ManualClock clock;
    test::FakeAuthService service{clock};
};

TEST_P(SignedOutGallery, RendersEveryRoute) {
    {
        SignInScreen screen(service, std::nullopt, std::nullopt, {});
        shoot(screen, QStringLiteral("sign-in"),
              {"Welcome back.", "Email", "Password", "Sign in", "Forgot password?",
               "Create an account"});
    }
    {
        SignInScreen screen(service, QStringLiteral("Your session ended. Sign in again."),
                            QStringLiteral("Password updated — sign in with your new one."), {});
        shoot(screen, QStringLiteral("sign-in-notes"),
              {"Your session ended. Sign in again.", "Password updated"});
    }
    {
        // Set before submit(), which makes the logIn call that takes this failure.
        service.failNext(QStringLiteral("logIn"),
                         test::FakeAuthService::api(403, "email_not_verified"));
        SignInScreen screen(service, std::nullopt, std::nullopt, {});
        screen.model().setEmail(QStringLiteral("new@varnu.dev"));
        screen.model().setPassword(QStringLiteral("password"));
        screen.model().submit();
        shoot(screen, QStringLiteral("sign-in-unverified"),
              {"Email not verified yet.", "Resend the verification link"});
    }
    {
        SignUpView view(service, clock, {});
        shoot(view, QStringLiteral("sign-up"),
              {"Invite code", "Email", "Password", "Confirm password"});
        // The answer has to be in place before the code is typed, since the lookup may start from
        // that.
        service.inviteAnswers = {{true, {}, QStringLiteral("invited@varnu.dev")}};
        view.model().setInviteCode(QStringLiteral("VARNU-WELCOME"));
        // Moves the manual clock on so that work timed on it since the code was typed falls due
        // without a real wait.
        clock.advance(350ms);
        // A first attempt with a password of five letters and no confirmation, so the shot shows
        // the form after a submit that should not go through. The same view is then filled in
        // properly.
        view.model().setPassword(QStringLiteral("short"));
        view.model().submit();
        shoot(view, QStringLiteral("sign-up-invited"), {"invited@varnu.dev"});
        view.model().setPassword(QStringLiteral("long enough password"));
        view.model().setConfirm(QStringLiteral("long enough password"));
        view.model().setAccepted(true);
        view.model().submit();
        shoot(view, QStringLiteral("sign-up-inbox"), {});
    }
    {
        PasswordResetView view(service, std::nullopt, {});
        shoot(view, QStringLiteral("reset-request"), {"Email"});
        view.model().setEmail(QStringLiteral("demo@varnu.dev"));
        view.model().requestLink();
        shoot(view, QStringLiteral("reset-sent"), {});
        view.model().openConfirm();
        // Nothing has been entered on the confirm step, so this shot shows it after a save with
        // empty fields.
        view.model().savePassword();
        shoot(view, QStringLiteral("reset-confirm"),
              {"Reset link", "New password", "Confirm new password"});
    }
}

INSTANTIATE_TEST_SUITE_P(Appearance, SignedOutGallery, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace varnu
