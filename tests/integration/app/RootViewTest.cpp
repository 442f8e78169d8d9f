#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/AppServices.h"
#include "app/RootRouting.h"
#include "app/ui/ConnectionTroubleView.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RootView.h"
#include "app/ui/TitleStrip.h"
#include "app/ui/WindowBand.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/SheetHost.h"
#include "design/ui/VarnuField.h"
#include "devserver/DemoState.h"
#include "features/auth/LiveAuthService.h"
#include "features/hosts/HostsModel.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "support/SwitchableProxy.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/GuestAPI.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;

// The root view of a real app model against the development control plane; the retry
// loop runs on a manual clock.
class RootViewTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        proxy = std::make_unique<test::SwitchableProxy>(server->port());
        Endpoints::setApiBaseForTesting(proxy->baseUrl());
        settings = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
    }
    void TearDown() override {
        root.reset();
        services.reset();
        proxy.reset();
        DevServerFixture::TearDown();
    }

    void makeServices() {
        services = std::make_unique<AppServices>(AppServices::System{*settings, clock, secrets});
        model = &services->model();
        context = &services->context();
    }
    void makeModel(bool signedIn) {
        if (signedIn) {
            APIClient first(secrets, SystemClock::shared());
            test::runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        }
        makeServices();
        root = std::make_unique<RootView>(*context, RootScreens::defaults(*services));
        root->resize(1100, 700);
        root->show();
    }
    // Runs a model operation to its end, then lets the root view catch up (it follows the
    // model once per turn of the event loop).
    void run(QCoro::Task<> task) {
        test::runTask(std::move(task));
        QCoreApplication::processEvents();
    }
    void boot() { run(model->boot()); }
    int meRequests() const { return int(server->log().count("GET me")); }
    std::vector<WindowBand*> bands() const {
        auto list = root->findChildren<WindowBand*>();
        return {list.begin(), list.end()};
    }

    QTemporaryDir dir;
    test::ManualClock clock;
    MemorySecretStore secrets;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<test::SwitchableProxy> proxy;
    std::unique_ptr<AppServices> services;
    AppModel* model = nullptr;
    AppContext* context = nullptr;
    std::unique_ptr<RootView> root;
};

TEST_F(RootViewTest, SplashWhileLaunchingThenSignInWithoutASession) {
    makeModel(false);
    EXPECT_EQ(root->route(), RootRoute::Launching);
    EXPECT_EQ(root->screen()->objectName(), "launchSplash");
    boot();
    EXPECT_EQ(root->route(), RootRoute::SignedOut);
    EXPECT_FALSE(root->isAutoRetrying());
}

TEST_F(RootViewTest, UnreachableAtStartShowsReconnectingAndRetriesEveryThreeSeconds) {
    makeModel(true);
    proxy->setReachable(false);
    boot();
    ASSERT_EQ(root->route(), RootRoute::ConnectionTrouble);
    auto* trouble = qobject_cast<ConnectionTroubleView*>(root->screen());
    ASSERT_NE(trouble, nullptr);
    EXPECT_EQ(trouble->findChild<QLabel*>("troubleHeadline")->text(), "Reconnecting…");
    auto* error = trouble->findChild<QLabel*>("troubleError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().contains("transport")) << error->text().toStdString();
    EXPECT_TRUE(root->isAutoRetrying());

    const int before = meRequests();
    clock.advance(2999ms);
    test::runEventsFor(50);
    EXPECT_EQ(meRequests(), before);

    // The control plane is back: the next retry loads the user and the shell replaces
    // the trouble screen; the loop stops.
    proxy->setReachable(true);
    clock.advance(1ms);
    ASSERT_TRUE(test::spinUntil([&] { return root->route() == RootRoute::WorkspaceList; }));
    EXPECT_EQ(meRequests(), before + 1);
    EXPECT_FALSE(root->isAutoRetrying());
    EXPECT_NE(root->findChild<WorkspaceListView*>(), nullptr);
    EXPECT_TRUE(bands().empty());
}

// Signing in loads the host list once: the hosts store's first round takes the list the app
// state is loading anyway, and asks for the person's invitations only once it is in. (It
// asked for the hosts itself as the shell came up, and for the invitations as that answer
// came, while the app state's own request for the same list was still out.)
TEST_F(RootViewTest, SigningInFetchesTheHostsOnceThenTheInvitations) {
    makeModel(true);
    boot();
    ASSERT_EQ(root->route(), RootRoute::WorkspaceList);
    const QString invitations = "GET agent/invitations/mine";
    ASSERT_TRUE(test::spinUntil([&] { return server->log().contains(invitations); }));
    test::runEventsFor(200);  // a second fetch would have come by now
    const QStringList log = server->log();
    EXPECT_EQ(log.count("GET agent/hosts"), 1) << log.join(", ").toStdString();
    EXPECT_LT(log.indexOf("GET agent/hosts"), log.indexOf(invitations));
    EXPECT_EQ(log.count(invitations), 1);
    HostsModel& hosts = root->findChild<WorkspaceListView*>()->hosts();
    EXPECT_TRUE(hosts.hasLoaded());
    EXPECT_FALSE(hosts.loadFailure().has_value());
    EXPECT_TRUE(hosts.lastLoadedAt().has_value());
    EXPECT_EQ(hosts.hosts(), model->hosts());
    EXPECT_FALSE(hosts.hosts().isEmpty());
    EXPECT_EQ(hosts.latestAgentBuild(), std::optional<qint64>(121));  // the server names it

    // The poll goes on as before: the next round asks the control plane.
    clock.advance(HostsModel::kPollPause);
    EXPECT_TRUE(test::spinUntil([&] { return server->log().count("GET agent/hosts") == 2; }));
}

TEST_F(RootViewTest, AnAnswerWithoutTheUserSaysSoAndKeepsRetrying) {
    makeModel(true);
    server->failNext("GET", "me", 502, "bad_gateway");
    boot();
    ASSERT_EQ(root->route(), RootRoute::ConnectionTrouble);
    EXPECT_EQ(model->phase(), AppPhase::ready());
    EXPECT_EQ(root->screen()->findChild<QLabel*>("troubleHeadline")->text(),
              "Can't load your account");
    EXPECT_TRUE(root->isAutoRetrying());
    clock.advance(3000ms);
    EXPECT_TRUE(test::spinUntil([&] { return root->route() == RootRoute::WorkspaceList; }));
}

TEST_F(RootViewTest, ReconnectingOverTheShellShowsTheCantReachBandUntilALoadSucceeds) {
    makeModel(true);
    boot();
    ASSERT_EQ(root->route(), RootRoute::WorkspaceList);
    proxy->setReachable(false);
    run(model->refreshWorkspaces());
    ASSERT_EQ(model->phase(), AppPhase::reconnecting());
    EXPECT_EQ(root->route(), RootRoute::WorkspaceList);
    ASSERT_EQ(bands().size(), 1u);
    EXPECT_EQ(bands()[0]->objectName(), "bandCantReach");
    // The band words the outage for a person; the transport's own text never shows.
    EXPECT_EQ(bands()[0]->spec().text, cantReachText(*model->loadError()));
    EXPECT_FALSE(bands()[0]->spec().text.contains("transport"));
    EXPECT_TRUE(root->isAutoRetrying());

    // "Retry now" is busy for one reload while the loop goes on.
    auto* retry = root->findChild<BillingButton*>("bandRetry");
    ASSERT_NE(retry, nullptr);
    server->delayNext("GET", "me", 200);
    proxy->setReachable(true);
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retry->shownTitle(), "Retrying…");
    EXPECT_FALSE(retry->isLive());
    ASSERT_TRUE(test::spinUntil([&] { return !root->isRetrying(); }));
    EXPECT_EQ(model->phase(), AppPhase::ready());
    // The root follows the model one turn later (it takes a step's outcome once).
    EXPECT_TRUE(test::spinUntil([&] { return bands().empty(); }));
    EXPECT_FALSE(root->isAutoRetrying());
}

// An outage of the control plane, by how it fails, as a person meets it: at launch (the user
// not loaded yet) and over the shell (the lists not refreshed). The screen's headline and the
// band's message say it in words; the error itself is only ever the detail under them.
TEST_F(RootViewTest, EveryKindOfOutageIsWordedForAPerson) {
    using Fail = std::function<void(const QString& path)>;
    const Fail closedPort = [&](const QString&) { proxy->setReachable(false); };
    const auto answer = [&](int status, const QByteArray& body, const QByteArray& type) {
        return [=, this](const QString& path) {
            dev::Response response = dev::Response::text(body, status);
            response.contentType = type;
            dev::Script script;
            script.respond = response;
            server->scriptNext("GET", path, script);
        };
    };
    const QString noAnswerLine =
        "No answer from the service. Check that this computer is online; if it is, Varnu "
        "status says whether the service is down.";
    const QString noAnswerBand =
        "No answer from the service. Retrying automatically; your session and your work are "
        "safe.";
    const QString errorBand = "The service answered with an error; showing what was last loaded.";
    const QString unreadableBand =
        "The service's answer couldn't be read; showing what was last loaded.";
    const struct {
        const char* name;
        Fail fail;
        QString headline;
        QString errorLine;  // the launch screen's detail line: the error, or a sentence
        QString band;
    } cases[] = {
        {"500 with an error body",
         answer(500, R"({"error":"internal","detail":"upstream connect error"})",
                "application/json"),
         "Can't load your account", "internal: upstream connect error", errorBand},
        {"502 page from a gateway",
         answer(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"),
         "Can't load your account", "HTTP 502", errorBand},
        {"garbage with 200",
         answer(200, "\x01not json at all <<<", "application/json"),
         "Can't load your account",
         {},
         unreadableBand},
        {"closed port", closedPort, "Reconnecting…", noAnswerLine, noAnswerBand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.reset();
        services.reset();
        proxy->setReachable(true);
        makeModel(true);
        c.fail("me");
        boot();
        ASSERT_EQ(root->route(), RootRoute::ConnectionTrouble);
        auto* headline = root->screen()->findChild<QLabel*>("troubleHeadline");
        auto* explanation = root->screen()->findChild<QLabel*>("troubleExplanation");
        auto* error = root->screen()->findChild<QLabel*>("troubleError");
        ASSERT_TRUE(headline && explanation && error);
        for (QLabel* label : {headline, explanation, error}) {
            EXPECT_TRUE(label->isVisible());
            EXPECT_FALSE(label->size().isEmpty());
        }
        EXPECT_EQ(headline->text(), c.headline);
        EXPECT_EQ(explanation->text(), connectionTroubleTexts(model->phase()).explanation);
        if (c.errorLine.isEmpty())
            EXPECT_TRUE(error->text().startsWith("decode_failed")) << error->text().toStdString();
        else
            EXPECT_EQ(error->text(), c.errorLine);

        // Back, then failing again under the shell: the band.
        proxy->setReachable(true);
        clock.advance(3000ms);
        ASSERT_TRUE(test::spinUntil([&] { return root->route() == RootRoute::WorkspaceList; }));
        // The shell's own first requests go first, so the failure meets the refresh.
        test::runEventsFor(300);
        c.fail("workspaces");
        run(model->refreshWorkspaces());
        ASSERT_TRUE(test::spinUntil([&] { return bands().size() == 1u; }))
            << (model->loadError() ? model->loadError()->toStdString() : "no load error");
        WindowBand* band = bands()[0];
        EXPECT_TRUE(band->isVisible());
        EXPECT_FALSE(band->size().isEmpty());
        EXPECT_EQ(band->spec().lead, "Can't reach Varnu");
        EXPECT_EQ(band->spec().text, c.band);
        EXPECT_EQ(band->spec().detail, *model->loadError());
        EXPECT_NE(band->spec().text, *model->loadError());
    }
}

// Each kind of band is a real view with its own name, the sign-in that could not be kept
// included: the root shows it over the shell as soon as the keyring refuses.
TEST_F(RootViewTest, AKeyringThatRefusesTheSignInShowsItsBand) {
    makeModel(true);
    boot();
    ASSERT_EQ(root->route(), RootRoute::WorkspaceList);
    EXPECT_TRUE(bands().empty());
    secrets.refuseAll = std::make_pair(-1, QString("no default collection"));
    test::runTask(services->api().logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    ASSERT_TRUE(test::spinUntil([&] { return !bands().empty(); }));
    ASSERT_EQ(bands().size(), 1u);
    EXPECT_EQ(bands()[0]->objectName(), "bandNotRemembered");
    EXPECT_EQ(bands()[0]->spec().text, APIClient::notRememberedText());

    QSet<QString> names;
    for (auto kind : {WindowBandSpec::Kind::Suspended, WindowBandSpec::Kind::Update,
                      WindowBandSpec::Kind::CantReach, WindowBandSpec::Kind::NotRemembered})
        names.insert(
            WindowBand(WindowBandSpec{kind, WindowBandSpec::Rule::Warning, "", ""}).objectName());
    EXPECT_EQ(names.size(), 4);
}

TEST_F(RootViewTest, GatesAndSuspendedBandFollowTheUser) {
    makeModel(true);
    auto& demo = dev::demo(*server);
    demo.user(dev::DemoState::kDemoUserId)->profileComplete = false;
    boot();
    EXPECT_EQ(root->route(), RootRoute::WelcomeProfile);
    demo.user(dev::DemoState::kDemoUserId)->profileComplete = true;
    demo.user(dev::DemoState::kDemoUserId)->currentAccountId.reset();
    run(model->reload());
    EXPECT_EQ(root->route(), RootRoute::WelcomeAccount);
    demo.user(dev::DemoState::kDemoUserId)->currentAccountId = dev::DemoState::kDemoAccountId;
    demo.account(dev::DemoState::kDemoAccountId)->status = "suspended";
    run(model->reload());
    EXPECT_EQ(root->route(), RootRoute::WorkspaceList);
    ASSERT_EQ(bands().size(), 1u);
    EXPECT_EQ(bands()[0]->spec().text,
              "Contact support to restore access. Read-only mode is active.");
}

TEST_F(RootViewTest, SigningOutFromTheAccountMenuReturnsToSignIn) {
    makeModel(true);
    boot();
    auto* shell = root->findChild<WorkspaceListView*>();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->titleStrip()->accountButton()->toolTip(), dev::DemoState::kDemoEmail);
    std::vector<RootRoute> shown;
    QObject::connect(root.get(), &RootView::routeChanged, [&](RootRoute r) { shown.push_back(r); });
    shell->titleStrip()->findChild<QAction*>("accountSignOut")->trigger();
    ASSERT_TRUE(test::spinUntil([&] { return root->route() == RootRoute::SignedOut; }));
    // Straight to sign-in: no trouble screen on the way while the user is emptied.
    EXPECT_EQ(shown, std::vector<RootRoute>{RootRoute::SignedOut});
    EXPECT_FALSE(root->isAutoRetrying());
    EXPECT_FALSE(services->api().isSignedIn());
    EXPECT_TRUE(server->log().contains("POST auth/logout"));
}

// A control plane that restarted knows no session: the stored one is refused, the app goes
// back to sign-in, and the sign-in screen says why in a plain sentence. Signing out on
// purpose says nothing.
TEST_F(RootViewTest, ASessionARestartedControlPlaneRefusesSaysWhyOnTheSignInScreen) {
    makeModel(true);
    boot();
    ASSERT_EQ(root->route(), RootRoute::WorkspaceList);
    dev::demo(*server).sessions.clear();
    run(model->reload());
    ASSERT_TRUE(test::spinUntil([&] { return root->route() == RootRoute::SignedOut; }));
    const QString why = "Your session ended. Sign in again to continue.";
    EXPECT_EQ(model->phase().message, why);
    QStringList shown;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible())
            shown << label->text();
    EXPECT_TRUE(shown.contains(why)) << shown.join(" | ").toStdString();
    for (const QString& text : std::as_const(shown))
        EXPECT_FALSE(text.contains("transport") || text.contains("HTTP")) << text.toStdString();

    // Signed in again, then out on purpose: no reason shows.
    test::runTask(services->api().logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    run(model->reload());
    ASSERT_EQ(root->route(), RootRoute::WorkspaceList);
    test::runTask(services->api().logOut());
    ASSERT_TRUE(test::spinUntil([&] { return root->route() == RootRoute::SignedOut; }));
    EXPECT_EQ(model->phase().message, std::nullopt);
}

// The address of a password sign-in is filled in again after signing out and after a
// restart; the password is neither kept on screen nor stored.
TEST_F(RootViewTest, TheSignInAddressOutlivesSignOutButThePasswordNever) {
    makeModel(false);
    boot();
    ASSERT_EQ(root->route(), RootRoute::SignedOut);
    auto field = [&](const char* name) {
        return root->screen()->findChild<VarnuField*>(QString::fromLatin1(name));
    };
    ASSERT_TRUE(field("email") && field("password"));
    EXPECT_TRUE(field("email")->text().isEmpty());  // nothing signed in here yet
    QTest::keyClicks(field("email")->lineEdit(),
                     QStringLiteral(" ") + QString::fromLatin1(dev::DemoState::kDemoEmail));
    QTest::keyClicks(field("password")->lineEdit(),
                     QString::fromLatin1(dev::DemoState::kDemoPassword));
    QTest::keyClick(field("password")->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return root->route() == RootRoute::WorkspaceList; }));

    auto* shell = root->findChild<WorkspaceListView*>();
    ASSERT_NE(shell, nullptr);
    shell->titleStrip()->findChild<QAction*>("accountSignOut")->trigger();
    ASSERT_TRUE(test::spinUntil([&] { return root->route() == RootRoute::SignedOut; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(field("email") && field("password"));
    EXPECT_EQ(field("email")->text(), QString::fromLatin1(dev::DemoState::kDemoEmail));
    EXPECT_TRUE(field("password")->text().isEmpty());

    // A restart of the app reads it back; the stored defaults hold no password.
    root.reset();
    services.reset();
    settings->sync();
    QFile stored(settings->fileName());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    EXPECT_TRUE(bytes.contains(dev::DemoState::kDemoEmail));
    EXPECT_FALSE(bytes.contains(dev::DemoState::kDemoPassword));
    makeModel(false);
    boot();
    ASSERT_EQ(root->route(), RootRoute::SignedOut);
    ASSERT_TRUE(field("email"));
    EXPECT_EQ(field("email")->text(), QString::fromLatin1(dev::DemoState::kDemoEmail));
}

TEST_F(RootViewTest, AccountMenuOpensSettingsAndTheAccountCentre) {
    makeModel(true);
    boot();
    auto* shell = root->findChild<WorkspaceListView*>();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->page()->objectName(), "overview");
    shell->titleStrip()->findChild<QAction*>("accountSettings")->trigger();
    EXPECT_EQ(shell->tabs().active(), VarnuTab::settings());
    EXPECT_EQ(shell->page()->objectName(), "settingsPage");

    shell->titleStrip()->findChild<QAction*>("accountNews")->trigger();
    ASSERT_NE(shell->accountCentre(), nullptr);
    EXPECT_TRUE(shell->accountCentre()->isVisible());
    EXPECT_FALSE(shell->accountCentre()->isWindow());
    EXPECT_GE(shell->accountCentre()->card()->minimumWidth(), 840);
    EXPECT_GE(shell->accountCentre()->card()->minimumHeight(), 640);
    QTest::keyClick(shell->accountCentre()->card(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->accountCentre(), nullptr);
}

TEST_F(RootViewTest, MainWindowHasItsChromeAndBootsWhenMade) {
    makeModel(true);
    root.reset();
    MainWindow window(*context, RootScreens::defaults(*services));
    EXPECT_EQ(window.objectName(), "varnu.main");
    EXPECT_EQ(window.windowTitle(), "Varnu");
    EXPECT_EQ(window.minimumSize(), QSize(900, 560));
    EXPECT_TRUE(test::spinUntil([&] { return model->phase().is(AppPhase::Kind::Ready); }));
    // The root follows the model one turn later.
    EXPECT_TRUE(
        test::spinUntil([&] { return window.rootView()->route() == RootRoute::WorkspaceList; }));
}

}  // namespace
}  // namespace varnu
