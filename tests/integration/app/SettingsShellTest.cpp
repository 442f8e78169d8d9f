// The settings as the main window shows them, against the development control plane: every
// way to them, the rail and the tab kept, each tab's calls, the desktop's rows in effect,
// and each tab drawn in both themes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/AppServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RootScreens.h"
#include "app/ui/RootView.h"
#include "app/ui/TitleStrip.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/KitButton.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsInputs.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SheetHost.h"
#include "design/ui/VarnuField.h"
#include "devserver/DemoState.h"
#include "devserver/SsoBrowserArea.h"
#include "devserver/TeamArea.h"
#include "devserver/WorkspaceAttention.h"
#include "e2e/E2EDeviceRegistry.h"
#include "features/auth/LiveAuthService.h"
#include "features/native/AttentionItem.h"
#include "features/native/NativeNotifier.h"
#include "features/native/VarnuNative.h"
#include "features/native/WorkspaceNotificationSubscriptions.h"
#include "features/native/ui/NativeSwitch.h"
#include "features/organisation/ui/ActivityEventList.h"
#include "features/settings/SettingsModel.h"
#include "features/settings/SettingsSelection.h"
#include "features/settings/ui/SettingsDetail.h"
#include "features/settings/ui/SettingsRail.h"
#include "features/shell/TabsModel.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "platform/LaunchAtLogin.h"
#include "platform/LauncherBadge.h"
#include "platform/UserDefaults.h"
#include "platform/WebAuthSession.h"
#include "state/AppModel.h"
#include "support/RenderChecks.h"
#include "support/ScopedTheme.h"
#include "support/SignedInFixture.h"
#include "support/StandInNotificationServer.h"
#include "support/TeamSeed.h"
#include "wire/WireDevices.h"
#include "wire/WireNotifications.h"

namespace varnu {
namespace {

using dev::DemoState;
using test::spinUntil;

class SettingsShellTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        clock.setNow(QDateTime::currentDateTimeUtc());
        SignedInFixture::SetUp();
        login = std::make_unique<LaunchAtLogin>(nullptr, dir.filePath("autostart"),
                                                QStringLiteral("/opt/varnu/bin/varnu"));
        services = std::make_unique<AppServices>(
            AppServices::System{*settings,
                                clock,
                                secrets,
                                {},
                                nullptr,
                                nullptr,
                                VarnuNative::Desktop{&desktop, &badge, login.get()}});
        services->native().setWindowOpener([this] { openMainWindow(); });
    }
    void TearDown() override {
        delete main;
        SignedInFixture::TearDown();
    }
    void openMainWindow() {
        if (!main) {
            main = new MainWindow(services->context(), RootScreens::defaults(*services));
            main->setAttribute(Qt::WA_DeleteOnClose, true);
            main->resize(1200, 800);
        }
        main->show();
        services->native().start(services->model());
    }
    void openReady() {
        openMainWindow();
        ASSERT_TRUE(
            spinUntil([&] { return shell() && !services->model().workspaces().isEmpty(); }));
    }
    WorkspaceListView* shell() const {
        return main ? qobject_cast<WorkspaceListView*>(main->rootView()->screen()) : nullptr;
    }
    SettingsDetail* detail() const {
        return shell() ? qobject_cast<SettingsDetail*>(shell()->page()) : nullptr;
    }
    bool onSettings() const {
        return shell() && shell()->tabs().active().kind() == VarnuTab::Kind::settings && detail();
    }
    void leaveSettings() { shell()->tabs().setActive(VarnuTab::overview()); }
    // A control of the settings on screen; panes and alerts taken down are deleted first.
    template <typename T = QAbstractButton>
    T* find(const char* name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return detail() ? detail()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void type(const char* row, const QString& text) {
        auto* field = find<SettingsFieldRow>(row);
        ASSERT_TRUE(field) << row;
        field->field()->lineEdit()->setFocus();
        field->field()->lineEdit()->selectAll();
        QTest::keyClicks(field->field()->lineEdit(), text);
    }
    // The alert on screen (one taken down waits for its deletion, hidden).
    QWidget* alert() const {
        for (QWidget* w : main->findChildren<QWidget*>("settingsAlert"))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    dev::DemoUser& me() { return *dev::demo(*server).user(DemoState::kDemoUserId); }
    void whileSignedIn(APIClient& first) override {
        test::runTask(subscribeToWorkspaceNotifications(
            first, QString::fromLatin1(DemoState::kDemoWorkspaceId), NotificationSubRequest{}));
    }

    test::RecordingNotifications desktop;
    LauncherBadge badge{nullptr, QStringLiteral("no-such-bus")};
    std::unique_ptr<LaunchAtLogin> login;
    QPointer<MainWindow> main;
};

TEST_F(SettingsShellTest, EveryWayToSettingsLandsOnTheRightTab) {
    openReady();
    // Ctrl+, from the window.
    QTest::keyClick(main, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return onSettings(); }));
    EXPECT_EQ(detail()->shownTab(), SettingsTab::profile);  // nothing stored yet

    // The account menu.
    leaveSettings();
    QAction* accountSettings = shell()->titleStrip()->findChild<QAction*>("accountSettings");
    ASSERT_TRUE(accountSettings);
    accountSettings->trigger();
    EXPECT_TRUE(onSettings());

    // The tray's notification settings land on the rows for notifications.
    leaveSettings();
    services->native().openSettings(VarnuNative::SettingsPlace::notifications);
    ASSERT_TRUE(spinUntil([&] { return onSettings(); }));
    EXPECT_EQ(detail()->shownTab(), SettingsTab::appearance);
    EXPECT_TRUE(detail()->findChild<QWidget*>("settingsOpenAtLogin"));

    // The tray's plain Settings keeps the tab last shown.
    leaveSettings();
    services->native().openSettings();
    ASSERT_TRUE(spinUntil([&] { return onSettings(); }));
    EXPECT_EQ(detail()->shownTab(), SettingsTab::appearance);

    // The new-workspace form's agent link writes "agents" first.
    leaveSettings();
    shell()->openNewWorkspace();
    ASSERT_TRUE(shell()->newWorkspaceSheet());
    auto* link = shell()->newWorkspaceSheet()->findChild<QAbstractButton*>("openAgentSettings");
    ASSERT_TRUE(link);
    link->click();
    ASSERT_TRUE(spinUntil([&] { return onSettings(); }));
    EXPECT_EQ(UserDefaults::settingsTab.stored(*settings), "agents");
    EXPECT_EQ(detail()->shownTab(), SettingsTab::agents);
    EXPECT_FALSE(shell()->newWorkspaceSheet());
}

// Where no window can open the settings, the notice sends the person to the menu item that
// the window really has.
TEST_F(SettingsShellTest, TheNoticeNamesTheMenuThatHoldsSettings) {
    openReady();
    auto* file = main->findChild<QMenu*>("menu.file");
    auto* item = main->findChild<QAction*>("menu.settings");
    ASSERT_TRUE(file && item);
    ASSERT_TRUE(file->actions().contains(item));
    // The title as shown, without the marker of its Alt key.
    const QString path = QString(file->title()).remove(u'&') + QStringLiteral(" ▸ ") + item->text();
    VarnuNative alone(*settings, clock, {});
    alone.openSettings();
    ASSERT_TRUE(alone.notice());
    EXPECT_TRUE(alone.notice()->contains(path)) << alone.notice()->toStdString();
    EXPECT_TRUE(alone.notice()->contains(item->shortcut().toString()))
        << alone.notice()->toStdString();
}

// Alt and a letter opens each menu of the bar, every letter its own.
TEST_F(SettingsShellTest, EveryMenuOfTheBarHasItsOwnAltKey) {
    openReady();
    QList<QKeySequence> keys;
    for (QAction* action : main->menuBar()->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(action->text());
        EXPECT_FALSE(key.isEmpty()) << action->text().toStdString();
        EXPECT_FALSE(keys.contains(key)) << action->text().toStdString();
        keys << key;
    }
    EXPECT_EQ(keys.size(), 6);
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::ALT | Qt::Key_F)));
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::ALT | Qt::Key_S)));
}

TEST_F(SettingsShellTest, TheRailChoosesTheTabAndTheChoiceOutlivesTheWindow) {
    openReady();
    shell()->openSettings();
    auto* rail = shell()->findChild<SettingsRailGroups*>("settingsRail");
    ASSERT_TRUE(rail);
    EXPECT_TRUE(rail->isVisibleTo(shell()));
    EXPECT_TRUE(rail->row(SettingsTab::profile)->isSelected());
    QTest::mouseClick(rail->row(SettingsTab::security), Qt::LeftButton);
    EXPECT_TRUE(rail->row(SettingsTab::security)->isSelected());
    EXPECT_EQ(detail()->shownTab(), SettingsTab::security);
    EXPECT_EQ(detail()->titleLabel()->text(), "Security");
    EXPECT_EQ(UserDefaults::settingsTab.stored(*settings), "security");
    // Another part of the app writes the selection: both follow at once.
    shell()->settingsSelection().select(SettingsTab::team);
    EXPECT_TRUE(rail->row(SettingsTab::team)->isSelected());
    EXPECT_EQ(detail()->shownTab(), SettingsTab::team);
    EXPECT_TRUE(detail()->findChild<QWidget*>("teamTab"));

    delete main;
    openReady();
    shell()->openSettings();
    EXPECT_EQ(detail()->shownTab(), SettingsTab::team);
}

// The rail by keyboard: the arrows walk its rows and Return, Enter or Space on a row opens
// its tab, with the keyboard left on the row.
TEST_F(SettingsShellTest, AKeyOnARailRowOpensItsTab) {
    openReady();
    shell()->openSettings(SettingsTab::profile);
    ASSERT_TRUE(onSettings());
    auto* rail = shell()->findChild<SettingsRailGroups*>("settingsRail");
    ASSERT_TRUE(rail);
    const std::pair<Qt::Key, SettingsTab> cases[] = {{Qt::Key_Return, SettingsTab::security},
                                                     {Qt::Key_Enter, SettingsTab::team},
                                                     {Qt::Key_Space, SettingsTab::invites}};
    for (const auto& [key, tab] : cases) {
        SCOPED_TRACE(SettingsCatalog::raw(tab).toStdString());
        SettingsRailRow* row = rail->row(tab);
        row->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(row->hasFocus());
        QTest::keyClick(row, key);
        EXPECT_EQ(detail()->shownTab(), tab);
        EXPECT_TRUE(row->isSelected());
        EXPECT_EQ(detail()->titleLabel()->text(), SettingsCatalog::title(tab));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), row);
    }
    QTest::keyClick(rail->row(SettingsTab::invites), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rail->row(SettingsTab::danger));
    EXPECT_EQ(detail()->shownTab(), SettingsTab::invites);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(detail()->shownTab(), SettingsTab::danger);
    QWidget* title = detail()->titleLabel();
    EXPECT_TRUE(title->isVisible());
    EXPECT_GT(title->width(), 0);
    EXPECT_GT(title->height(), 0);
}

TEST_F(SettingsShellTest, TheProfileTabSavesTheNameAndTheProfile) {
    openReady();
    shell()->openSettings(SettingsTab::profile);
    auto* email = find<QLabel>("profileEmail");
    ASSERT_TRUE(email);
    EXPECT_EQ(email->text(), DemoState::kDemoEmail);
    auto* saveName = find<SettingsInkButton>("profileSaveName");
    EXPECT_FALSE(saveName->isEnabled());  // nothing changed yet
    type("profileDisplayName", QStringLiteral("Ada at work"));
    ASSERT_TRUE(saveName->isEnabled());
    saveName->click();
    ASSERT_TRUE(
        spinUntil([&] { return find<QWidget>("profileNameSaved")->isVisibleTo(detail()); }));
    EXPECT_EQ(me().displayName, "Ada at work");

    type("profileCompany", QStringLiteral("  Analytical Engines "));
    auto* save = find<SettingsInkButton>("profileSave");
    ASSERT_TRUE(save->isEnabled());  // the demo profile is complete: no boxes to tick
    save->click();
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("profileSaved")->isVisibleTo(detail()); }));
    EXPECT_EQ(me().companyName, "Analytical Engines");
}

TEST_F(SettingsShellTest, TheSecurityTabChangesThePasswordAndRevokesKeys) {
    // This computer's key is registered, beside another device's.
    openReady();
    const QString mine = services->devices().identity().fingerprint;
    const QDateTime then = DemoState::now().addDays(-2);
    dev::teamArea(*server).deviceKeys[DemoState::kDemoUserId] = {
        {"d1", "Work laptop", "macos", mine, then, then, {}},
        {"d2", "Old phone", "mobile", QString(64, u'b'), then, {}, {}}};
    shell()->openSettings(SettingsTab::security);
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("deviceKeyList") != nullptr; }));
    auto* list = find<QWidget>("deviceKeyList");
    auto* laptop = list->findChild<QWidget*>("deviceKey_d1");
    auto* phone = list->findChild<QWidget*>("deviceKey_d2");
    ASSERT_TRUE(laptop && phone);
    EXPECT_TRUE(laptop->findChild<QWidget*>("thisComputer"));
    EXPECT_FALSE(phone->findChild<QWidget*>("thisComputer"));
    phone->findChild<QAbstractButton*>("copyFingerprint")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(64, u'b'));

    // Revoke asks first; Cancel changes nothing.
    phone->findChild<QAbstractButton*>("revokeKey")->click();
    ASSERT_TRUE(alert());
    alert()->findChild<QAbstractButton*>("settingsAlertCancel")->click();
    QApplication::processEvents();
    EXPECT_FALSE(server->log().contains("DELETE me/devices/pubkey/d2"));
    phone = find<QWidget>("deviceKeyList")->findChild<QWidget*>("deviceKey_d2");
    phone->findChild<QAbstractButton*>("revokeKey")->click();
    ASSERT_TRUE(alert());
    alert()->findChild<QAbstractButton*>("settingsAlertAction")->click();
    EXPECT_TRUE(spinUntil([&] { return server->log().contains("DELETE me/devices/pubkey/d2"); }))
        << server->log().join(", ").toStdString();
    ASSERT_TRUE(spinUntil([&] {
        auto* l = find<QWidget>("deviceKeyList");
        return l && !l->findChild<QWidget*>("deviceKey_d2");  // revoked keys are hidden
    }));
    EXPECT_TRUE(dev::teamArea(*server).deviceKeys[DemoState::kDemoUserId][1].isRevoked());

    // The password: the server's refusal, then a change that empties the fields.
    auto* change = find<SettingsInkButton>("changePassword");
    type("currentPassword", QStringLiteral("not-the-password"));
    type("newPassword", QStringLiteral("short"));
    EXPECT_TRUE(find<QWidget>("passwordLength")->isVisibleTo(detail()));
    type("newPassword", QStringLiteral("a-brand-new-password"));
    type("repeatPassword", QStringLiteral("a-brand-new-password"));
    ASSERT_TRUE(change->isEnabled());
    change->click();
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("passwordError")->isVisibleTo(detail()); }));
    EXPECT_EQ(find<SettingsNotice>("passwordError")->text(), "Current password is wrong.");
    type("currentPassword", QString::fromLatin1(DemoState::kDemoPassword));
    change->click();
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("passwordChanged")->isVisibleTo(detail()); }));
    EXPECT_EQ(me().password, "a-brand-new-password");
    EXPECT_TRUE(find<SettingsFieldRow>("newPassword")->text().isEmpty());

    // Switching tabs while a sign-out of the others runs cannot start a second one.
    server->holdNext("POST", "me/sessions/revoke-others");
    find<QAbstractButton>("signOutOthers")->click();
    ASSERT_TRUE(alert());
    alert()->findChild<QAbstractButton*>("settingsAlertAction")->click();
    ASSERT_TRUE(
        spinUntil([&] { return server->log().contains("POST me/sessions/revoke-others"); }));
    shell()->openSettings(SettingsTab::profile);
    shell()->openSettings(SettingsTab::security);
    auto* again = find<SettingsQuietButton>("signOutOthers");
    EXPECT_FALSE(again->isEnabled());
    again->click();
    EXPECT_FALSE(alert());
    server->releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("signedOutOthers")->isVisibleTo(detail()); }));
    EXPECT_EQ(server->log().count("POST me/sessions/revoke-others"), 1);
}

// The organisation's calls belong to the shell, not to the settings page: leaving the
// settings for the dashboard while a leave runs and coming back finds it still running, and
// a second press sends nothing. Coming back does not load the team's roster again either.
TEST_F(SettingsShellTest, ALeaveInFlightOutlivesTheSettingsPage) {
    openReady();
    const QString leave = QStringLiteral("POST accounts/%1/leave")
                              .arg(QString::fromLatin1(DemoState::kDemoAccountId));
    shell()->openSettings(SettingsTab::team);
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("teamMemberList") != nullptr; }));
    const auto rosterLoads = [&] {
        return server->log().count(
            QStringLiteral("GET accounts/%1/members").arg(DemoState::kDemoAccountId));
    };
    const qsizetype loaded = rosterLoads();

    shell()->openSettings(SettingsTab::account);
    server->holdNext("POST", "accounts/{id}/leave");
    ASSERT_TRUE(find("accountLeave"));
    find("accountLeave")->click();
    ASSERT_TRUE(alert());
    alert()->findChild<QAbstractButton*>("settingsAlertAction")->click();
    ASSERT_TRUE(spinUntil([&] { return server->log().contains(leave); }))
        << server->log().join(", ").toStdString();

    leaveSettings();
    ASSERT_TRUE(spinUntil([&] { return !onSettings(); }));
    shell()->openSettings(SettingsTab::account);
    ASSERT_TRUE(onSettings());
    auto* again = find<SettingsQuietButton>("accountLeave");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isEnabled());
    EXPECT_EQ(again->title(), "Leaving…");
    again->click();
    if (QWidget* confirm = alert())
        confirm->findChild<QAbstractButton*>("settingsAlertAction")->click();
    QApplication::processEvents();
    server->releaseHeld();
    ASSERT_TRUE(spinUntil([&] {
        auto* button = find<SettingsQuietButton>("accountLeave");
        return button && button->isEnabled();
    }));
    EXPECT_EQ(server->log().count(leave), 1);

    shell()->openSettings(SettingsTab::team);
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>("teamMemberList") != nullptr; }));
    EXPECT_EQ(rosterLoads(), loaded);
}

TEST_F(SettingsShellTest, OpenAtLoginAndNotificationsSwitchedHereAreInEffect) {
    openReady();
    shell()->openSettings(SettingsTab::appearance);
    auto* atLogin = find<NativeSwitch>("settingsOpenAtLogin");
    ASSERT_TRUE(atLogin);
    atLogin->click();
    EXPECT_TRUE(QFile::exists(login->entryPath()));

    find<QAbstractButton>("settingsTurnOnNotifications")->click();
    EXPECT_EQ(services->native().notifier().consent(), NativeNotifier::Consent::granted);
    find<NativeSwitch>("settingsMuteNotifications")->click();
    EXPECT_TRUE(services->native().notifier().muted());
    // The subscribed workspace stops for input: muted, nothing is posted.
    const QString demo = QString::fromLatin1(DemoState::kDemoWorkspaceId);
    ASSERT_TRUE(spinUntil([&] { return services->native().notifications().hasLoaded(); }));
    ASSERT_TRUE(dev::setWorkspaceAttention(*server, demo, WorkspaceStatus::awaitingInput, true));
    services->native().refreshNow();
    ASSERT_TRUE(spinUntil([&] {
        for (const AttentionItem& item : services->native().attention())
            if (item.id == demo)
                return true;
        return false;
    }));
    EXPECT_TRUE(desktop.posted.isEmpty());
    // Unmuted from the same row, its next turn is announced.
    find<NativeSwitch>("settingsMuteNotifications")->click();
    EXPECT_FALSE(services->native().notifier().muted());
    ASSERT_TRUE(dev::setWorkspaceAttention(*server, demo, WorkspaceStatus::idle, true));
    services->native().refreshNow();
    ASSERT_TRUE(spinUntil([&] { return desktop.posted.size() == 1; }));
}

// Every tab of the settings, drawn in the window at its default size in both themes, to be
// looked at (under "settings-gallery" beside the test binary).
// A sign-in methods list that fails to load is asked for once: the failure and its way to
// try again are shown, and nothing more is requested until the person asks. (The section
// hides itself while it loads and shows itself with the failure; a load on its own showing
// asked again at once, dozens of times a second.)
TEST_F(SettingsShellTest, AFailingSignInMethodsListIsAskedForOnce) {
    for (int i = 0; i < 200; ++i)
        server->failNext("GET", "me/sso-links", 500, "internal");
    openReady();
    shell()->openSettings(SettingsTab::security);
    const auto asked = [&] { return server->log().count("GET me/sso-links"); };
    const auto failure = [&]() -> SettingsLoadFailure* {
        auto* section = find<QWidget>("signInMethods");
        return section ? section->findChild<SettingsLoadFailure*>() : nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return failure() != nullptr; }));
    // Ten seconds on the clock, and real time enough for a storm to show.
    for (int i = 0; i < 10; ++i) {
        clock.advance(std::chrono::seconds(1));
        test::runEventsFor(100);
    }
    EXPECT_EQ(asked(), 1);
    SettingsLoadFailure* shown = failure();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_GT(shown->height(), 0);
    const QStringList texts = [&] {
        QStringList all;
        for (const QLabel* label : shown->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains("Varnu is having trouble right now. Try again in a moment."))
        << texts.join(" | ").toStdString();
    ASSERT_TRUE(shown->retryButton()->isVisible());

    // Trying again asks once more, and only once.
    shown->retryButton()->click();
    ASSERT_TRUE(spinUntil([&] { return asked() == 2 && failure() != nullptr; }));
    test::runEventsFor(1000);
    EXPECT_EQ(asked(), 2);
}

// Connecting and disconnecting a provider from the Security tab against the control plane.
// The browser trip is answered as the desktop would: the provider's page redirects to the
// app's scheme, and the callback comes back to the running app.
TEST_F(SettingsShellTest, SignInMethodsConnectAndDisconnectThroughTheControlPlane) {
    QNetworkAccessManager network;
    QList<QUrl> opened;
    WebAuthSession browser([&](const QUrl& url) {
        opened << url;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&browser, reply] {
            reply->deleteLater();
            browser.deliver(QString::fromUtf8(reply->rawHeader("Location")));
        });
        return true;
    });
    services->auth().setWebAuth(&browser);
    const auto restore = qScopeGuard([&] { services->auth().setWebAuth(&services->webAuth()); });
    auto& browserSide = server->area<dev::SsoBrowserArea>();
    browserSide.browserUserId = QString::fromLatin1(DemoState::kDemoUserId);
    auto& linked = browserSide.links[QString::fromLatin1(DemoState::kDemoUserId)];

    openReady();
    shell()->openSettings(SettingsTab::security);
    ASSERT_TRUE(spinUntil([&] { return find("connect_github") && find("connect_google"); }))
        << server->log().join(", ").toStdString() << " section "
        << (find<QWidget>("signInMethods") != nullptr);
    EXPECT_TRUE(linked.empty());
    find("connect_github")->click();
    ASSERT_TRUE(spinUntil([&] { return find<QLabel>("signInDone") != nullptr; }, 20000));
    EXPECT_EQ(find<QLabel>("signInDone")->text(),
              "GitHub is connected. You can sign in to Varnu with it from now on.");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), "/auth/sso/github/link");
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].provider, "github");
    ASSERT_TRUE(spinUntil([&] { return find("disconnect_github") != nullptr; }));
    EXPECT_FALSE(find("connect_github"));
    EXPECT_TRUE(find("disconnect_github")->isEnabled());  // the password is still a way in

    // Disconnect asks first; Cancel sends nothing.
    find("disconnect_github")->click();
    ASSERT_TRUE(alert());
    alert()->findChild<QAbstractButton*>("settingsAlertCancel")->click();
    QApplication::processEvents();
    EXPECT_FALSE(server->log().contains("DELETE me/sso-links/github"));
    find("disconnect_github")->click();
    ASSERT_TRUE(alert());
    alert()->findChild<QAbstractButton*>("settingsAlertAction")->click();
    ASSERT_TRUE(spinUntil([&] { return find("connect_github") != nullptr; }));
    EXPECT_EQ(server->log().count("DELETE me/sso-links/github"), 1);
    EXPECT_TRUE(linked.empty());

    // An account without a password whose only way in is one provider cannot lose it.
    find("connect_google")->click();
    ASSERT_TRUE(spinUntil([&] { return find("disconnect_google") != nullptr; }, 20000));
    me().password.clear();
    find("refreshSignInMethods")->click();
    ASSERT_TRUE(spinUntil([&] {
        auto* only = find("disconnect_google");
        return only && !only->isEnabled();
    }));
    EXPECT_EQ(linked.size(), 1u);
}

// Tab walks the security page as it is drawn: the sign-in providers, built once their list
// has loaded, come where they stand and not after everything else.
TEST_F(SettingsShellTest, TabWalksThePageInTheOrderItIsDrawn) {
    openReady();
    shell()->openSettings(SettingsTab::security);
    ASSERT_TRUE(spinUntil([&] {
        return find("connect_github") && find("connect_google") && find("copyFingerprint");
    }));
    QApplication::processEvents();
    QWidget* start = detail()->backButton();
    start->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(start->hasFocus());
    QList<QWidget*> walked;
    for (int i = 0; i < 200; ++i) {
        QWidget* at = QApplication::focusWidget();
        if (!at || !detail()->isAncestorOf(at) || walked.contains(at))
            break;
        walked << at;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    QStringList names;
    for (QWidget* w : walked)
        names << w->objectName();
    const auto at = [&](const char* name) { return names.indexOf(QString::fromLatin1(name)); };
    for (const char* name :
         {"connect_github", "connect_google", "refreshSignInMethods", "showRevokedKeys",
          "refreshDeviceKeys", "copyFingerprint", "revokeKey"})
        EXPECT_GE(at(name), 0) << name << " in " << names.join(", ").toStdString();
    // Down the page, never back up: a control reached later stands no higher on the page
    // (measured on the page as it scrolls, not on the screen).
    auto* pane = qobject_cast<QScrollArea*>(detail()->pane());
    if (!pane)
        pane = detail()->pane()->findChild<QScrollArea*>();
    const auto onPage = [&](QWidget* w) {
        QRect r(w->mapTo(detail(), QPoint()), w->size());
        if (pane && pane->widget() && pane->widget()->isAncestorOf(w))
            r.translate(0, pane->verticalScrollBar()->value());
        return r;
    };
    QList<QRect> places;
    for (QWidget* w : walked)
        places << onPage(w);
    for (qsizetype i = 1; i < walked.size(); ++i)
        EXPECT_GT(places[i].bottom(), places[i - 1].top())
            << names[i - 1].toStdString() << " then " << names[i].toStdString();
    // Shift+Tab walks back the same way.
    QWidget* last = walked.back();
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), walked[walked.size() - 2]);
}

// Return presses the focused button as Space does, and a button that goes busy hands the
// focus to its neighbour on the page, never to the window's top bar.
TEST_F(SettingsShellTest, ReturnPressesAButtonAndTheFocusStaysOnThePage) {
    openReady();
    shell()->openSettings(SettingsTab::invites);
    ASSERT_TRUE(spinUntil([&] { return find("inviteMint") && find("inviteMint")->isVisible(); }));
    struct Case {
        SettingsTab tab;
        const char* button;
        const char* call;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {SettingsTab::invites, "inviteMint", "^POST me/beta-invites$", [] {}},
        {SettingsTab::team, "sendInvite", "^POST accounts/[^/]+/invitations$",
         [&] {
             auto* email = find<VarnuField>("inviteEmail");
             ASSERT_TRUE(email);
             email->lineEdit()->setFocus();
             QTest::keyClicks(email->lineEdit(), "sam@example.com");
         }},
        {SettingsTab::feedback, "feedbackSend", "^POST feedback$",
         [&] {
             auto* subject = find<QLineEdit>("feedbackSubjectEdit");
             ASSERT_TRUE(subject);
             subject->setFocus();
             QTest::keyClicks(subject, "Tabs are lost");
             auto* details = find<QWidget>("feedbackDetailsEdit");
             details->setFocus();
             QTest::keyClicks(details, "After sending, the focus goes to the top bar.");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        shell()->openSettings(c.tab);
        ASSERT_TRUE(spinUntil([&] { return find(c.button) && find(c.button)->isVisible(); }));
        c.prepare();
        QAbstractButton* button = find(c.button);
        ASSERT_TRUE(button->isEnabled());
        button->setFocus(Qt::TabFocusReason);
        const QRegularExpression call(QString::fromLatin1(c.call));
        const qsizetype before = server->log().filter(call).size();
        QTest::keyClick(button, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return server->log().filter(call).size() == before + 1; }))
            << server->log().join(", ").toStdString();
        // Busy, then done: the focus never left the page.
        const auto onPage = [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && detail()->isAncestorOf(focus);
        };
        EXPECT_TRUE(onPage());
        EXPECT_TRUE(spinUntil([&] {
            auto* kit = qobject_cast<KitButton*>(find(c.button));
            return kit && !kit->isBusy();
        }));
        QApplication::processEvents();
        EXPECT_TRUE(onPage()) << (QApplication::focusWidget()
                                      ? QApplication::focusWidget()->objectName().toStdString()
                                      : "nothing");
    }
}

// Back and Escape lead where the person came from; Escape in a field with typing in it
// steps out to Back first and keeps the typing. Opened, the settings have the keyboard at
// their tab list, on the tab shown (not on what opened them, nor on the top bar), and
// Escape from there leaves them too.
TEST_F(SettingsShellTest, BackAndEscapeLeaveTheSettingsForWhereThePersonWas) {
    openReady();
    const VarnuTab workspace =
        VarnuTab::workspace(QString::fromLatin1(DemoState::kDemoWorkspaceId));
    shell()->tabs().openWorkspace(workspace.payload());
    // From the account menu, while the keyboard is on the workspace page, which goes.
    ASSERT_TRUE(spinUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->objectName() == QLatin1String("terminalView");
    }));
    auto* actions =
        shell()->findChild<WorkspaceDetail*>()->findChild<QAbstractButton*>("workspaceActions");
    ASSERT_TRUE(actions);
    actions->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(actions->hasFocus());
    auto* item = main->findChild<QAction*>("accountSettings");
    ASSERT_TRUE(item);
    item->trigger();
    ASSERT_TRUE(onSettings());
    QApplication::processEvents();
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName().toStdString(),
              "settingsRail_" + SettingsCatalog::raw(detail()->shownTab()).toStdString());
    EXPECT_TRUE(first->isVisible());
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(shell()->tabs().active(), workspace);

    shell()->openSettings(SettingsTab::profile);
    ASSERT_TRUE(onSettings());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "settingsRail_profile");
    QWidget* back = detail()->backButton();
    ASSERT_TRUE(back->isVisible());
    EXPECT_GT(back->width(), 0);
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Return);
    EXPECT_EQ(shell()->tabs().active(), workspace);

    shell()->tabs().setActive(VarnuTab::news());
    shell()->openSettings(SettingsTab::invites);
    ASSERT_TRUE(spinUntil([&] { return find<SettingsFieldRow>("inviteDraftEmail") != nullptr; }));
    QLineEdit* email = find<SettingsFieldRow>("inviteDraftEmail")->field()->lineEdit();
    email->setFocus();
    QTest::keyClicks(email, "ada@example.com");
    QTest::keyClick(email, Qt::Key_Escape);
    ASSERT_TRUE(onSettings());
    EXPECT_EQ(QApplication::focusWidget(), detail()->backButton());
    EXPECT_EQ(email->text(), "ada@example.com");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(shell()->tabs().active(), VarnuTab::news());
}

TEST_F(SettingsShellTest, EveryTabDrawsInBothThemes) {
    const QString out =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("settings-gallery");
    QDir().mkpath(out);
    const QDateTime then = DemoState::now().addDays(-2);
    dev::teamArea(*server).deviceKeys[DemoState::kDemoUserId] = {
        {"d1", "Work laptop", "macos", QString(64, u'a'), then, then, {}},
        {"d2", "Old phone", "mobile", QString(64, u'b'), then, {}, {}}};
    test::seedTeamGallery(*server);
    for (const bool dark : {false, true}) {
        test::ScopedTheme themed(dark);
        openReady();
        main->resize(1400, 900);
        // The one-time offer to turn notifications on would sit over the pages.
        if (auto* notNow = shell()->findChild<QAbstractButton*>("consentNotNow"))
            notNow->click();
        for (SettingsTab tab : SettingsCatalog::all()) {
            shell()->openSettings(tab);
            if (tab == SettingsTab::security)
                spinUntil([&] { return find<QWidget>("deviceKeyList") != nullptr; });
            if (tab == SettingsTab::team)
                spinUntil([&] { return find<QWidget>("teamMemberList") != nullptr; });
            if (tab == SettingsTab::invites)
                spinUntil([&] { return find<QWidget>("inviteList") != nullptr; });
            if (tab == SettingsTab::activity)
                spinUntil([&] {
                    auto* list = find<ActivityEventList>("activityEventList");
                    return list && !list->rows().empty() && find<QWidget>("activityHost");
                });
            if (tab == SettingsTab::agents)
                spinUntil([&] {
                    auto* state = find<QWidget>("agentsState");
                    return state && !state->inherits("varnu::BillingWorking");
                });
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            const QImage shot = main->grab().toImage();
            EXPECT_GT(test::distinctColours(shot), 8) << SettingsCatalog::raw(tab).toStdString();
            const QString file = QStringLiteral("%1/settings-%2-%3.png")
                                     .arg(out, SettingsCatalog::raw(tab),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(shot.save(file)) << file.toStdString();
        }
        delete main;
    }
}

}  // namespace
}  // namespace varnu
