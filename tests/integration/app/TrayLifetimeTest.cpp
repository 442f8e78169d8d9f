// The tray across a sign-out and a quit, against the development control plane: its
// "Settings…" still answers once the shell that opened the settings is gone, its times are
// written when the menu opens, and quitting the app with the tray up leaves the sanitizers
// nothing to report.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/NativeTray.h"
#include "app/ui/RootScreens.h"
#include "app/ui/RootView.h"
#include "app/ui/VarnuApp.h"
#include "app/ui/WorkspaceListView.h"
#include "devserver/DemoState.h"
#include "features/native/VarnuNative.h"
#include "state/AppModel.h"
#include "support/CleanChildRun.h"
#include "support/DevServerFixture.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

using test::spinUntil;

constexpr char kTrayChildVariable[] = "VARNU_TRAY_QUIT_CHILD";

QAction* trayItem(const NativeTray& tray, const char* name) {
    return tray.menu()->findChild<QAction*>(QString::fromLatin1(name));
}

class TrayLifetimeTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        clock.setNow(QDateTime::currentDateTimeUtc());
        SignedInFixture::SetUp();
        makeServices();
        services->native().setWindowOpener([this] { openMainWindow(); });
        // Activation is the test's to tell: no refresh starts behind its back.
        services->native().setActiveSource([] { return true; });
    }
    void TearDown() override {
        delete main;
        SignedInFixture::TearDown();
    }
    void openMainWindow() {
        if (!main) {
            main = new MainWindow(services->context(), RootScreens::defaults(*services));
            main->setAttribute(Qt::WA_DeleteOnClose, true);
            main->resize(1100, 700);
        }
        main->show();
        services->native().start(services->model());
    }
    WorkspaceListView* shellOnScreen() const {
        return main ? qobject_cast<WorkspaceListView*>(main->rootView()->screen()) : nullptr;
    }

    QPointer<MainWindow> main;
};

TEST_F(TrayLifetimeTest, SettingsFromTheTrayAfterASignOutSaysWhatIsTrueAndQuitsCleanly) {
    openMainWindow();
    ASSERT_TRUE(spinUntil([&] { return shellOnScreen() != nullptr; }));
    auto tray = std::make_unique<NativeTray>(services->native(), services->model(), [] {});
    ASSERT_TRUE(spinUntil([&] { return trayItem(*tray, "tray.settings"); }));

    // Signed in, the tray's Settings… lands on the settings tab.
    trayItem(*tray, "tray.settings")->trigger();
    ASSERT_TRUE(spinUntil([&] {
        return shellOnScreen() && shellOnScreen()->tabs().active() == VarnuTab::settings();
    }));

    test::runTask(services->api().logOut());
    RootView* root = main->rootView();
    ASSERT_TRUE(spinUntil([&] { return root->route() == RootRoute::SignedOut; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(shellOnScreen(), nullptr);

    // The shell that opened the settings is gone: the menu item still answers, in words
    // that send the person somewhere that works while signed out.
    main->hide();
    Q_EMIT tray->menu()->aboutToShow();
    ASSERT_TRUE(trayItem(*tray, "tray.settings")->isEnabled());
    trayItem(*tray, "tray.settings")->trigger();
    ASSERT_TRUE(spinUntil([&] { return services->native().notice().has_value(); }));
    EXPECT_EQ(*services->native().notice(), VarnuNative::kSignedOutSettingsNotice);
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(
        spinUntil([&] { return root->noticeView() && root->noticeView()->isVisibleTo(main); }));

    // Quit as the app does: the window, then the tray, then the services it follows.
    delete main;
    tray.reset();
    services.reset();
}

TEST_F(TrayLifetimeTest, TheSignedOutNoticeGoesWhenThePersonSignsIn) {
    openMainWindow();
    ASSERT_TRUE(spinUntil([&] { return shellOnScreen() != nullptr; }));
    NativeTray tray(services->native(), services->model(), [] {});
    test::runTask(services->api().logOut());
    RootView* root = main->rootView();
    ASSERT_TRUE(spinUntil([&] { return root->route() == RootRoute::SignedOut; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Q_EMIT tray.menu()->aboutToShow();
    trayItem(tray, "tray.settings")->trigger();
    ASSERT_TRUE(spinUntil([&] { return services->native().notice().has_value(); }));
    ASSERT_EQ(*services->native().notice(), VarnuNative::kSignedOutSettingsNotice);

    // Signed in again, as the sign-in form does: the notice no longer says anything true.
    test::runTask(services->api().logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    test::runTask(services->model().reload());
    ASSERT_TRUE(spinUntil([&] { return shellOnScreen() != nullptr; }));
    EXPECT_FALSE(services->native().notice().has_value());
    Q_EMIT tray.menu()->aboutToShow();
    for (QAction* action : tray.menu()->actions())
        EXPECT_FALSE(action->text().contains("signed out")) << action->text().toStdString();

    // A notice of another kind stays until it is dismissed.
    services->native().setNotice(VarnuNative::kSettingsNotice);
    test::runTask(services->model().reload());
    EXPECT_EQ(services->native().notice(), VarnuNative::kSettingsNotice);
}

TEST_F(TrayLifetimeTest, TheMenuWritesItsTimesWhenItOpens) {
    openMainWindow();
    ASSERT_TRUE(spinUntil([&] { return shellOnScreen() != nullptr; }));
    NativeTray tray(services->native(), services->model(), [] {});
    test::runTask(services->native().refresh());
    ASSERT_TRUE(services->native().lastRefreshedAt());
    ASSERT_TRUE(spinUntil([&] {
        return trayItem(tray, "tray.refresh") &&
               trayItem(tray, "tray.refresh")->text().endsWith("just now");
    }));

    // Nothing the menu lists changes for two minutes; opening it says how long it has been.
    clock.setNow(clock.now().addSecs(120));
    QCoreApplication::processEvents();
    Q_EMIT tray.menu()->aboutToShow();
    EXPECT_EQ(trayItem(tray, "tray.refresh")->text(), "Refresh \u00b7 checked 2 min ago");
}

// The whole app, started fresh and signed out, asked for the settings from its tray and then
// quit from it. Runs only inside the process the test below starts.
class TrayQuitChild : public test::DevServerFixture {};

TEST_F(TrayQuitChild, FreshStartSignedOutSettingsThenQuit) {
    if (!qEnvironmentVariableIsSet(kTrayChildVariable))
        GTEST_SKIP() << "run by TrayQuit in a process of its own";
    Endpoints::setApiBaseForTesting(base());
    auto* app = new VarnuApp(StartupOptions{});
    app->launch();
    QMenu* menu = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("trayMenu"))
                    menu = qobject_cast<QMenu*>(w);
            return menu && app->model() && app->model()->phase().is(AppPhase::Kind::SignedOut);
        },
        30000));
    Q_EMIT menu->aboutToShow();
    auto* settings = menu->findChild<QAction*>(QStringLiteral("tray.settings"));
    ASSERT_TRUE(settings);
    settings->trigger();
    VarnuNative& native = app->services()->native();
    ASSERT_TRUE(spinUntil([&] { return native.notice().has_value(); }));
    EXPECT_EQ(*native.notice(), VarnuNative::kSignedOutSettingsNotice);

    // Quit from the tray's menu as it stands once the event loop runs (it is rebuilt as
    // what it shows changes).
    QTimer::singleShot(0, menu, [menu] {
        if (auto* quit = menu->findChild<QAction*>(QStringLiteral("tray.quit")))
            quit->trigger();
    });
    QCoreApplication::exec();
    delete app;
}

TEST(TrayQuit, LeavesNothingForTheSanitizers) {
    if (qEnvironmentVariableIsSet(kTrayChildVariable))
        GTEST_SKIP() << "the child runs only its own part";
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A private profile, and no session bus: no keyring, so the app starts signed out.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        env.insert(name, path);
    }
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
    env.insert("VARNU_KEYCHAIN_SUFFIX", "test-" + QUuid::createUuid().toString(QUuid::Id128));
    env.insert("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
    test::expectCleanChildRun(kTrayChildVariable,
                              "TrayQuitChild.FreshStartSignedOutSettingsThenQuit", env);
}

}  // namespace
}  // namespace varnu
