// A desktop notification through a real notification server: a private X display and session
// bus with dunst on them, the development control plane moving its workspaces through their
// turns (--attention-every), and the app's own notification client. What crosses the bus is
// watched with dbus-monitor; the click is dunst's own (dunstctl action), so ActionInvoked
// comes from the server as it would from a person.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "app/AppServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RootScreens.h"
#include "app/ui/RootView.h"
#include "app/ui/WorkspaceListView.h"
#include "devserver/DemoState.h"
#include "devserver/WorkspaceAttention.h"
#include "features/native/VarnuNative.h"
#include "features/native/WorkspaceNotificationSubscriptions.h"
#include "features/shell/TabsModel.h"
#include "platform/DesktopNotifications.h"
#include "platform/LauncherBadge.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/WireNotifications.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;
using test::spinUntil;

// Not the first demo workspace: the cycle reaches it first only because it is followed.
const QString kFollowed = QStringLiteral("w_fix");
// The test searches the captured Notify call for this name to know that the notification is about
// the followed workspace.
const QString kFollowedName = QStringLiteral("fix-login@varnu-demo");
// Name under which Qt keeps the connection inside this process, not a service name on the bus.
// SetUp registers it, DesktopNotifications is given it and TearDown removes it.
const QString kBusName = QStringLiteral("varnu-dunst-test");

// Builds the surroundings from the outside in: bus and display first, because their addresses go
// into the environment that dbus-monitor and dunst start with, then the development server, a
// stored login with one subscription, and last the app's services. No window exists after SetUp;
// the test opens it with openMainWindow().
class DunstNotificationTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        // Checked before any process is started, so a machine without one of the tools skips the
        // test instead of failing it.
        for (const char* tool : {"dunst", "dunstctl", "Xvfb", "dbus-daemon", "dbus-monitor"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/deps installs it)";
        ASSERT_TRUE(startBus());
        ASSERT_TRUE(startDisplay());
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        env.insert("DISPLAY", display);
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));  // dunst's defaults only
        monitor.setProcessEnvironment(env);
        // Attached before dunst and the app start, since dbus-monitor prints only traffic that
        // passes while it listens. The match rule narrows the output to Notify calls.
        monitor.start("dbus-monitor",
                      {"--address", address,
                       "type='method_call',interface='org.freedesktop.Notifications',"
                       "member='Notify'"});
        ASSERT_TRUE(monitor.waitForStarted());
        dunst.setProcessEnvironment(env);
        dunst.start("dunst", {});
        ASSERT_TRUE(dunst.waitForStarted());
        QDBusConnection bus = QDBusConnection::connectToBus(address, kBusName);
        ASSERT_TRUE(bus.isConnected());
        // waitForStarted() says only that the process runs. Notifications can be delivered once
        // dunst owns the service name on the bus, so that is what is waited for, for up to ten
        // seconds.
        ASSERT_TRUE(spinUntil(
            [&] { return bus.interface()->isServiceRegistered("org.freedesktop.Notifications"); },
            10000))
            << "dunst did not take the notification service";

        DevServerFixture::SetUp();
        Endpoints::setApiBaseForTesting(base());
        // The clock starts at the real time and then moves only when the test advances it.
        clock.setNow(QDateTime::currentDateTimeUtc());
        desktop = std::make_unique<DesktopNotifications>(
            nullptr, QStringLiteral("org.freedesktop.Notifications"), kBusName);
        settings = std::make_unique<QSettings>(dir.filePath("d.ini"), QSettings::IniFormat);
        // Written before AppServices is built on the same settings, so the app finds notifications
        // already allowed.
        UserDefaults::notificationsAllowed.write(*settings, true);
        {
            // A short-lived client logs in and follows the workspace. It shares the secret store
            // with the app's services created below, which therefore start signed in with the
            // subscription already on the server.
            APIClient first(secrets, SystemClock::shared());
            test::runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
            test::runTask(
                subscribeToWorkspaceNotifications(first, kFollowed, NotificationSubRequest{}));
        }
        // The services get plain pointers to desktop and badge and references to settings, clock
        // and secrets, so those objects have to outlive them.
        services = std::make_unique<AppServices>(
            AppServices::System{*settings,
                                clock,
                                secrets,
                                {},
                                nullptr,
                                nullptr,
                                VarnuNative::Desktop{desktop.get(), &badge, nullptr}});
        services->native().setWindowOpener([this] { openMainWindow(); });
    }
    // GoogleTest calls this even when SetUp failed or skipped, so pointers may still be null and
    // processes may never have started. The window goes before the services it was built from, the
    // services before the desktop client they point to, and that client before its bus connection.
    void TearDown() override {
        delete main;
        services.reset();
        desktop.reset();
        QDBusConnection::disconnectFromBus(kBusName);
        DevServerFixture::TearDown();
        // dunst and the monitor end before the display and the bus they are connected to. Each
        // process gets three seconds to stop on request before it is killed, and the last wait
        // collects a killed one.
        for (QProcess* p : {&dunst, &monitor, &xvfb, &busDaemon}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(1000);
            }
        }
    }

    bool startBus() {
        // With --nofork the daemon stays the direct child of this QProcess, so TearDown can stop
        // it. --print-address=1 makes it write its address to standard output, where the first
        // line is read as soon as it arrives.
        busDaemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!busDaemon.waitForStarted() || !busDaemon.waitForReadyRead(10000))
            return false;
        address = QString::fromUtf8(busDaemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    bool startDisplay() {
        // Tries display numbers 180 to 229 and passes over any that has a lock file. The server
        // counts as ready when its socket appears. If that takes longer than five seconds it is
        // killed and the next number is tried, but a program that cannot be launched at all ends
        // the search.
        for (int n = 180; n < 230; ++n) {
            if (QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
                continue;
            display = QString(":%1").arg(n);
            xvfb.start("Xvfb", {display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
            if (!xvfb.waitForStarted())
                return false;
            if (spinUntil([&] { return QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)); },
                          5000))
                return true;
            xvfb.kill();
            xvfb.waitForFinished();
        }
        return false;
    }
    // Runs with the private environment, so the command reaches this test's dunst and not one on
    // the developer's own desktop. If the program cannot start, the result is an empty string.
    QString dunstctl(const QStringList& args) {
        QProcess ctl;
        ctl.setProcessEnvironment(env);
        ctl.start("dunstctl", args);
        ctl.waitForFinished(5000);
        return QString::fromUtf8(ctl.readAllStandardOutput()).trimmed();
    }
    // Serves both the test's first opening and the window opener given to the native side. The
    // window is created once and afterwards only shown again; start() is called each time, after
    // the window is there.
    void openMainWindow() {
        if (!main) {
            main = new MainWindow(services->context(), RootScreens::defaults(*services));
            main->resize(1200, 800);
        }
        main->show();
        services->native().start(services->model());
    }
    // Null while there is no window or while the root view shows some other screen, so callers
    // wait for it or test it before use.
    WorkspaceListView* shell() const {
        return main ? qobject_cast<WorkspaceListView*>(main->rootView()->screen()) : nullptr;
    }
    // Returns a reference into the server's own state, so a later read through it sees the changes
    // the cycle makes. The id must exist, as the result is dereferenced unchecked.
    const Workspace& demoWorkspace(const QString& id) { return *dev::demo(*server).workspace(id); }

    QTemporaryDir dir;
    QString address;
    QString display;
    // Starts as a copy of the system environment; SetUp then replaces the bus address, display and
    // configuration directory.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess busDaemon, xvfb, dunst, monitor;
    MemorySecretStore secrets;
    test::ManualClock clock;
    std::unique_ptr<DesktopNotifications> desktop;
    LauncherBadge badge{nullptr, QStringLiteral("no-such-bus")};
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<AppServices> services;
    // A QPointer turns null when the window is destroyed elsewhere. openMainWindow() then makes a
    // new one, and the delete in TearDown has nothing to do.
    QPointer<MainWindow> main;
};

TEST_F(DunstNotificationTest, AFollowedWorkspacesTurnReachesDunstAndItsClickOpensTheWorkspace) {
    openMainWindow();
    ASSERT_TRUE(spinUntil([&] { return shell() != nullptr; }));
    // The subscriptions must have arrived before the cycle begins, because the test depends on the
    // app knowing which workspace is followed.
    ASSERT_TRUE(spinUntil([&] { return services->native().notifications().hasLoaded(); }));
    ASSERT_TRUE(services->native().notifications().isSubscribed(kFollowed));
    // The person looks elsewhere: the window is minimised, another tab is active.
    main->showMinimized();

    // The first turn of the cycle goes to the followed workspace, not the first of the list.
    // It already waits for input: its first turn is the next status, a change worth telling.
    const Workspace& first = demoWorkspace(dev::DemoState::kDemoWorkspaceId);
    // Copies the values, since first refers to live server state and would change along with it.
    const std::pair demoBefore{first.status, first.needsAttention};
    ASSERT_EQ(demoWorkspace(kFollowed).status, WorkspaceStatus::awaitingInput);
    QTimer* cycle = dev::startAttentionCycle(*server, 200ms);
    const auto demoNow = [&] { return std::pair{first.status, first.needsAttention}; };
    ASSERT_TRUE(spinUntil(
        [&] {
            // Ends on a change in either workspace. If the turn went to the wrong one, the loop
            // stops at once and the expectations below show which one moved, instead of a bare
            // timeout.
            return demoWorkspace(kFollowed).status != WorkspaceStatus::awaitingInput ||
                   demoNow() != demoBefore;
        },
        10000));
    // Stopped right after the first change, because at 200 ms per turn the cycle would soon move
    // on and overwrite the state checked next.
    cycle->stop();
    EXPECT_EQ(demoWorkspace(kFollowed).status, WorkspaceStatus::completed);
    EXPECT_TRUE(demoWorkspace(kFollowed).needsAttention);
    EXPECT_EQ(demoNow(), demoBefore);

    // The next background refresh announces it: dunst receives and shows it.
    clock.advance(VarnuNative::kBasePollInterval);
    QByteArray seen;
    ASSERT_TRUE(spinUntil(
        [&] {
            // Output arrives in pieces and the name may be split between two reads, so it is
            // collected. dunst is asked for its count only once the name has been seen, which
            // proves that the notification is displayed and not merely sent.
            seen += monitor.readAllStandardOutput();
            return seen.contains(kFollowedName.toUtf8()) && dunstctl({"count", "displayed"}) == "1";
        },
        15000))
        << seen.toStdString();
    EXPECT_TRUE(seen.contains("member=Notify"));

    // dunst's default action on the notification shown: the workspace opens.
    dunstctl({"action", "0"});
    ASSERT_TRUE(spinUntil(
        [&] { return shell() && shell()->tabs().active() == VarnuTab::workspace(kFollowed); },
        10000));
    EXPECT_EQ(services->native().viewingWorkspaceID(), kFollowed);
}

}  // namespace
}  // namespace varnu
