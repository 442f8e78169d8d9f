// The whole road of one event: the control plane flips a workspace to needing the person,
// the next background refresh shows it in the sidebar and posts one notification to the
// desktop's server (a stand-in on the session bus), and a click on it brings the main
// window forward on that workspace's tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QSettings>
#include <QTemporaryDir>

#include "app/AppServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RootScreens.h"
#include "app/ui/RootView.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/PlaceholderScreen.h"
#include "devserver/DemoState.h"
#include "devserver/WorkspaceAttention.h"
#include "features/native/VarnuNative.h"
#include "features/native/WorkspaceNotificationSubscriptions.h"
#include "features/session_controls/ui/SessionCommandsMenu.h"
#include "features/shell/ui/Sidebar.h"
#include "platform/DesktopNotifications.h"
#include "platform/LauncherBadge.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "support/StandInNotificationServer.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/WireNotifications.h"

namespace varnu {
namespace {

using test::spinUntil;

const QString kDemo = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);

class NativeEndToEndTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so nothing below is made. TearDown still runs, and its
        // deletes and resets accept null.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        DevServerFixture::SetUp();
        Endpoints::setApiBaseForTesting(base());
        // The sign-in below runs on the system clock and the app on this one; starting at the
        // present keeps the two in step.
        clock.setNow(QDateTime::currentDateTimeUtc());
        stand = std::make_unique<test::StandInNotificationServer>();
        ASSERT_TRUE(stand->ok());
        desktop = std::make_unique<DesktopNotifications>(nullptr, stand->service());
        settings = std::make_unique<QSettings>(dir.filePath("d.ini"), QSettings::IniFormat);
        // Written before the services exist, so the notifier starts with consent given and the
        // test need not go through the offer.
        UserDefaults::notificationsAllowed.write(*settings, true);
        {
            // The block ends this client before the app makes its own. What lasts is the session
            // in `secrets` and the subscription on the server.
            APIClient first(secrets, SystemClock::shared());
            test::runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
            test::runTask(
                subscribeToWorkspaceNotifications(first, kDemo, NotificationSubRequest{}));
        }
        services = std::make_unique<AppServices>(
            AppServices::System{*settings,
                                clock,
                                secrets,
                                {},
                                nullptr,
                                nullptr,
                                VarnuNative::Desktop{desktop.get(), &badge, nullptr}});
        // What the application object does: the one way to the main window, made again
        // when it was closed.
        services->native().setWindowOpener([this] { openMainWindow(); });
    }
    void TearDown() override {
        // The window goes before the services it was built from, and those before the desktop
        // object they hold by plain pointer. Either widget may have deleted itself already; its
        // QPointer is then null and delete does nothing.
        delete main;
        delete status;
        services.reset();
        desktop.reset();
        stand.reset();
        DevServerFixture::TearDown();
    }
    void openMainWindow() {
        if (!main) {
            main = new MainWindow(services->context(), RootScreens::defaults(*services));
            main->setAttribute(Qt::WA_DeleteOnClose, true);
            main->resize(1200, 800);
        }
        main->show();
        main->raise();
        main->activateWindow();
        // Runs on each opening, so the coordinator must accept being started again when the window
        // is remade.
        services->native().start(services->model());
    }
    WorkspaceListView* shell() const {
        return main ? qobject_cast<WorkspaceListView*>(main->rootView()->screen()) : nullptr;
    }
    // Looks the row up afresh on each call, so a check made after a refresh reads the current row.
    // The kind is tested before the workspace is read, because other kinds of row share the list.
    const Workspace* sidebarRow(const QString& id) const {
        WorkspaceListView* view = shell();
        auto* sidebar = view ? view->findChild<Sidebar*>("sidebar") : nullptr;
        if (!sidebar)
            return nullptr;
        for (const SidebarItem& item : sidebar->list()->list().items)
            if (item.kind == SidebarItem::Kind::workspaceRow && item.workspace->id == id)
                return &*item.workspace;
        return nullptr;
    }

    // Declared before `settings`, so it is destroyed after it and the folder still exists when
    // QSettings writes its last changes.
    QTemporaryDir dir;
    MemorySecretStore secrets;
    test::ManualClock clock;
    std::unique_ptr<test::StandInNotificationServer> stand;
    std::unique_ptr<DesktopNotifications> desktop;
    LauncherBadge badge{nullptr, QStringLiteral("no-such-bus")};
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<AppServices> services;
    QPointer<MainWindow> main;
    QPointer<QWidget> status;
};

TEST_F(NativeEndToEndTest, AWorkspaceThatStopsForInputIsShownAnnouncedAndOpenedFromTheClick) {
    openMainWindow();
    ASSERT_TRUE(spinUntil([&] { return shell() && sidebarRow(kDemo); }));
    EXPECT_FALSE(sidebarRow(kDemo)->needsAttention);
    // Waited for before the change, so that the poll which sees it already knows the workspace is
    // subscribed.
    ASSERT_TRUE(spinUntil([&] { return services->native().notifications().hasLoaded(); }));

    ASSERT_TRUE(dev::setWorkspaceAttention(*server, kDemo, WorkspaceStatus::awaitingInput, true));
    // The manual clock does not move by itself; this step makes the poll due without waiting out a
    // real interval.
    clock.advance(VarnuNative::kBasePollInterval);  // one poll
    ASSERT_TRUE(spinUntil([&] { return stand->received.size() == 1; }));
    EXPECT_TRUE(sidebarRow(kDemo)->needsAttention);
    const auto& note = stand->received[0];
    EXPECT_EQ(note.summary, "main@varnu-demo is asking permission");
    EXPECT_EQ(note.body, "The agent stopped for input on devbox.");

    // The person closed the main window and looks at the status window; the click must
    // bring the main window back, never the status window in its place.
    main->close();
    // WA_DeleteOnClose deletes the window through the event loop, so it is still there right after
    // close().
    ASSERT_TRUE(spinUntil([&] { return !main; }));
    status = makePlaceholderScreen("statusWindow", QStringLiteral("Service status"));
    status->show();
    status->activateWindow();

    stand->click(note.id);
    ASSERT_TRUE(spinUntil([&] {
        return main && main->isVisible() && shell() &&
               shell()->tabs().active() == VarnuTab::workspace(kDemo);
    }));
    EXPECT_EQ(services->native().viewingWorkspaceID(), kDemo);

    // The Session menu's switch is live once the subscriptions have loaded, and muting
    // reaches the control plane.
    ASSERT_TRUE(spinUntil([&] { return services->native().notifications().hasLoaded(); }));
    SessionCommandsMenu* menu = main->sessionMenu();
    // Rebuilt by hand, so the item read next shows the loaded subscriptions without the menu being
    // opened.
    menu->rebuild();
    auto* item = menu->findChild<QAction*>("sessionItem.notifications");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->text(), "Mute notifications");
    item->trigger();
    // An empty changing() marks the end of the request, so the checks below read the settled state
    // and the server's log already holds the call.
    ASSERT_TRUE(spinUntil([&] { return services->native().notifications().changing().isEmpty(); }));
    EXPECT_FALSE(services->native().notifications().isSubscribed(kDemo));
    EXPECT_EQ(server->log().filter("DELETE workspaces/" + kDemo + "/notification-subs/me").size(),
              1);
}

}  // namespace
}  // namespace varnu
