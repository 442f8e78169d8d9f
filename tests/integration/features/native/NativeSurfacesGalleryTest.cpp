/*
 * Renders the notification offer, quick open, settings rows and tray icons against a development
 * server and saves a picture of each through the gallery fixture. A short-lived client signs in
 * first and leaves its session in a secret store that the app services then boot from. The shell
 * is attached to the native coordinator before the coordinator starts, and each later picture
 * comes from changing the coordinator or its notifier and saving again. The steps share one state,
 * so their order decides what each picture shows.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/AppServices.h"
#include "app/ui/NativeTray.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/SheetHost.h"
#include "design/ui/Themed.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "features/native/NativeNotifier.h"
#include "features/native/VarnuNative.h"
#include "features/native/WorkspaceNotificationSubscriptions.h"
#include "features/native/ui/NativeQuickOpenPanel.h"
#include "features/native/ui/NativeSettingsSection.h"
#include "platform/LaunchAtLogin.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/GalleryFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "support/StandInNotificationServer.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// A page background, so the rows are seen on what a settings page puts under them.
class Page : public QWidget {
public:
    Page() { followTheme(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The palette is looked up at each paint, not stored, so a repaint takes whichever one is
        // current then.
        p.fillRect(rect(), currentPalette().bg);
    }
};

// The notification offer and notice over the main window, quick open, the settings rows
// and the tray icon at a few counts, in light and dark, written under "native-gallery"
// beside the test binary to be looked at.
class NativeGallery : public test::GalleryFixture {
protected:
    NativeGallery() : GalleryFixture(QStringLiteral("native-gallery")) {}
};

TEST_P(NativeGallery, OfferQuickOpenSettingsAndTray) {
    dev::DevServer server;
    ASSERT_NE(server.listen(0), 0);
    // Neither client below is handed an address, so this must be set before they are built.
    Endpoints::setApiBaseForTesting(QUrl(server.baseUrl()));
    test::ManualClock clock;
    // The first client runs on the system clock and the services on this one. Starting it at the
    // present keeps the two in agreement; nothing below advances it.
    clock.setNow(QDateTime::currentDateTimeUtc());
    QTemporaryDir dir;
    QSettings settings(dir.filePath("d.ini"), QSettings::IniFormat);
    MemorySecretStore secrets;
    {
        // This client lives only for the sign-in. What outlasts it is the session in the shared
        // secret store, which boot() picks up.
        APIClient first(secrets, SystemClock::shared());
        test::runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    }
    test::RecordingNotifications desktop;
    LaunchAtLogin login(nullptr, dir.filePath("autostart"), QStringLiteral("/usr/bin/varnu"));
    AppServices services(AppServices::System{settings,
                                             clock,
                                             secrets,
                                             {},
                                             nullptr,
                                             nullptr,
                                             VarnuNative::Desktop{&desktop, nullptr, &login}});
    VarnuNative& native = services.native();
    test::runTask(services.model().boot());
    WorkspaceListView shell(services.makeShellScope());
    shell.resize(1100, 720);
    shell.show();
    shell.attachNative(native);
    native.start(services.model());
    native.setNotice(
        QStringLiteral("Varnu can't find that workspace in this organisation. If it "
                       "belongs to another one, switch organisation in Settings "
                       "\u25b8 Account and open the link again."));
    // The fresh settings file holds no answer to the offer, and the subscriptions arrive
    // asynchronously. Waiting for both settles the window before it is saved.
    ASSERT_TRUE(test::spinUntil([&] {
        return native.notifier().consent() == NativeNotifier::Consent::notAsked &&
               native.notifications().hasLoaded();
    }));
    save(shell, "window-offer-and-notice",
         {"Tell you when a workspace needs you?", "Turn on", "Not now"});

    // Cleared first, or the notice would still be set behind the quick open picture.
    native.setNotice(std::nullopt);
    native.openQuickOpen();
    ASSERT_TRUE(test::spinUntil([&] { return shell.quickOpenSheet(); }));
    const qsizetype all = services.model().workspaces().size();
    // One arg() fills both places of %1, so with 7 workspaces the text is "7 of 7": an empty
    // search matches them all.
    save(shell, "window-quick-open", {"main@varnu-demo", QStringLiteral("%1 of %1").arg(all)});
    auto* panel = shell.quickOpenSheet()->findChild<NativeQuickOpenPanel*>();
    panel->searchField()->setText(QStringLiteral("nothing-like-it"));
    save(*panel, "quick-open-no-match", {"try a shorter piece of one."});
    native.setQuickOpenPresented(false);

    Page page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(24, 24, 24, 24);
    auto* section = new NativeSettingsSection(native, &page);
    column->addWidget(section);
    column->addStretch(1);
    page.resize(640, 820);
    page.show();
    save(page, "settings-before", {"Open Varnu at login", "Turn on notifications"});
    // The section built above is kept through these changes, so the second picture also shows that
    // its rows follow the notifier and the coordinator.
    native.notifier().setAllowed(true);
    native.notifier().setMuted(true);
    native.setMenuBarVisible(false);
    save(page, "settings-after", {"Muted.", "This is the only place it can be switched back on."});

    Page icons;
    auto* row = new QHBoxLayout(&icons);
    // No count, then one, two and three digits, since the room for a number on the icon is what
    // varies.
    for (int count : {0, 3, 42, 120}) {
        auto* label = new QLabel(&icons);
        label->setPixmap(NativeTray::icon(count).pixmap(32, 32));
        row->addWidget(label);
    }
    icons.resize(200, 48);
    icons.show();
    save(icons, "tray-icons");
}

// Bool() gives false and true, so the whole test runs twice, each time with its own server,
// settings and services.
INSTANTIATE_TEST_SUITE_P(LightAndDark, NativeGallery, ::testing::Bool());

}  // namespace
}  // namespace varnu
