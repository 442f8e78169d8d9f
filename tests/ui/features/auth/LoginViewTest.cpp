/*
 * Walks the whole login view as a person would, typing into named fields and clicking named
 * buttons, against a fake service and a clock moved by hand. The view replaces its screen when the
 * route changes, so tests ask for view.screen() again after each click that navigates and check
 * its type to know where they are. A reply can be held back with service.delay until
 * clock.advance() releases it, which lets a test look at the screen while a request is under way.
 * What the service recorded shows whether a request was sent and with which arguments.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "design/ui/VarnuField.h"
#include "features/auth/LoginRouter.h"
#include "features/auth/SignInModel.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/LoginView.h"
#include "features/auth/ui/PasswordResetView.h"
#include "features/auth/ui/SignInScreen.h"
#include "features/auth/ui/SignUpView.h"
#include "features/auth/ui/SsoInviteView.h"
#include "support/FakeAuthService.h"
#include "support/ManualClock.h"

using std::chrono_literals::operator""s;

namespace varnu {
namespace {

// The clock is declared before the service because the service is built from it, and members are
// initialised in the order of declaration.
class LoginViewTest : public ::testing::Test {
protected:
    test::ManualClock clock;
    test::FakeAuthService service{clock};

    // Finds a widget by type and object name. A miss is recorded as a failure and returns null
    // without ending the test, because a fatal assertion cannot be used in a function that returns
    // a value; callers that cannot go on assert for themselves.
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
        // A button without a size has no inside to click, and the click would be lost without a
        // word.
        ASSERT_FALSE(b->size().isEmpty()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        // processEvents() does not carry out a deleteLater() made from the test body, so the
        // replaced screen is removed here. Pointers into it are dead after this, which is why they
        // are not kept across a click that changes the route.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Replaces what the field holds: the old text is selected and the first key overwrites it. An
    // empty text types nothing and so leaves the old one in place.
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
    // The note belongs to a finished password change. Opening the reset screen and coming back
    // must not produce it.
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
    // Starts on the reset route with a token and a signed-out message at once; both notes later
    // have to stand side by side on the sign-in screen.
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
    // Leaving and returning builds another sign-in screen, so the done note has to be remembered
    // outside the screen itself.
    click(view, "createAccount");
    click(view, "signIn");
    EXPECT_NE(view.screen()->findChild<AuthNote*>(QStringLiteral("doneNote")), nullptr);
    EXPECT_NE(child<AuthNote>(*view.screen(), "errorNote"), nullptr);
}

TEST_F(LoginViewTest, ReturnMovesFromEmailToPasswordAndThenSignsInOnce) {
    // Keeps the first request open until the clock moves, so that the second Return arrives while
    // the form is busy.
    service.delay = 1s;
    LoginView view(service, clock, std::nullopt, AuthRoute::signIn());
    view.show();
    QApplication::setActiveWindow(&view);
    auto* email = child<VarnuField>(*view.screen(), "email");
    auto* password = child<VarnuField>(*view.screen(), "password");
    // The blanks around the address are deliberate: the service must receive it trimmed.
    type(*view.screen(), "email", QStringLiteral(" demo@varnu.dev "));
    QTest::keyClick(email->lineEdit(), Qt::Key_Return);
    // Return in the email field only moves on; nothing may be sent with the password still empty.
    EXPECT_EQ(service.count(QStringLiteral("logIn")), 0);
    EXPECT_TRUE(password->lineEdit()->hasFocus());
    QTest::keyClicks(password->lineEdit(), QStringLiteral("pw"));
    QTest::keyClick(password->lineEdit(), Qt::Key_Return);
    QTest::keyClick(password->lineEdit(), Qt::Key_Return);
    // Two Returns, one request.
    EXPECT_EQ(service.count(QStringLiteral("logIn")), 1);
    EXPECT_EQ(service.last(QStringLiteral("logIn"))->args.front(),
              QStringLiteral("demo@varnu.dev"));
    auto* submit = child<AuthInkButton>(*view.screen(), "submit");
    EXPECT_EQ(submit->text(), QStringLiteral("Signing in…"));
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_FALSE(email->isEditable());
    // The held reply arrives and ends the busy state, so the button gets its usual text back.
    clock.advance(1s);
    EXPECT_EQ(submit->text(), QStringLiteral("Sign in"));
}

TEST_F(LoginViewTest, AnEmptyPasswordKeepsSignInDisabledAndReturnDoesNothing) {
    LoginView view(service, clock, std::nullopt, AuthRoute::signIn());
    view.show();
    type(*view.screen(), "email", QStringLiteral("demo@varnu.dev"));
    auto* submit = child<AuthInkButton>(*view.screen(), "submit");
    EXPECT_FALSE(submit->isEnabled());
    // Both ways of submitting are tried, the disabled button and Return in the empty password
    // field, and neither may send a request.
    QTest::mouseClick(submit, Qt::LeftButton);
    QTest::keyClick(child<VarnuField>(*view.screen(), "password")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(service.count(QStringLiteral("logIn")), 0);
}

TEST_F(LoginViewTest, AFailedSignInHandsFocusBackToThePasswordSelectedAndMovesNoField) {
    // The delay gives the form a real busy spell between Return and the refusal, so the focus has
    // to be handed back and not merely left where it was.
    service.delay = 1s;
    service.failNext(QStringLiteral("logIn"), test::FakeAuthService::api(401));
    LoginView view(service, clock, std::nullopt, AuthRoute::signIn());
    view.resize(900, 700);
    view.show();
    QApplication::setActiveWindow(&view);
    for (int i = 0; i < 3; ++i)  // the form as it rests when the person reaches for it
        QApplication::processEvents();
    auto* email = child<VarnuField>(*view.screen(), "email");
    auto* password = child<VarnuField>(*view.screen(), "password");
    // Positions are taken relative to the whole view, so a shift of any container in between would
    // show up as well.
    const QPoint emailAt = email->mapTo(&view, QPoint());
    const QPoint passwordAt = password->mapTo(&view, QPoint());

    type(*view.screen(), "email", QStringLiteral("demo@varnu.dev"));
    type(*view.screen(), "password", QStringLiteral("wrong"));
    QTest::keyClick(password->lineEdit(), Qt::Key_Return);
    // Only now does the 401 reach the screen; the events after it let the note be laid out before
    // positions are compared.
    clock.advance(1s);
    QApplication::processEvents();

    auto* error = child<AuthNote>(*view.screen(), "errorNote");
    ASSERT_TRUE(error->isVisible());
    // The focus is back in the password with its text selected: the next key retypes it
    // and no link (whose Space would leave the screen) holds the focus.
    EXPECT_TRUE(password->lineEdit()->hasFocus());
    EXPECT_EQ(password->lineEdit()->selectedText(), QStringLiteral("wrong"));
    // The note appeared without moving the fields under the pointer.
    EXPECT_EQ(email->mapTo(&view, QPoint()), emailAt);
    EXPECT_EQ(password->mapTo(&view, QPoint()), passwordAt);
}

TEST_F(LoginViewTest, TextSetThroughTheAccessibilityInterfaceCountsAsTyped) {
    LoginView view(service, clock, std::nullopt, AuthRoute::signIn());
    view.resize(900, 700);
    view.show();
    QApplication::processEvents();
    auto* email = child<VarnuField>(*view.screen(), "email");
    auto* password = child<VarnuField>(*view.screen(), "password");
    auto* submit = child<AuthInkButton>(*view.screen(), "submit");

    // Each text input carries its own name, where a screen reader lands.
    QAccessibleInterface* emailInput = QAccessible::queryAccessibleInterface(email->lineEdit());
    QAccessibleInterface* passwordInput =
        QAccessible::queryAccessibleInterface(password->lineEdit());
    // Both interfaces are dereferenced from here on.
    ASSERT_TRUE(emailInput && passwordInput);
    EXPECT_EQ(emailInput->text(QAccessible::Name), QStringLiteral("Email"));
    EXPECT_EQ(passwordInput->text(QAccessible::Name), QStringLiteral("Password"));

    // This path sets the text without key events, as assistive tools do, so a form that listened
    // only for typed keys would keep its button disabled.
    emailInput->setText(QAccessible::Value, QStringLiteral("demo@varnu.dev"));
    passwordInput->setText(QAccessible::Value, QStringLiteral("secret"));
    EXPECT_TRUE(submit->isEnabled());
    // A later change of the screen's state does not blank what was set.
    type(*view.screen(), "password", QStringLiteral("secret2"));
    // Typing the password makes the screen update itself from its state; the email survives only
    // if the text set above had reached that state.
    EXPECT_EQ(email->text(), QStringLiteral("demo@varnu.dev"));
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_EQ(service.count(QStringLiteral("logIn")), 1);
    EXPECT_EQ(service.last(QStringLiteral("logIn"))->args.front(),
              QStringLiteral("demo@varnu.dev"));
}

}  // namespace
}  // namespace varnu
