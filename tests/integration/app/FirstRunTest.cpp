/*
 * Drives the first-run path through real widgets: a user without a complete profile or an
 * organisation meets the profile gate, then the organisation gate, then the workspace list. The
 * fixture prepares that user on the development server, logs in through a separate client that
 * shares the secret store, and boots the model with a root view already showing. Tests then type
 * and click, wait for the route to change and compare the server's or the model's state. The last
 * test swaps the bare root view for a full main window.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/AppServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RootView.h"
#include "design/ui/SheetHost.h"
#include "design/ui/VarnuField.h"
#include "devserver/DemoState.h"
#include "features/auth/InvitationInbox.h"
#include "features/auth/ui/AuthCheckbox.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// A person new to the service, signed in with an incomplete profile and no organisation,
// goes through both first-run gates to the main window against the development control
// plane, driven through the widgets.
class FirstRunTest : public test::DevServerFixture {
protected:
    // The user is made incomplete before boot() runs, so the first route is the profile gate. The
    // API base has to point at the test server before the first client logs in.
    void SetUp() override {
        DevServerFixture::SetUp();
        m_savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        settings = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        auto& demo = dev::demo(*server);
        demo.user(dev::DemoState::kDemoUserId)->profileComplete = false;
        demo.user(dev::DemoState::kDemoUserId)->currentAccountId.reset();
        APIClient first(secrets, SystemClock::shared());
        test::runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        // Receives the same secret store the short-lived client logged in with, so the services
        // start with a session.
        services = std::make_unique<AppServices>(AppServices::System{*settings, clock, secrets});
        root = std::make_unique<RootView>(services->context(), RootScreens::defaults(*services));
        root->resize(1100, 760);
        root->show();
        test::runTask(services->model().boot());
        QCoreApplication::processEvents();
    }
    // The view goes before the services whose context it uses, and the API base is restored before
    // the server stops.
    void TearDown() override {
        root.reset();
        services.reset();
        Endpoints::setApiBaseForTesting(m_savedBase);
        DevServerFixture::TearDown();
    }
    // Searches below the current root by object name. A missing widget is recorded as a failure
    // with its name, and the null pointer is returned.
    template <typename T>
    T* find(const char* name) {
        auto* w = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void type(const char* field, const QString& text) {
        auto* f = find<VarnuField>(field);
        f->lineEdit()->setFocus();
        // Selecting everything first makes the typed text replace what the field already holds
        // instead of adding to it.
        f->lineEdit()->selectAll();
        QTest::keyClicks(f->lineEdit(), text);
    }
    // The route's new screen is up and the old one gone.
    bool waitFor(RootRoute route) {
        // Both gates have a button named "submit". Deferred deletions are carried out here so that
        // the next find() cannot return the one on the screen just left.
        const bool reached = test::spinUntil([&] { return root->route() == route; }, 10000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return reached;
    }

    QTemporaryDir dir;
    test::ManualClock clock;
    MemorySecretStore secrets;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<RootView> root;

private:
    QUrl m_savedBase;
};

TEST_F(FirstRunTest, ProfileThenOrganisationThenTheShell) {
    ASSERT_EQ(root->route(), RootRoute::WelcomeProfile);
    type("firstName", QStringLiteral("Demo"));
    // The spaces around the name are deliberate: the server must end up with "User", so they have
    // to be trimmed on the way. The organisation name below is tested the same way.
    type("lastName", QStringLiteral(" User "));
    find<AuthCheckbox>("acceptTerms")->box()->click();
    find<AuthCheckbox>("acceptPrivacy")->box()->click();
    find<QAbstractButton>("submit")->click();
    ASSERT_TRUE(waitFor(RootRoute::WelcomeAccount));
    EXPECT_EQ(dev::demo(*server).user(dev::DemoState::kDemoUserId)->lastName,
              QStringLiteral("User"));

    type("organisationName", QStringLiteral("  First Light "));
    auto* create = find<QAbstractButton>("submit");
    create->click();
    // The second click comes before the event loop has run again, while the first request is still
    // under way. The log must show a single POST, so the form has to ignore it.
    create->click();
    ASSERT_TRUE(waitFor(RootRoute::WorkspaceList));
    EXPECT_EQ(server->log().count("POST accounts"), 1);
    EXPECT_EQ(services->model().me()->currentAccount->name, QStringLiteral("First Light"));
}

TEST_F(FirstRunTest, EachGateSignsOut) {
    // SetUp has booted to the profile gate, so it is that screen's button which is clicked here.
    find<QAbstractButton>("signOut")->click();
    ASSERT_TRUE(waitFor(RootRoute::SignedOut));
    EXPECT_FALSE(services->api().isSignedIn());
}

TEST_F(FirstRunTest, TheOrganisationGateOpensTheInvitationSheetInsideTheWindow) {
    // Completing the profile on the server and reloading leads past the first gate. SetUp also
    // cleared the current account, so the organisation gate comes next.
    dev::demo(*server).user(dev::DemoState::kDemoUserId)->profileComplete = true;
    test::runTask(services->model().reload());
    ASSERT_TRUE(waitFor(RootRoute::WelcomeAccount));
    find<QAbstractButton>("openInvitation")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(services->invitations().isPresented());
    auto* sheet = root->window()->findChild<SheetHost*>();
    ASSERT_NE(sheet, nullptr);
    // The card must lie fully within the window at the fixture's size of 1100 by 760.
    EXPECT_TRUE(root->window()->rect().contains(sheet->card()->geometry()));
    auto* close = sheet->findChild<QAbstractButton*>(QStringLiteral("close"));
    ASSERT_NE(close, nullptr);
    close->click();
    // A widget removed with deleteLater() still exists until this event is delivered, and
    // findChild would still return it in the last check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(services->invitations().isPresented());
    EXPECT_EQ(root->window()->findChild<SheetHost*>(), nullptr);
}

// An invitation opened and accepted from the organisation gate by keyboard: each step's
// button takes the focus as the step replaces the last, and the sheet still saying "You're
// in" stays over the main window that follows (menu bar, central screen).
TEST_F(FirstRunTest, AnInvitationAcceptedAtTheGateStaysOverTheMainWindowThatFollows) {
    auto& demo = dev::demo(*server);
    demo.user(dev::DemoState::kDemoUserId)->profileComplete = true;
    const QString token = QString::fromLatin1(dev::DemoState::kDemoInvitationToken);
    // An organisation the demo user is not in yet.
    dev::DemoAccount other;
    other.id = QStringLiteral("acc_other");
    other.name = QStringLiteral("Other");
    other.createdAt = QDateTime::currentDateTimeUtc();
    demo.accounts.push_back(other);
    // The demo invitation is readdressed to the signed-in user and given the new organisation's
    // name, so that this user can accept it.
    demo.invitations[token].email = QString::fromLatin1(dev::DemoState::kDemoEmail);
    demo.invitations[token].accountName = other.name;
    // The main window brings its own root view on the same services, so the fixture's view is
    // removed first and only one follows the model.
    root.reset();
    MainWindow window(services->context(), RootScreens::defaults(*services));
    window.resize(1100, 700);
    window.show();
    // QApplication::focusWidget() reports a widget only in the active window, so the focus checks
    // below depend on this.
    QApplication::setActiveWindow(&window);
    RootView* view = window.rootView();
    test::runTask(services->model().reload());
    ASSERT_TRUE(test::spinUntil([&] { return view->route() == RootRoute::WelcomeAccount; }));
    view->findChild<QAbstractButton*>(QStringLiteral("openInvitation"))->click();
    QCoreApplication::processEvents();
    auto* sheet = window.findChild<SheetHost*>();
    ASSERT_NE(sheet, nullptr);
    auto* link = sheet->findChild<VarnuField*>(QStringLiteral("invitationLink"));
    ASSERT_NE(link, nullptr);
    QTest::keyClicks(link->lineEdit(),
                     QStringLiteral("https://app.varnu.dev/invitations/") + token);
    QTest::keyClick(link->lineEdit(), Qt::Key_Return);
    QAbstractButton* accept = nullptr;
    // The step appears only after the invitation has been looked up, so its button is searched for
    // again on each pass until it is visible. The pointer is captured by reference and stays set
    // for the checks that follow.
    ASSERT_TRUE(test::spinUntil([&] {
        accept = sheet->findChild<QAbstractButton*>(QStringLiteral("accept"));
        return accept && accept->isVisible();
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), accept);
    // Space goes straight to the button that should hold the focus, so accepting works without the
    // mouse.
    QTest::keyClick(accept, Qt::Key_Space);
    // Accepting changes the route behind the sheet. The sheet pointer is used again right after,
    // which relies on it surviving that change of screen.
    ASSERT_TRUE(test::spinUntil([&] { return view->route() == RootRoute::WorkspaceList; }));
    QAbstractButton* done = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
        done = sheet->findChild<QAbstractButton*>(QStringLiteral("done"));
        return done && done->isVisible();
    }));
    // Handling one event may post another, so several rounds are run before the focus is read.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), done);
    ASSERT_TRUE(sheet->isVisible());
    // Takes the top-left corner where the menu bar lies, a point 60 pixels down in the middle, and
    // the bottom-right corner; at 1100 by 700 these are (4,4), (550,60) and (1096,696). childAt()
    // gives the topmost child there, which must be the sheet or something inside it. With no child
    // it gives null, which fails the check and prints "nothing".
    for (const QPoint at : {QPoint(4, 4), QPoint(window.width() / 2, 60),
                            QPoint(window.width() - 4, window.height() - 4)}) {
        QWidget* top = window.childAt(at);
        EXPECT_TRUE(top == sheet || sheet->isAncestorOf(top))
            << "at " << at.x() << "," << at.y() << ": "
            << (top ? top->metaObject()->className() : "nothing") << " "
            << (top ? top->objectName().toStdString() : std::string());
    }
}

}  // namespace
}  // namespace varnu
