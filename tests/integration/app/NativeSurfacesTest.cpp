// The coordinator's surfaces in the main window and beside it, against the development
// control plane: the offer to turn notifications on (and what it changes), quick open,
// the settings rows and the tray.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "app/AppServices.h"
#include "app/RootRouting.h"
#include "app/ui/MainWindow.h"
#include "app/ui/NativeCommands.h"
#include "app/ui/NativeTray.h"
#include "app/ui/RootScreens.h"
#include "app/ui/RootView.h"
#include "app/ui/WindowBand.h"
#include "app/ui/WorkspaceListView.h"
#include "devserver/DemoState.h"
#include "devserver/DownloadsArea.h"
#include "devserver/WorkspaceAttention.h"
#include "features/native/AppUpdate.h"
#include "features/native/NativeNotifier.h"
#include "features/native/VarnuNative.h"
#include "features/native/WorkspaceNotificationSubscriptions.h"
#include "features/native/ui/NativeBanners.h"
#include "features/native/ui/NativeButton.h"
#include "features/native/ui/NativeNotice.h"
#include "features/native/ui/NativeQuickOpenPanel.h"
#include "features/native/ui/NativeSettingsSection.h"
#include "features/native/ui/NativeSwitch.h"
#include "features/native/ui/NativeWorkspaceRow.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "features/workspace/ui/WorkspaceHeader.h"
#include "platform/LaunchAtLogin.h"
#include "platform/LauncherBadge.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RenderChecks.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"
#include "support/StandInNotificationServer.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/GuestAPI.h"
#include "wire/WireNotifications.h"

namespace varnu {
namespace {

using test::spinUntil;

// Drives the coordinator through the widgets that show it, over a recording desktop in place of a
// real notification server. Each fixture test starts with a signed-in account subscribed to the
// demo workspace; most call openReady to bring the window up before they act. Calling makeServices
// again stands for a restart, since the settings file and the secrets outlive the services. Tests
// change the development server's data directly and pull it in with refreshNow, then spin the
// event loop until the change shows. A negative check follows a wait for something the same
// refresh brings, or a turn of the event loop, so that it does not pass merely by being early.
const QString kSurfacesDemo = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);

class NativeSurfacesTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        // Set ahead of the base set-up, so whatever that does with the clock already sees the
        // present time.
        clock.setNow(QDateTime::currentDateTimeUtc());
        SignedInFixture::SetUp();
        // Points update checks at the development server, where tests publish or script
        // downloads/linux-latest.txt.
        Endpoints::setDownloadsBaseForTesting(base().resolved(QUrl("downloads/")));
        // The autostart folder lies in the temporary directory, so switching this on writes there
        // and not in the user's own session. It has to exist before makeServices, which passes its
        // pointer on.
        login = std::make_unique<LaunchAtLogin>(nullptr, dir.filePath("autostart"),
                                                QStringLiteral("/opt/varnu/bin/varnu"));
        makeServices();
    }
    // Leaves one subscription on the server before the app starts. The settings summary's count of
    // 1 and the posted notification both rest on it.
    void whileSignedIn(APIClient& first) override {
        test::runTask(
            subscribeToWorkspaceNotifications(first, kSurfacesDemo, NotificationSubRequest{}));
    }
    void TearDown() override {
        delete main;
        SignedInFixture::TearDown();
    }
    // The app's long-lived objects, as a new start of the app makes them.
    void makeServices() {
        // The window is built from the services, so it goes first. The old services are gone
        // before the new ones are made, so two sets do not work on the same settings at once.
        delete main;
        services.reset();
        // The desktop, badge and login entry go in as plain pointers and stay the fixture's. That
        // lets a test set `desktop.connected` or read `desktop.posted` from outside, and carries
        // them over a restart.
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
    void openMainWindow() {
        // The window deletes itself on close and the QPointer turns null, so a later call builds a
        // new one; while it is open, the same one is shown again.
        if (!main) {
            main = new MainWindow(services->context(), RootScreens::defaults(*services));
            main->setAttribute(Qt::WA_DeleteOnClose, true);
            main->resize(1200, 800);
        }
        main->show();
        services->native().start(services->model());
    }
    VarnuNative& native() { return services->native(); }
    // Null while there is no window, and also while the root view shows some other screen, such as
    // sign-in. Wait for it before using it.
    WorkspaceListView* shell() const {
        return main ? qobject_cast<WorkspaceListView*>(main->rootView()->screen()) : nullptr;
    }
    // The window up on the demo organisation, with the consent read.
    void openReady() {
        openMainWindow();
        ASSERT_TRUE(spinUntil([&] {
            // All three are needed: the shell on screen, its banner band made, and the workspaces
            // loaded. Tests read each of them straight after this returns.
            return shell() && shell()->banners() && !services->model().workspaces().isEmpty();
        }));
        // Waited for apart from the workspaces, because having those does not show that the
        // subscriptions have been read.
        ASSERT_TRUE(spinUntil([&] { return native().notifications().hasLoaded(); }));
    }
    QWidget* consentCard() const {
        return shell() ? shell()->findChild<QWidget*>("nativeConsentBanner") : nullptr;
    }
    // isVisibleTo asks whether the card is hidden within the shell, so the answer does not depend
    // on the window itself being shown.
    bool consentShown() const { return consentCard() && consentCard()->isVisibleTo(shell()); }
    // `in` must not be null. The result is null when no button has that name.
    QAbstractButton* button(QWidget* in, const char* name) const {
        return in->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    test::RecordingNotifications desktop;
    LauncherBadge badge{nullptr, QStringLiteral("no-such-bus")};
    std::unique_ptr<LaunchAtLogin> login;
    QPointer<MainWindow> main;
};

TEST_F(NativeSurfacesTest, TurningNotificationsOnFromTheOfferPostsTheNextWaitingWorkspace) {
    openReady();
    ASSERT_TRUE(spinUntil([&] { return consentShown(); }));
    EXPECT_EQ(native().notifier().consent(), NativeNotifier::Consent::notAsked);

    // Before anyone answers, a workspace that stops for input is counted, not posted.
    ASSERT_TRUE(
        dev::setWorkspaceAttention(*server, kSurfacesDemo, WorkspaceStatus::awaitingInput, true));
    // Asks for a refresh directly, so the manual clock need not be moved to the next poll.
    native().refreshNow();
    // The demo data already has one workspace waiting, and the one just flipped makes two.
    ASSERT_TRUE(spinUntil([&] { return native().attention().size() == 2; }));
    // Read only once the refresh has arrived, so an empty list means the missing consent held the
    // notification back, not that the change was still on its way.
    EXPECT_TRUE(desktop.posted.isEmpty());

    button(consentCard(), "consentTurnOn")->click();
    EXPECT_FALSE(consentShown());  // at once
    EXPECT_EQ(native().notifier().consent(), NativeNotifier::Consent::granted);
    // Both answers are kept in the settings: permission to post, and the fact that the offer was
    // made.
    EXPECT_TRUE(UserDefaults::notificationsAllowed.read(*settings));
    EXPECT_TRUE(UserDefaults::notificationsOffered.read(*settings));

    // The next turn of the subscribed workspace is announced.
    ASSERT_TRUE(dev::setWorkspaceAttention(*server, kSurfacesDemo, WorkspaceStatus::idle, true));
    // The attention flag stays true while the status goes from awaitingInput to idle, so the
    // change of status alone makes this a new turn. The count of one leaves out the turn seen
    // before consent.
    native().refreshNow();
    ASSERT_TRUE(spinUntil([&] { return desktop.posted.size() == 1; }));
    EXPECT_EQ(desktop.posted[0].key, NativeNotifier::keyOf(kSurfacesDemo));
}

// A desktop may have no tray at all: the offer sends the person to the switch that is always
// there, and speaks of no other platform's machinery.
TEST_F(NativeSurfacesTest, TheOfferPointsAtTheSettingsSwitch) {
    openReady();
    ASSERT_TRUE(spinUntil([&] { return consentShown(); }));
    // The explanation is one press away, behind Details.
    button(consentCard(), "consentDetailsToggle")->click();
    const QStringList texts = test::visibleTexts(*consentCard());
    // missingTexts returns the phrases that were not found, so an empty result means the sentence
    // is on screen. The visible texts are printed on failure to show what stood there instead.
    EXPECT_TRUE(test::missingTexts(*consentCard(), {"later in Settings ▸ Appearance."}).isEmpty())
        << texts.join(" | ").toStdString();
    EXPECT_FALSE(texts.join(u'\n').contains("tray icon"));
    EXPECT_EQ(test::macOnlyWords(texts), QStringList());
}

TEST_F(NativeSurfacesTest, NotNowHidesTheOfferForGoodAndPostsNothing) {
    openReady();
    ASSERT_TRUE(spinUntil([&] { return consentShown(); }));
    button(consentCard(), "consentNotNow")->click();
    EXPECT_FALSE(consentShown());
    // Putting the offer off is not stored as a refusal: consent still reads notAsked. What keeps
    // the card away must therefore be remembered apart from the consent.
    EXPECT_EQ(native().notifier().consent(), NativeNotifier::Consent::notAsked);

    // A new start of the app remembers the answer.
    makeServices();
    // makeServices deleted the window, so it has to be opened again over the new services.
    openReady();
    // Gives a banner that was about to appear the chance to do so before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(consentShown());
    ASSERT_TRUE(
        dev::setWorkspaceAttention(*server, kSurfacesDemo, WorkspaceStatus::awaitingInput, true));
    native().refreshNow();
    // Proves the refresh was taken in, so the empty list below says that nothing is posted after
    // "Not now", even for a subscribed workspace.
    ASSERT_TRUE(spinUntil([&] { return native().attention().size() == 2; }));
    EXPECT_TRUE(desktop.posted.isEmpty());
}

TEST_F(NativeSurfacesTest, TheOfferIsNeverMadeWhereNothingCanBePosted) {
    // SetUp has already built services over a connected desktop. They are made again so that the
    // new ones find it unconnected from their start.
    desktop.connected = false;
    makeServices();
    openReady();
    QCoreApplication::processEvents();
    EXPECT_FALSE(consentShown());
    // An offer that was not shown is not recorded as made, so it is not used up on a desktop that
    // could not have kept its promise.
    EXPECT_FALSE(UserDefaults::notificationsOffered.read(*settings));
}

TEST_F(NativeSurfacesTest, TheNoticeSitsAboveTheOfferAndDismissingItClearsIt) {
    openReady();
    ASSERT_TRUE(spinUntil([&] { return consentShown(); }));
    native().setNotice(QStringLiteral("Varnu can't find that workspace."));
    QWidget* noticeCard = shell()->findChild<QWidget*>("nativeNoticeCard");
    ASSERT_TRUE(noticeCard);
    ASSERT_TRUE(spinUntil([&] { return noticeCard->isVisibleTo(shell()); }));
    // geometry() is relative to the parent, so this comparison needs both cards to sit in the same
    // column.
    EXPECT_LT(noticeCard->geometry().bottom(), consentCard()->geometry().top());
    // The column keeps clear of the band's edges, centred, and stays narrow in a wide window.
    auto* band = qobject_cast<NativeBanners*>(shell()->banners());
    ASSERT_TRUE(band);
    const QRect column = band->column()->geometry();
    // The 1200-pixel window is wide enough for the cap to apply, so the width is the maximum less
    // a margin on each side, and not a share of the band.
    EXPECT_EQ(column.width(), NativeBanners::kMaxWidth - 2 * NativeBanners::kSideMargin);
    // Allows one pixel for rounding: with 401 pixels left over the halves are 200 and 201, and
    // either may come first.
    EXPECT_NEAR(column.x(), (band->width() - column.width()) / 2, 1);
    EXPECT_GE(column.x(), NativeBanners::kSideMargin);

    button(noticeCard, "nativeNoticeDismiss")->click();
    // Dismissing clears the coordinator's notice, not just the card, so other surfaces that show
    // it lose it too.
    EXPECT_FALSE(native().notice());
    EXPECT_FALSE(noticeCard->isVisibleTo(shell()));
}

// The offer takes its own room above the page: the dashboard's controls and a workspace
// page's header sit below it, uncovered, and Tab reaches its buttons before the page's.
TEST_F(NativeSurfacesTest, TheOfferPushesThePageDownAndTabReachesItWhereItIsDrawn) {
    openReady();
    ASSERT_TRUE(spinUntil([&] { return consentShown(); }));
    // Lets the layout settle, since the positions read below are stale until it has run.
    QCoreApplication::processEvents();
    // The card and the page's controls have different parents, so their positions are brought into
    // the shell's coordinates before they are compared.
    auto inShell = [&](QWidget* w) { return QRect(w->mapTo(shell(), QPoint()), w->size()); };
    const QRect offer = inShell(consentCard());
    for (const char* name : {"overviewFilter", "overviewNewWorkspace", "overviewLenses"}) {
        auto* control = shell()->page()->findChild<QWidget*>(name);
        ASSERT_TRUE(control) << name;
        EXPECT_GE(inShell(control).top(), offer.bottom()) << name;
    }
    QAbstractButton* turnOn = button(consentCard(), "consentTurnOn");
    QAbstractButton* notNow = button(consentCard(), "consentNotNow");
    auto* filter = shell()->page()->findChild<QWidget*>("overviewFilter");
    // Walking the Tab chain from the offer's first button: the second one, then the page.
    std::vector<QWidget*> chain;
    // The focus chain is a ring, so the walk ends on coming back to `turnOn`; the cap of 400 ends
    // it if that does not happen. Widgets that Tab would pass over or that are hidden are left
    // out. `turnOn` itself is not in the list, which puts the next stop at index 0.
    for (QWidget* w = turnOn->nextInFocusChain(); w != turnOn && chain.size() < 400;
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(shell()))
            chain.push_back(w);
    // Where a control (or the field inside it) comes in the chain.
    auto at = [&](QWidget* control) {
        // A control that is not in the chain gives chain.size(), because find_if then returns
        // end(). An absent control therefore sorts last instead of failing by itself.
        return std::find_if(chain.begin(), chain.end(),
                            [&](QWidget* w) { return w == control || control->isAncestorOf(w); }) -
               chain.begin();
    };
    EXPECT_EQ(at(notNow), 0);
    // Shows that the filter was really found; without this, a missing filter would count as last
    // and satisfy the order check below. It also fails on an empty chain, where index 0 would mean
    // nothing.
    EXPECT_LT(at(filter), qsizetype(chain.size()));
    EXPECT_LT(at(notNow), at(filter));

    // A workspace page: its header starts below the offer.
    shell()->tabs().openWorkspace(kSurfacesDemo);
    // processEvents can leave deferred deletions waiting, so the dashboard page that was replaced
    // is cleared first, and the new page is laid out afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(consentShown());
    auto* page = qobject_cast<WorkspaceDetail*>(shell()->page());
    ASSERT_TRUE(page);
    EXPECT_GE(inShell(page->header()).top(), inShell(consentCard()).bottom());
}

TEST_F(NativeSurfacesTest, QuickOpenFindsOpensAndCloses) {
    openReady();
    QAction* find = main->findChild<QAction*>("menu.findWorkspace");
    ASSERT_TRUE(find);
    EXPECT_EQ(find->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    // The command is greyed at first, and triggering a disabled action does nothing.
    ASSERT_TRUE(spinUntil([&] { return find->isEnabled(); }));
    find->trigger();
    ASSERT_TRUE(spinUntil([&] { return shell()->quickOpenSheet(); }));
    auto* panel = shell()->quickOpenSheet()->findChild<NativeQuickOpenPanel*>();
    ASSERT_TRUE(panel);
    // Without a query, every workspace, what needs the person first.
    const QStringList all = panel->listedIds();
    EXPECT_EQ(all.size(), services->model().workspaces().size());
    // The demo data's waiting workspace leads the list, though nothing has been typed to rank it.
    EXPECT_EQ(all.first(), "w_fix");

    // The highlight stops at both ends.
    QLineEdit* field = panel->searchField();
    // The highlight starts at row 0, so Up has nowhere to go and must not wrap round to the end.
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(panel->highlighted(), 0);
    for (qsizetype i = 0; i < all.size() + 2; ++i)
        QTest::keyClick(field, Qt::Key_Down);
    // The loop presses Down more often than there are rows to move. With 5 rows it presses 7
    // times: 4 reach row 4 and the other 3 must leave the highlight there.
    EXPECT_EQ(panel->highlighted(), all.size() - 1);

    // Typing ranks and highlights the best match again.
    QTest::keyClicks(field, "fix-log");
    // The highlight stood on the last row, so 0 shows that typing put it back on the best match.
    EXPECT_EQ(panel->highlighted(), 0);
    ASSERT_FALSE(panel->listedIds().isEmpty());
    EXPECT_EQ(panel->listedIds().first(), "w_fix");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !shell()->quickOpenSheet(); }));
    // The coordinator's flag must follow the sheet. Were it to stay set, the state would say quick
    // open is up when nothing is on screen.
    EXPECT_FALSE(native().quickOpenPresented());
    EXPECT_EQ(shell()->tabs().active(), VarnuTab::workspace("w_fix"));

    // Escape closes without moving; a new opening starts empty.
    native().openQuickOpen();
    ASSERT_TRUE(spinUntil([&] { return shell()->quickOpenSheet(); }));
    // Each opening makes its own sheet, so the panel is looked up again; the earlier pointer
    // belongs to the one that closed.
    panel = shell()->quickOpenSheet()->findChild<NativeQuickOpenPanel*>();
    EXPECT_TRUE(panel->query().isEmpty());
    QTest::keyClicks(panel->searchField(), "zzz");
    EXPECT_TRUE(panel->listedIds().isEmpty());
    QTest::keyClick(panel->searchField(), Qt::Key_Return);  // nothing to open: stays up
    EXPECT_TRUE(native().quickOpenPresented());
    QTest::keyClick(panel->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !shell()->quickOpenSheet(); }));
    EXPECT_EQ(shell()->tabs().active(), VarnuTab::workspace("w_fix"));

    // Asking for the new-workspace sheet takes quick open down.
    native().openQuickOpen();
    ASSERT_TRUE(spinUntil([&] { return shell()->quickOpenSheet(); }));
    // Only the departure of quick open is checked: the two sheets are not to be up together.
    native().openNewWorkspace();
    ASSERT_TRUE(spinUntil([&] { return !shell()->quickOpenSheet(); }));
}

TEST_F(NativeSurfacesTest, QuickOpenSubtitlesNameHostBranchAndState) {
    // The three cases build on each other by copying: `live` drops the branch, and `noHost` copies
    // `live`, so it has no branch either.
    const QDateTime now = clock.now();
    Workspace failed;
    failed.agentHostHostname = QStringLiteral("build-01");
    failed.branch = QStringLiteral("main");
    failed.status = WorkspaceStatus::failed;
    Workspace live = failed;
    live.status = WorkspaceStatus::running;
    live.branch.reset();
    Workspace noHost = live;
    noHost.agentHostHostname.clear();
    noHost.needsAttention = true;
    // Host, branch and state are joined by a middle dot. Running adds no state and an unset branch
    // is left out, so `live` gives the host alone. An empty host keeps its place, so `noHost`
    // begins with the separator, and needing attention supplies its last part.
    EXPECT_EQ(NativeQuickOpenPanel::subtitle(failed, now), "build-01 \u00b7 main \u00b7 failed");
    EXPECT_EQ(NativeQuickOpenPanel::subtitle(live, now), "build-01");
    EXPECT_EQ(NativeQuickOpenPanel::subtitle(noHost, now), " \u00b7 needs you");
}

TEST_F(NativeSurfacesTest, SettingsRowsSwitchWhatTheyShow) {
    openReady();
    // Built on its own over the coordinator, without the settings page around it. As a local it is
    // destroyed before TearDown takes the services away.
    NativeSettingsSection section(native());
    section.show();
    auto* turnOn = qobject_cast<NativeButton*>(button(&section, "settingsTurnOnNotifications"));
    auto* mute = section.findChild<NativeSwitch*>("settingsMuteNotifications");
    ASSERT_TRUE(turnOn && mute);
    // The one prominent action of the section, shown and reached from the keyboard.
    EXPECT_TRUE(turnOn->isProminent());
    EXPECT_TRUE(turnOn->isVisible());
    EXPECT_GE(turnOn->height(), 28);
    // A button narrower than its size hint would cut its label.
    EXPECT_GE(turnOn->width(), turnOn->sizeHint().width());
    EXPECT_FALSE(mute->isEnabled());  // nothing to mute yet
    section.activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so the Tab
    // walk cannot start before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&section));
    // Tab goes to the section itself while nothing has the focus. Eight presses are the limit, so
    // a button that cannot be reached fails the check below instead of looping.
    for (int i = 0; i < 8 && QApplication::focusWidget() != turnOn; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &section,
                        Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), turnOn);
    // Pressed from the keyboard on purpose: Space must do what a click does. The handler runs
    // within the call, so the results are read without waiting.
    QTest::keyClick(turnOn, Qt::Key_Space);
    EXPECT_EQ(native().notifier().consent(), NativeNotifier::Consent::granted);
    // Once consent is given, the button makes way for a row that says notifications are on, and
    // muting becomes possible.
    EXPECT_FALSE(turnOn->isVisibleTo(&section));
    EXPECT_TRUE(section.findChild<QWidget*>("settingsNotificationsOn")->isVisibleTo(&section));
    ASSERT_TRUE(mute->isEnabled());
    mute->click();
    EXPECT_TRUE(native().notifier().muted());
    EXPECT_TRUE(UserDefaults::notificationsMuted.read(*settings));

    // The subscription count comes from the server's list.
    auto* summary = section.findChild<QLabel*>("settingsSubscriptionSummary");
    // The one workspace is the subscription made during sign-in. Only the start is compared,
    // because more text follows it.
    EXPECT_TRUE(summary->text().startsWith("1 workspace set to notify you."));

    auto* tray = section.findChild<NativeSwitch*>("settingsTrayIcon");
    // On with a fresh settings file, so showing the icon is the default.
    EXPECT_TRUE(tray->isChecked());
    tray->click();
    EXPECT_FALSE(native().menuBarVisible());
    EXPECT_FALSE(UserDefaults::menuBarVisible.read(*settings));

    auto* atLogin = section.findChild<NativeSwitch*>("settingsOpenAtLogin");
    EXPECT_FALSE(atLogin->isChecked());
    atLogin->click();
    // The switch acts through the fixture's login object, so its state and the entry file must
    // both agree with what the switch shows.
    EXPECT_EQ(login->state(), LaunchAtLogin::State::on);
    EXPECT_TRUE(QFile::exists(login->entryPath()));
    EXPECT_TRUE(atLogin->isChecked());
}

TEST(NativeSettingsSection, SummarisesTheSubscriptions) {
    // The first argument says whether the subscriptions have been read. While it is false the
    // count is ignored: 3 is passed here, yet the text names no number.
    EXPECT_EQ(NativeSettingsSection::subscriptionSummary(false, 3),
              "Varnu hasn't read your per-workspace notification settings on this computer yet.");
    EXPECT_TRUE(NativeSettingsSection::subscriptionSummary(true, 0).startsWith(
        "No workspace is set to notify you right now."));
    EXPECT_TRUE(NativeSettingsSection::subscriptionSummary(true, 1).startsWith(
        "1 workspace set to notify you."));
    EXPECT_TRUE(NativeSettingsSection::subscriptionSummary(true, 3).startsWith(
        "3 workspaces set to notify you."));
}

TEST(NativeTray, DrawsEveryCountAndSaysHowManyWait) {
    for (int count : {-1, 0, 1, 99, 100, 12345})
        EXPECT_FALSE(NativeTray::icon(count).isNull()) << count;
    // The count changes what is drawn; past 99 it no longer does.
    auto image = [](int count) { return NativeTray::icon(count).pixmap(64, 64).toImage(); };
    // Icons are compared as rendered 64 by 64 images, since two QIcon objects cannot be compared
    // for what they draw.
    EXPECT_NE(image(0), image(1));
    EXPECT_NE(image(1), image(99));
    EXPECT_EQ(image(100), image(12345));
    EXPECT_EQ(NativeTray::accessibleText(0), "Varnu");
    EXPECT_EQ(NativeTray::accessibleText(1), "Varnu \u2014 1 workspaces need you");
}

TEST_F(NativeSurfacesTest, TheTrayMenuListsWhatWaitsAndActsThroughTheCoordinator) {
    int quits = 0;
    // The quit callback only counts, so the test can trigger Quit without ending the application.
    NativeTray tray(native(), services->model(), [&] { ++quits; });
    // The offscreen platform has no tray: nothing shows, nothing fails, and closing the last
    // window still quits.
    EXPECT_FALSE(tray.isShown());
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    openReady();
    // Looks the action up by name on each use. The menu's items come and go with the coordinator's
    // state, so a pointer kept from earlier may no longer be in it.
    auto item = [&](const char* name) {
        return tray.menu()->findChild<QAction*>(QString::fromLatin1(name));
    };
    // The menu follows the model through the event loop, so a loaded window does not mean that the
    // items are there yet.
    ASSERT_TRUE(spinUntil([&] {
        return item("tray.workspace") && item("tray.find") && item("tray.find")->isEnabled();
    }));
    // A copy, so the count and the first id stay put whatever a later refresh does to the
    // coordinator's list.
    const QList<AttentionItem> waiting = native().attention();
    ASSERT_FALSE(waiting.isEmpty());
    EXPECT_EQ(item("tray.header")->text(),
              QStringLiteral("Varnu \u2014 %1 waiting").arg(waiting.size()));
    QAction* row = item("tray.workspace");
    const QString first = waiting.first().id;
    EXPECT_EQ(row->data().toString(), first);
    // The row carries the workspace's id as its data, and triggering it must lead to that
    // workspace's tab in the main window.
    row->trigger();
    ASSERT_TRUE(spinUntil([&] { return shell()->tabs().active() == VarnuTab::workspace(first); }));

    ASSERT_TRUE(item("tray.notifications"));
    item("tray.notifications")->trigger();
    EXPECT_EQ(native().notifier().consent(), NativeNotifier::Consent::granted);
    // The item offers to turn notifications on, so it leaves the menu once consent is given.
    ASSERT_TRUE(spinUntil([&] { return !item("tray.notifications"); }));

    item("tray.find")->trigger();
    ASSERT_TRUE(spinUntil([&] { return shell()->quickOpenSheet(); }));
    item("tray.quit")->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(NativeSurfacesTest, TheLatestBuildIsReadFromTheDownloadHostOrNotAtAll) {
    GuestAPI guest;
    // A reference into the server's own state: assigning to it changes what the next request gets,
    // and nullopt means that nothing is published.
    std::optional<QByteArray>& published = server->area<dev::DownloadsArea>().latest;
    struct Case {
        const char* name;
        std::optional<QByteArray> body;
        std::optional<qint64> want;
    };
    // Surrounding white space and a leading plus sign are accepted, but the rest must be a whole
    // number: "1.2.3" and "build 12" give nothing, not the 1 or the 12 inside them.
    const Case cases[] = {
        {"trimmed", QByteArray("  1234\n"), 1234},
        {"signed", QByteArray("+17"), 17},
        {"dotted", QByteArray("1.2.3"), std::nullopt},
        {"word", QByteArray("build 12"), std::nullopt},
        {"empty", QByteArray(""), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        published = c.body;
        EXPECT_EQ(test::runTask(guest.latestBuild()), c.want) << c.name;
    }
    published = QByteArray("99\n");
    // The failure is used up by one request, while the published "99" stays in place. A result of
    // 99 here would mean that the status was ignored.
    server->failNext("GET", "downloads/linux-latest.txt", 500, "boom");
    EXPECT_EQ(test::runTask(guest.latestBuild()), std::nullopt);
    // A success that is not 200 does not carry the file.
    dev::Script partial;
    // The body is the same number the file holds, so only the 203 status can account for the empty
    // result.
    partial.respond = dev::Response::text("99\n", 203);
    server->scriptNext("GET", "downloads/linux-latest.txt", partial);
    EXPECT_EQ(test::runTask(guest.latestBuild()), std::nullopt);
    // With both scripted replies used up, the published file is read again.
    EXPECT_EQ(test::runTask(guest.latestBuild()), 99);
    // Nobody listening: no number, no error.
    Endpoints::setDownloadsBaseForTesting(QUrl("http://127.0.0.1:9/downloads/"));
    // A refused connection ends in the same nullopt as a bad reply, so callers have a single "not
    // known" case to handle.
    EXPECT_EQ(test::runTask(guest.latestBuild()), std::nullopt);
}

TEST_F(NativeSurfacesTest, TheUpdateBandOffersANewerBuildAndCheckForUpdatesRunsOnePass) {
    openReady();
    AppUpdate& update = services->update();
    // Every build number below is derived from this one, so the test does not depend on which
    // build it runs in.
    const qint64 running = update.runningBuild();
    // Looked up on each use, because the band exists only while there is something to offer.
    auto band = [&] { return main->findChild<WindowBand*>("bandUpdate"); };
    QAction* check = main->findChild<QAction*>("menu.checkForUpdates");
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(main->findChild<QMenu*>("menu.help")->menuAction()->isEnabled());

    // The same build: nothing to offer, and the command says so in the window's notice.
    auto notice = [&] { return main->findChild<QWidget*>("nativeNoticeCard"); };
    server->area<dev::DownloadsArea>().latest = QByteArray::number(running) + '\n';
    check->trigger();
    ASSERT_TRUE(spinUntil([&] { return update.state().kind != AppUpdateState::Kind::unknown; }));
    // The command is greyed while a check runs, so its coming back marks the end of the pass.
    ASSERT_TRUE(spinUntil([&] { return check->isEnabled(); }));
    EXPECT_EQ(check->text(), "Check for Updates\u2026");
    EXPECT_EQ(update.state(), AppUpdateState::current(running));
    EXPECT_FALSE(band());
    // The person asked by hand, so a result with nothing to offer still needs an answer. It goes
    // to the notice, since there is no band.
    EXPECT_EQ(native().notice(), upToDateText(update.runningShortVersion(), running));
    ASSERT_TRUE(spinUntil([&] { return notice() && notice()->isVisible(); }));
    EXPECT_GT(notice()->height(), 0);
    // A check the host does not answer says nothing, not the last answer again.
    native().setNotice(std::nullopt);
    server->failNext("GET", "downloads/linux-latest.txt", 500, "boom");
    check->trigger();
    // Waiting for the command to grey first shows that the pass has begun; otherwise the next wait
    // could succeed before anything had happened.
    ASSERT_TRUE(spinUntil([&] { return !check->isEnabled(); }));
    ASSERT_TRUE(spinUntil([&] { return check->isEnabled(); }));
    // The notice was cleared before this check, so anything here would come from the failed pass.
    EXPECT_EQ(native().notice(), std::nullopt);
    // A failed check leaves the last known state standing and does not go back to unknown.
    EXPECT_EQ(update.state(), AppUpdateState::current(running));

    // A newer build: the band, with its text, until "Not now".
    server->area<dev::DownloadsArea>().latest = QByteArray::number(running + 1) + '\n';
    check->trigger();
    ASSERT_TRUE(spinUntil([&] { return band() && band()->isVisibleTo(main); }));
    // The text is put together from the running version, the running build and the offered one,
    // here one higher.
    EXPECT_EQ(band()->spec().text,
              updateBandText(update.runningShortVersion(), running, running + 1));
    auto* later = band()->findChild<QAbstractButton*>("bandNotNow");
    ASSERT_TRUE(later);
    ASSERT_TRUE(band()->findChild<QAbstractButton*>("bandDownload"));
    later->click();
    ASSERT_TRUE(spinUntil([&] { return !band(); }));
    // The same offer again stays hidden; a later build shows again.
    test::runTask(update.checkNow());
    // runTask returns when the check is over; the event loop then gets a turn, so a band that was
    // going to show would be up by now.
    QCoreApplication::processEvents();
    EXPECT_FALSE(band());
    server->area<dev::DownloadsArea>().latest = QByteArray::number(running + 2) + '\n';
    test::runTask(update.checkNow());
    // "Not now" holds for the build it was given to: running + 1 stays hidden, while running + 2
    // is a new offer.
    ASSERT_TRUE(spinUntil([&] { return band(); }));
    // The host going quiet changes nothing.
    server->area<dev::DownloadsArea>().latest.reset();
    test::runTask(update.checkNow());
    // With nothing published the check learns no number, so the offer made last is kept.
    EXPECT_EQ(update.offeredBuild(), running + 2);
}

TEST_F(NativeSurfacesTest, TheTrayMenuSaysWhyItListsNothingInEachState) {
    // Made before a window exists, so the menu is seen in each state from starting up to signed
    // out.
    NativeTray tray(native(), services->model(), [] {});
    auto texts = [&] {
        QStringList out;
        for (QAction* a : tray.menu()->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    };
    auto item = [&](const char* name) {
        return tray.menu()->findChild<QAction*>(QString::fromLatin1(name));
    };
    // Before the first window: the model is still starting.
    ASSERT_TRUE(spinUntil([&] { return item("tray.header"); }));
    EXPECT_TRUE(texts().contains("Varnu is starting up.")) << texts().join('|').toStdString();
    EXPECT_EQ(item("tray.header")->text(), "Varnu \u2014 starting\u2026");
    // Searching needs the list of workspaces, which is not there yet, while Settings can be opened
    // already.
    EXPECT_FALSE(item("tray.find")->isEnabled());
    EXPECT_TRUE(item("tray.settings")->isEnabled());

    openReady();
    ASSERT_TRUE(spinUntil([&] { return item("tray.workspace"); }));
    // A sealed workspace waiting shows the lock.
    bool lockShown = false;
    // One matching row is enough. A row counts only with both an icon and the lock's tooltip, so
    // an icon of another kind is not taken for the lock.
    for (QAction* a : tray.menu()->findChildren<QAction*>("tray.workspace"))
        lockShown |= !a->icon().isNull() && a->toolTip() == NativeWorkspaceRow::lockTip();
    const bool anySealed = std::any_of(native().attention().begin(), native().attention().end(),
                                       [](const AttentionItem& i) { return i.e2eEnabled; });
    // Compared with the coordinator's own list instead of a fixed answer, so the check holds
    // whether or not the demo data has a sealed workspace waiting.
    EXPECT_EQ(lockShown, anySealed);
    EXPECT_EQ(item("tray.refresh")->text().startsWith("Refresh"), true);

    // The coordinator's notice comes first, and the menu dismisses it.
    native().setNotice(QStringLiteral("Settings & more couldn't open."));
    ASSERT_TRUE(spinUntil([&] { return item("tray.notice"); }));
    // Qt takes a single ampersand in an action's text as the mark for a shortcut letter, so it is
    // doubled to be drawn as one.
    EXPECT_EQ(item("tray.notice")->text(), "Settings && more couldn't open.");
    item("tray.noticeDismiss")->trigger();
    EXPECT_FALSE(native().notice());

    // Signed out: the message and the way back in.
    test::runTask(services->api().logOut());
    ASSERT_TRUE(spinUntil([&] { return item("tray.message"); }));
    EXPECT_EQ(item("tray.message")->text(), "Sign in to see your workspaces.");
    EXPECT_EQ(item("tray.messageAction")->text(), "Open Varnu");
    EXPECT_EQ(item("tray.header")->text(), "Varnu \u2014 not signed in");
    // No rows may stay behind from the account that was signed in.
    EXPECT_FALSE(item("tray.workspace"));
    EXPECT_FALSE(item("tray.new")->isEnabled());
}

// The menu bar follows the sign-in: Settings and the Session menu are greyed while signed
// out, Quit never is, and the File menu's items carry symbols as the Session menu's do.
TEST_F(NativeSurfacesTest, TheMenuBarGreysWhatNeedsASignInAndDrawsItsSymbols) {
    openReady();
    auto* settingsItem = main->findChild<QAction*>("menu.settings");
    auto* session = main->findChild<QMenu*>("sessionMenu");
    auto* file = main->findChild<QMenu*>("menu.file");
    ASSERT_TRUE(settingsItem && session && file);
    // Enabled only once the sign-in is known, so the state before logging out is established
    // first; otherwise greyed items could be left over from the start.
    ASSERT_TRUE(spinUntil([&] { return settingsItem->isEnabled(); }));
    EXPECT_TRUE(session->menuAction()->isEnabled());
    for (QAction* a : file->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        }
    }

    test::runTask(services->api().logOut());
    // One item is waited for and the others are read at once, so the whole menu bar has to change
    // in the same step.
    ASSERT_TRUE(
        spinUntil([&] { return !main->findChild<QAction*>("menu.newWorkspace")->isEnabled(); }));
    EXPECT_FALSE(settingsItem->isEnabled());
    EXPECT_FALSE(session->menuAction()->isEnabled());
    EXPECT_TRUE(main->findChild<QAction*>("menu.quit")->isEnabled());
}

TEST_F(NativeSurfacesTest, QuickOpenBuildsOnlyTheRowsInView) {
    // The server's live list. It is filled before the window opens, so the first load already
    // brings every row.
    std::vector<Workspace>& seeded = dev::demo(*server).workspaces;
    for (int i = 0; i < 2000; ++i) {
        Workspace w;
        w.id = QStringLiteral("wq-%1").arg(i);
        w.name = QStringLiteral("bulk-%1").arg(i);
        w.agentHostId = QString::fromLatin1(dev::DemoState::kDemoHostId);
        w.agentHostHostname = QStringLiteral("studio");
        w.status = WorkspaceStatus::idle;
        seeded.push_back(w);
    }
    openReady();
    // More than 2000, because the demo data's own workspaces come on top of the 2000 added here.
    ASSERT_TRUE(spinUntil([&] { return services->model().workspaces().size() > 2000; }));
    native().openQuickOpen();
    ASSERT_TRUE(spinUntil([&] { return shell()->quickOpenSheet(); }));
    auto* panel = shell()->quickOpenSheet()->findChild<NativeQuickOpenPanel*>();
    ASSERT_TRUE(panel);
    // The ids cover the whole list while widgets exist only for the rows near the view: over 2000
    // entries against fewer than 20 rows.
    EXPECT_EQ(panel->listedIds().size(), services->model().workspaces().size());
    EXPECT_LT(panel->builtRowCount(), 20);
    // Walking to the end builds the rows there, still only a screenful.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(panel->searchField(), Qt::Key_Down);
    // Forty presses from row 0 end on row 40, further than the fewer than 20 rows built at one
    // time, so the panel must have scrolled and built others.
    EXPECT_EQ(panel->highlighted(), 40);
    EXPECT_LT(panel->builtRowCount(), 20);
    bool highlightedBuilt = false;
    // A correct index is not enough: the highlighted row has to be among the built widgets and
    // visible, or the person could not see what Return would open.
    for (auto* row : panel->findChildren<NativeWorkspaceRow*>("quickOpenRow"))
        highlightedBuilt |= row->isSelected() && row->isVisible();
    EXPECT_TRUE(highlightedBuilt);
    QTest::keyClicks(panel->searchField(), "bulk-1999");
    ASSERT_FALSE(panel->listedIds().isEmpty());
    // The last one added, far from the rows in view, so the search must run over the data and not
    // over the built widgets.
    EXPECT_EQ(panel->listedIds().first(), "wq-1999");
}

// The panel prepares its search once per list: a background refresh while it is up must
// reach what a query finds, and leave the query and the highlight as they were.
TEST_F(NativeSurfacesTest, QuickOpenFollowsARefreshWhileUp) {
    openReady();
    native().openQuickOpen();
    ASSERT_TRUE(spinUntil([&] { return shell()->quickOpenSheet(); }));
    auto* panel = shell()->quickOpenSheet()->findChild<NativeQuickOpenPanel*>();
    ASSERT_TRUE(panel);
    QTest::keyClick(panel->searchField(), Qt::Key_Down);
    QTest::keyClicks(panel->searchField(), "late-arrival");
    // Nothing has this name yet, so whatever is listed later must have come with the refresh.
    EXPECT_TRUE(panel->listedIds().isEmpty());

    Workspace late;
    late.id = QStringLiteral("w_late");
    late.name = QStringLiteral("late-arrival");
    late.agentHostId = QString::fromLatin1(dev::DemoState::kDemoHostId);
    late.status = WorkspaceStatus::idle;
    dev::demo(*server).workspaces.push_back(late);
    QTest::keyClick(panel->searchField(), Qt::Key_Down);  // on an empty list: no move
    native().refreshNow();
    ASSERT_TRUE(spinUntil([&] { return !panel->listedIds().isEmpty(); }));
    // The typed query is applied to the new list without another key press, and the match takes
    // the highlight at row 0.
    EXPECT_EQ(panel->listedIds(), QStringList{"w_late"});
    EXPECT_EQ(panel->query(), "late-arrival");
    EXPECT_EQ(panel->highlighted(), 0);

    // Without a query the new workspace is among all of them; a further refresh that renames
    // it is found by the new name only, and the highlight the arrows set stays.
    panel->searchField()->clear();
    // Clearing the query brings every workspace back with the highlight on row 0, and Down moves
    // it to 1. A value other than 0 is needed to tell a kept highlight from a reset one.
    QTest::keyClick(panel->searchField(), Qt::Key_Down);
    EXPECT_TRUE(panel->listedIds().contains("w_late"));
    for (Workspace& w : dev::demo(*server).workspaces) {
        if (w.id == "w_late")
            w.name = QStringLiteral("renamed-arrival");
    }
    native().refreshNow();
    // Waits on the model, because the panel's ids do not change when a workspace is only renamed.
    ASSERT_TRUE(spinUntil([&] {
        const QList<Workspace>& all = services->model().workspaces();
        return std::any_of(all.begin(), all.end(),
                           [](const Workspace& w) { return w.name == "renamed-arrival"; });
    }));
    // Still 1 after the refresh, so taking in a new list does not send the highlight back to the
    // top.
    EXPECT_EQ(panel->highlighted(), 1);
    QTest::keyClicks(panel->searchField(), "renamed-arrival");
    EXPECT_EQ(panel->listedIds(), QStringList{"w_late"});
}

TEST_F(NativeSurfacesTest, TheNoticeShowsWhereNoShellIsUp) {
    // Signed out before the window is made, so the root view settles on the sign-in screen and
    // there is no shell to carry the notice.
    test::runTask(services->api().logOut());
    openMainWindow();
    RootView* root = main->rootView();
    ASSERT_TRUE(spinUntil([&] { return root->route() == RootRoute::SignedOut; }));
    // The view may not have been made before the first notice, so null counts as hidden.
    EXPECT_TRUE(!root->noticeView() || !root->noticeView()->isVisibleTo(main));
    native().setNotice(QStringLiteral("Varnu couldn't open Settings from here."));
    ASSERT_TRUE(
        spinUntil([&] { return root->noticeView() && root->noticeView()->isVisibleTo(main); }));
    // Between the bands and the screen, as the window's layout puts it.
    auto* layout = qobject_cast<QBoxLayout*>(root->layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->indexOf(root->noticeView()), 1);
    auto* close = root->noticeView()->findChild<QAbstractButton*>("nativeNoticeDismiss");
    ASSERT_TRUE(close);
    close->click();
    // The coordinator's notice is cleared within the click, while the view may take a turn of the
    // event loop to hide, which is why only the latter is waited for.
    EXPECT_FALSE(native().notice());
    ASSERT_TRUE(spinUntil([&] { return !root->noticeView()->isVisibleTo(main); }));
}

}  // namespace
}  // namespace varnu
