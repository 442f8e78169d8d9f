#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "features/auth/LoginRouter.h"
#include "features/auth/SignInModel.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/LoginView.h"
#include "features/auth/ui/PasswordResetView.h"
#include "features/auth/ui/SignInScreen.h"
#include "features/auth/ui/SignUpView.h"
#include "features/auth/ui/SsoInviteView.h"
#include "features/auth/ui/VarnuField.h"
#include "support/FakeAuthService.h"
#include "support/ManualClock.h"

using namespace std::chrono_literals;

namespace varnu {
namespace {

class LoginViewTest : public ::testing::Test {
protected:
    test::ManualClock clock;
    test::FakeAuthService service{clock};

    template <typename T>
    T* child(QWidget& root, const char* name) {
        auto* w = root.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Clicks a button of the current screen, then lets the old screen go.
    void click(LoginView& view, const char* name) {
        auto* b = child<QAbstractButton>(*view.screen(), name);
        ASSERT_NE(b, nullptr);
        QApplication::processEvents();  // lay the new screen out before clicking into it
        ASSERT_FALSE(b->size().isEmpty()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void type(QWidget& root, const char* field, const QString& text) {
        auto* f = child<VarnuField>(root, field);
        f->lineEdit()->setFocus();
        f->lineEdit()->selectAll();
        QTest::keyClicks(f->lineEdit(), text);
    }
};

TEST_F(LoginViewTest, EveryRouteIsReachedAndLeftByItsOwnControls) {
    LoginView view(service, clock, std::nullopt, AuthRoute::signIn());
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(qobject_cast<SignInScreen*>(view.screen()));
    click(view, "createAccount");
    ASSERT_TRUE(qobject_cast<SignUpView*>(view.screen()));
    click(view, "signIn");
    ASSERT_TRUE(qobject_cast<SignInScreen*>(view.screen()));
    click(view, "forgotPassword");
    ASSERT_TRUE(qobject_cast<PasswordResetView*>(view.screen()));
    click(view, "requestSignIn");
    ASSERT_TRUE(qobject_cast<SignInScreen*>(view.screen()));
    EXPECT_EQ(view.screen()->findChild<AuthNote*>(QStringLiteral("doneNote")), nullptr);
}

TEST_F(LoginViewTest, APreviewRouteOpensFirstAndItsWayBackLandsOnSignIn) {
    LoginView view(service, clock, std::nullopt,
                   *AuthPreview::routeFor(QStringLiteral("sso-invite-refused")));
    view.show();
    ASSERT_TRUE(qobject_cast<SsoInviteView*>(view.screen()));
    click(view, "backToSignIn");
    ASSERT_TRUE(qobject_cast<SignInScreen*>(view.screen()));
}

TEST_F(LoginViewTest, APasswordChangeLeavesTheDoneNoteOnSignInAcrossVisits) {
    LoginView view(service, clock, QStringLiteral("Your session ended."),
                   AuthRoute::passwordReset(QStringLiteral("tok_abcdefghijklmnopqrstuvwx")));
    view.show();
    type(*view.screen(), "newPassword", QStringLiteral("a new password"));
    type(*view.screen(), "confirmPassword", QStringLiteral("a new password"));
    click(view, "savePassword");
    ASSERT_TRUE(qobject_cast<SignInScreen*>(view.screen()));
    auto* note = child<AuthNote>(*view.screen(), "doneNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Password updated — sign in with your new one."));
    // The signed-out message shows again on each visit.
    EXPECT_EQ(child<AuthNote>(*view.screen(), "errorNote")->text(),
              QStringLiteral("Your session ended."));
    click(view, "createAccount");
    click(view, "signIn");
    EXPECT_NE(view.screen()->findChild<AuthNote*>(QStringLiteral("doneNote")), nullptr);
    EXPECT_NE(child<AuthNote>(*view.screen(), "errorNote"), nullptr);
}

TEST_F(LoginViewTest, ReturnMovesFromEmailToPasswordAndThenSignsInOnce) {
    service.delay = 1s;
    LoginView view(service, clock, std::nullopt, AuthRoute::signIn());
    view.show();
    QApplication::setActiveWindow(&view);
    auto* email = child<VarnuField>(*view.screen(), "email");
    auto* password = child<VarnuField>(*view.screen(), "password");
    type(*view.screen(), "email", QStringLiteral(" demo@varnu.dev "));
    QTest::keyClick(email->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(service.count(QStringLiteral("logIn")), 0);
    EXPECT_TRUE(password->lineEdit()->hasFocus());
    QTest::keyClicks(password->lineEdit(), QStringLiteral("pw"));
    QTest::keyClick(password->lineEdit(), Qt::Key_Return);
    QTest::keyClick(password->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(service.count(QStringLiteral("logIn")), 1);
    EXPECT_EQ(service.last(QStringLiteral("logIn"))->args.front(),
              QStringLiteral("demo@varnu.dev"));
    auto* submit = child<AuthInkButton>(*view.screen(), "submit");
    EXPECT_EQ(submit->text(), QStringLiteral("Signing in…"));
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_FALSE(email->isEditable());
    clock.advance(1s);
    EXPECT_EQ(submit->text(), QStringLiteral("Sign in"));
}

TEST_F(LoginViewTest, AnEmptyPasswordKeepsSignInDisabledAndReturnDoesNothing) {
    LoginView view(service, clock, std::nullopt, AuthRoute::signIn());
    view.show();
    type(*view.screen(), "email", QStringLiteral("demo@varnu.dev"));
    auto* submit = child<AuthInkButton>(*view.screen(), "submit");
    EXPECT_FALSE(submit->isEnabled());
    QTest::mouseClick(submit, Qt::LeftButton);
    QTest::keyClick(child<VarnuField>(*view.screen(), "password")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(service.count(QStringLiteral("logIn")), 0);
}

}  // namespace
}  // namespace varnu
