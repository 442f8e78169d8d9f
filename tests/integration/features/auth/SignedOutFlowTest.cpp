/*
 * Drives the sign-in, sign-up and password-reset screens by keyboard and mouse against a
 * development server in the same process. Input goes through the widgets to their model, on to the
 * auth service and over HTTP to the server. The tests then check both ends: the sentence or stage
 * on the screen, and the accounts, mails and request log on the server. Replies arrive through the
 * event loop, so each submission is followed by a wait, while delays inside the models run on a
 * manual clock that a test has to advance.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <memory>

#include "design/ui/VarnuField.h"
#include "devserver/DemoState.h"
#include "devserver/SignInArea.h"
#include "features/auth/LiveAuthService.h"
#include "features/auth/LoginRouter.h"
#include "features/auth/PasswordResetModel.h"
#include "features/auth/SignInModel.h"
#include "features/auth/SignUpModel.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/LoginView.h"
#include "features/auth/ui/PasswordResetView.h"
#include "features/auth/ui/SignInScreen.h"
#include "features/auth/ui/SignUpView.h"
#include "platform/SecretStore.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/GuestAPI.h"

using std::chrono_literals::operator""ms;

namespace varnu {
namespace {

// The signed-out window against the development control plane, driven through its widgets.
class SignedOutFlowTest : public test::DevServerFixture {
protected:
    // The base address is switched before the client is created, and the observer is attached
    // before a test can sign in, so states holds every change from the first one on.
    void SetUp() override {
        DevServerFixture::SetUp();
        m_savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        api = std::make_unique<APIClient>(secrets, clock);
        api->observeState([this](APIClient::SessionState s) { states.push_back(s); });
        // The reload is replaced by a counter, which lets a test see that a sign-in went through
        // without an app to reload.
        service = std::make_unique<LiveAuthService>(
            AuthCalls::live(*api), guest, [this]() -> QCoro::Task<> { return countReload(this); });
    }
    void TearDown() override {
        // The view uses the service and the service uses the client, so they are released in that
        // order, before the server stops.
        view.reset();
        service.reset();
        api.reset();
        Endpoints::setApiBaseForTesting(m_savedBase);
        DevServerFixture::TearDown();
    }
    // A static coroutine that takes the fixture as a parameter: parameters are kept in the
    // coroutine's own frame, so the task does not depend on the lambda that started it.
    static QCoro::Task<> countReload(SignedOutFlowTest* self) {
        ++self->reloads;
        co_return;
    }

    // Replaces the current window, so screens, widgets and model references taken from the earlier
    // one must not be used afterwards.
    void open(AuthRoute route) {
        view = std::make_unique<LoginView>(*service, clock, std::nullopt, route);
        // The window gets a real size and is shown, because the mouse clicks need widgets that
        // have been laid out.
        view->resize(900, 760);
        view->show();
        QApplication::processEvents();
    }
    template <typename T>
    T* child(const char* name) {
        // Searched in the current screen on every call, as the window changes screens during a
        // flow.
        auto* w = view->screen()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void type(const char* field, const QString& text) {
        auto* f = child<VarnuField>(field);
        f->lineEdit()->setFocus();
        // Typing replaces the selection, so a field that already has text ends up with the new
        // text alone. Without this a second case would be appended to the first.
        f->lineEdit()->selectAll();
        QTest::keyClicks(f->lineEdit(), text);
    }
    void click(const char* name) {
        // Lets pending layout and enabling finish first; the size check below then catches a
        // button that has no area to click.
        QApplication::processEvents();
        auto* b = child<QAbstractButton>(name);
        ASSERT_FALSE(b->size().isEmpty()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The cast is unchecked, so this may be called only while the sign-in screen is the one
    // showing.
    SignInModel& signIn() { return static_cast<SignInScreen*>(view->screen())->model(); }
    // A hidden note counts as no error, even if it still holds the text of an earlier one.
    QString errorText() {
        auto* note = child<AuthNote>("errorNote");
        return note && note->isVisible() ? note->text() : QString();
    }

    MemorySecretStore secrets;
    test::ManualClock clock;
    GuestAPI guest;
    std::unique_ptr<APIClient> api;
    std::unique_ptr<LiveAuthService> service;
    std::unique_ptr<LoginView> view;
    std::vector<APIClient::SessionState> states;
    int reloads = 0;
    QUrl m_savedBase;
};

TEST_F(SignedOutFlowTest, TheDemoAccountSignsInAndTheAppReloads) {
    open(AuthRoute::signIn());
    // The two leading spaces must not keep the account from being found; the sign-in below
    // succeeds with them.
    type("email", QStringLiteral("  ") + QString::fromLatin1(dev::DemoState::kDemoEmail));
    type("password", QString::fromLatin1(dev::DemoState::kDemoPassword));
    // Submits from the keyboard; the other tests use the button.
    QTest::keyClick(child<VarnuField>("password")->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return reloads == 1; }));
    EXPECT_EQ(states, std::vector{APIClient::SessionState::signedIn});
    // The reload is counted while the sign-in is still finishing, so the model is given time to
    // settle before its password is read.
    EXPECT_TRUE(test::spinUntil([&] { return !signIn().busy(); }));
    // Only this call carries the client header, and the password left no trace in the model.
    EXPECT_TRUE(signIn().password().isEmpty());
}

TEST_F(SignedOutFlowTest, RefusedSignInsShowTheirSentences) {
    open(AuthRoute::signIn());
    struct Case {
        QString email, password, expected;
    };
    const Case cases[] = {
        {QString::fromLatin1(dev::DemoState::kDemoEmail), QStringLiteral("wrong password"),
         QStringLiteral("Wrong email or password.")},
    };
    for (const auto& c : cases) {
        type("email", c.email);
        type("password", c.password);
        click("submit");
        ASSERT_TRUE(test::spinUntil([&] { return !signIn().busy(); }));
        EXPECT_EQ(errorText(), c.expected);
    }
    // The fields still hold the last case's entries, so a click is enough. The scripted answer
    // takes the place of the server's own verdict on them.
    server->failNext("POST", "auth/login", 429, "rate_limited");
    click("submit");
    ASSERT_TRUE(test::spinUntil([&] { return !signIn().busy(); }));
    EXPECT_EQ(errorText(), QStringLiteral("Too many attempts — try again in 60s."));

    // The locked demo user.
    const auto& users = dev::demo(*server).users;
    // Found by its flag and not by address, so the test follows the demo data; the check after it
    // stops the test if there is no such user.
    const auto locked = std::find_if(users.begin(), users.end(), [](auto& u) { return u.locked; });
    ASSERT_NE(locked, users.end());
    type("email", locked->email);
    type("password", locked->password);
    click("submit");
    ASSERT_TRUE(test::spinUntil([&] { return !signIn().busy(); }));
    EXPECT_EQ(errorText(),
              QStringLiteral("This account is locked. Try again later, or contact support."));
    // Covers the whole test: none of the three refusals led to a reload.
    EXPECT_EQ(reloads, 0);
}

TEST_F(SignedOutFlowTest, AnUnverifiedAddressCanAskForTheLinkAgain) {
    const auto& users = dev::demo(*server).users;
    const auto fresh =
        std::find_if(users.begin(), users.end(), [](auto& u) { return !u.emailVerified; });
    ASSERT_NE(fresh, users.end());
    open(AuthRoute::signIn());
    type("email", fresh->email);
    type("password", fresh->password);
    click("submit");
    ASSERT_TRUE(test::spinUntil([&] { return signIn().unverified() && !signIn().busy(); }));
    // An unverified address is not shown as an error; it has its own state with a button to send
    // the link again.
    EXPECT_TRUE(errorText().isEmpty());
    click("resend");
    ASSERT_TRUE(test::spinUntil([&] { return signIn().showsResent(); }));
    EXPECT_TRUE(child<QWidget>("resentText")->isVisible());
    const auto& sent = dev::demo(*server).sentEmails;
    // The server notes each mail as kind and address, so this shows both that a verification mail
    // was sent and to whom.
    EXPECT_NE(std::find(sent.begin(), sent.end(), QStringLiteral("verification:") + fresh->email),
              sent.end());
}

TEST_F(SignedOutFlowTest, SignUpWithAnInviteThatNamesTheAddress) {
    open(AuthRoute::signUp());
    auto& model = static_cast<SignUpView*>(view->screen())->model();
    type("inviteCode", QStringLiteral("VARNU-WELCOME"));
    // The state changes as soon as the code is typed, while the request itself waits for a pause
    // of 350 ms.
    EXPECT_EQ(model.invite(), SignUpModel::InviteState::checking());
    clock.advance(349ms);
    // After 349 ms nothing has been asked; the one millisecond that follows completes the pause
    // and sends the request.
    EXPECT_FALSE(server->log().contains(QStringLiteral("GET beta-invites/VARNU-WELCOME")));
    clock.advance(1ms);
    ASSERT_TRUE(
        test::spinUntil([&] { return model.invite() == SignUpModel::InviteState::valid(); }));
    // The code was typed as 13 separate keys but looked up once, so each key restarted the wait.
    EXPECT_EQ(server->log().count(QStringLiteral("GET beta-invites/VARNU-WELCOME")), 1);
    // The invite supplies the address and locks the field, which is why this test does not type
    // one.
    EXPECT_EQ(child<VarnuField>("email")->text(), QStringLiteral("invited@varnu.dev"));
    EXPECT_TRUE(child<VarnuField>("email")->isLocked());

    type("password", QStringLiteral("a long password"));
    type("confirmPassword", QStringLiteral("a long password"));
    QTest::mouseClick(child<QAbstractButton>("acceptBox"), Qt::LeftButton);
    click("submit");
    ASSERT_TRUE(test::spinUntil([&] { return model.done(); }));
    auto* inbox = view->screen()->findChild<QWidget*>(QStringLiteral("checkYourInbox"));
    ASSERT_NE(inbox, nullptr);
    EXPECT_TRUE(inbox->isVisible());
    // The account exists on the server under the invite's address, not just in the screen's state.
    EXPECT_NE(dev::demo(*server).userByEmail(QStringLiteral("invited@varnu.dev")), nullptr);
}

// No e-mail leaves the development control plane: the verification link goes to its console,
// and opening it lets the new account sign in.
TEST_F(SignedOutFlowTest, ASignUpIsFinishedThroughThePrintedVerificationLink) {
    QStringList console;
    server->area<dev::SignInArea>().console = [&](const QString& line) { console << line; };
    open(AuthRoute::signUp());
    auto& model = static_cast<SignUpView*>(view->screen())->model();
    type("inviteCode", QStringLiteral("VARNU-OPEN"));
    // Passes the whole pause in one step, as the lookup is not sent before that.
    clock.advance(350ms);
    ASSERT_TRUE(
        test::spinUntil([&] { return model.invite() == SignUpModel::InviteState::valid(); }));
    // This invite leaves the address open, so it is typed after the code has been accepted.
    type("email", QStringLiteral("newcomer.dev@varnu.dev"));
    type("password", QStringLiteral("a long password"));
    type("confirmPassword", QStringLiteral("a long password"));
    QTest::mouseClick(child<QAbstractButton>("acceptBox"), Qt::LeftButton);
    click("submit");
    ASSERT_TRUE(test::spinUntil([&] { return model.done(); }));
    // One line for one sign-up. It has to name the address and end with the very link that the
    // server recorded.
    ASSERT_EQ(console.size(), 1);
    const auto& links = server->area<dev::SignInArea>().mailedLinks;
    ASSERT_FALSE(links.empty());
    EXPECT_TRUE(console[0].contains(QStringLiteral("newcomer.dev@varnu.dev")));
    EXPECT_TRUE(console[0].endsWith(links.back())) << console[0].toStdString();

    // Before the link is opened the account cannot sign in.
    open(AuthRoute::signIn());
    type("email", QStringLiteral("newcomer.dev@varnu.dev"));
    type("password", QStringLiteral("a long password"));
    click("submit");
    // Waiting for busy to end matters here, since the same form is submitted again further down.
    ASSERT_TRUE(test::spinUntil([&] { return signIn().unverified() && !signIn().busy(); }));
    EXPECT_EQ(reloads, 0);

    QNetworkAccessManager browser;
    // Opens the link with a separate network manager, as a browser would, outside the app's client
    // and its session.
    auto get = [&](const QString& url) {
        std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(test::spinUntil([&] { return reply->isFinished(); }));
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    EXPECT_EQ(get(links.back()), 200);
    EXPECT_EQ(get(links.back()), 404);  // once only
    // The form still holds the address and password from the refused attempt, so nothing is typed
    // again.
    click("submit");
    ASSERT_TRUE(test::spinUntil([&] { return reloads == 1; }));
    // A single state change: the attempt before the verification did not alter the session.
    EXPECT_EQ(states, std::vector{APIClient::SessionState::signedIn});
}

TEST_F(SignedOutFlowTest, ARefusedInviteCodeNamesWhy) {
    open(AuthRoute::signUp());
    auto& model = static_cast<SignUpView*>(view->screen())->model();
    type("inviteCode", QStringLiteral("VARNU-REVOKED"));
    clock.advance(350ms);
    // Waits for any verdict and not for the expected one, so a wrong verdict fails the comparison
    // below with its value instead of timing out.
    ASSERT_TRUE(test::spinUntil(
        [&] { return model.invite().kind != SignUpModel::InviteState::Kind::checking; }));
    EXPECT_EQ(model.invite(),
              SignUpModel::InviteState::invalid(QStringLiteral("That invite was revoked.")));
}

TEST_F(SignedOutFlowTest, AResetLinkChangesThePasswordOnceAndThenExpires) {
    QStringList console;
    server->area<dev::SignInArea>().console = [&](const QString& line) { console << line; };
    open(AuthRoute::passwordReset());
    type("email", QString::fromLatin1(dev::DemoState::kDemoEmail));
    click("sendLink");
    // Belongs to the reset screen and is not used again once the window has moved on to the
    // sign-in screen.
    auto& reset = static_cast<PasswordResetView*>(view->screen())->model();
    ASSERT_TRUE(test::spinUntil([&] { return reset.stage() == PasswordResetModel::Stage::sent; }));
    // The link the e-mail would carry is on the development console.
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console[0].contains(QStringLiteral("reset-password?token=reset-")))
        << console[0].toStdString();
    click("pasteLink");
    const QString token = QString::fromLatin1(dev::SignInArea::kDemoResetToken);
    // The whole link is pasted, as from a mail; the screen has to pick the token out of it.
    type("link", QStringLiteral("https://app.varnu.dev/reset-password?token=") + token);
    type("newPassword", QStringLiteral("brand new password"));
    type("confirmPassword", QStringLiteral("brand new password"));
    click("savePassword");
    // A successful reset brings the window back to the sign-in screen by itself, where the note
    // checked below confirms it.
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<SignInScreen*>(view->screen()); }));
    EXPECT_EQ(
        dev::demo(*server).userByEmail(QString::fromLatin1(dev::DemoState::kDemoEmail))->password,
        QStringLiteral("brand new password"));
    auto* done = child<AuthNote>("doneNote");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), QStringLiteral("Password updated — sign in with your new one."));

    // A token past its hour no longer works.
    dev::demo(*server).passwordResetTokens[QStringLiteral("reset-old-0123456789abcdefghij")] =
        QString::fromLatin1(dev::DemoState::kDemoEmail);
    // The token was put straight into the server's table and is now aged there, so the case needs
    // no second mail and no waiting.
    dev::SignInArea::expireResetToken(*server, QStringLiteral("reset-old-0123456789abcdefghij"));
    // A route that already carries the token opens on the new-password step, so there is no link
    // to paste.
    open(AuthRoute::passwordReset(QStringLiteral("reset-old-0123456789abcdefghij")));
    type("newPassword", QStringLiteral("another new password"));
    type("confirmPassword", QStringLiteral("another new password"));
    click("savePassword");
    auto& expired = static_cast<PasswordResetView*>(view->screen())->model();
    ASSERT_TRUE(test::spinUntil([&] { return expired.error().has_value(); }));
    EXPECT_EQ(expired.error(),
              QStringLiteral("This reset link is no longer valid. Request a new one."));
    // The stage stays where it was, with the sentence shown beside the form, so the person does
    // not lose their place.
    EXPECT_EQ(expired.stage(), PasswordResetModel::Stage::confirm);
}

// The address is checked by the control plane, not the screen: its refusal shows as the
// screen's sentence and the stage stays.
TEST_F(SignedOutFlowTest, AMalformedAddressForAResetIsRefusedByTheControlPlane) {
    open(AuthRoute::passwordReset());
    auto& reset = static_cast<PasswordResetView*>(view->screen())->model();
    // Each address breaks one thing: no @ at all, nothing before or after it, a domain without a
    // dot, a doubled @, a space, or a dot at the end.
    const QString cases[] = {QStringLiteral("not an address"),  QStringLiteral("demo"),
                             QStringLiteral("@varnu.dev"),      QStringLiteral("demo@"),
                             QStringLiteral("demo@varnu"),      QStringLiteral("demo@@varnu.dev"),
                             QStringLiteral("de mo@varnu.dev"), QStringLiteral("demo@varnu.dev.")};
    for (const QString& address : cases) {
        type("email", address);
        click("sendLink");
        // The request has to finish before the next address is typed, so that the error read below
        // belongs to this one.
        ASSERT_TRUE(test::spinUntil([&] { return !reset.busy(); }));
        EXPECT_EQ(reset.stage(), PasswordResetModel::Stage::request) << address.toStdString();
        EXPECT_EQ(reset.error(), QStringLiteral("That doesn't look like an email address."))
            << address.toStdString();
    }
    // Eight addresses and eight requests: the screen held none of them back, so each refusal came
    // from the server.
    EXPECT_EQ(server->log().count(QStringLiteral("POST auth/password-reset/request")),
              qsizetype(std::size(cases)));
    EXPECT_TRUE(dev::demo(*server).sentEmails.empty());
}

}  // namespace
}  // namespace varnu
