// The desktop coordinator against the development control plane: the watch loop on a
// manual clock, what is announced and withdrawn, and the requests it carries to the window.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "../../wire/DomainFixture.h"
#include "devserver/WorkspaceAttention.h"
#include "features/native/NativeNotifier.h"
#include "features/native/VarnuNative.h"
#include "features/native/WorkspaceNotificationSubscriptions.h"
#include "features/shell/OrganisationSwitcher.h"
#include "platform/LauncherBadge.h"
#include "platform/UserDefaults.h"
#include "state/AppModel.h"
#include "support/StandInNotificationServer.h"
#include "wire/WireNotifications.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::runTask;
using test::spinUntil;

const QString kDemo = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);

class VarnuNativeTest : public test::DomainFixture {
protected:
    void SetUp() override {
        DomainFixture::SetUp();
        settings = std::make_unique<QSettings>(dir.filePath("d.ini"), QSettings::IniFormat);
        // Written before the coordinator exists, so consent is already given and the tests see
        // posts without answering the offer first. The consent test changes it case by case.
        UserDefaults::notificationsAllowed.write(*settings, true);
        model = std::make_unique<AppModel>(*client);
        native = std::make_unique<VarnuNative>(
            *settings, clock, VarnuNative::Desktop{&notifications, &badge, nullptr});
        // Both callbacks read the fixture when called, so a test only has to set active to move
        // the app to the front or the background.
        native->setActiveSource([this] { return active; });
        native->setWindowOpener([this] { ++windowsOpened; });
    }
    void TearDown() override {
        // The coordinator was started on the model, and the model uses the base fixture's client,
        // so they go in that order.
        native.reset();
        model.reset();
        DomainFixture::TearDown();
    }

    // Booted, started, and the subscriptions loaded.
    void startReady() {
        // The order matters: starting before the boot leaves the coordinator in the launching
        // state, where it asks for nothing.
        runTask(model->boot());
        ASSERT_TRUE(model->hasLoadedWorkspaces());
        native->start(*model);
        ASSERT_TRUE(spinUntil([&] { return native->notifications().hasLoaded(); }));
    }
    int listRequests() const {
        // Anchored at both ends, so requests for a single workspace or for anything below the list
        // are not counted.
        return int(server->log().filter(QRegularExpression("^GET workspaces$")).size());
    }
    void refreshed(int requests) {
        // Both halves are needed. The count rises when the request reaches the server, before its
        // answer is applied, while isRefreshing() alone would also be false before the refresh
        // began. Comparing for equality makes one request too many fail as well.
        ASSERT_TRUE(spinUntil([&] {
            return listRequests() == requests && !native->isRefreshing();
        })) << listRequests()
            << " requests";
    }
    // Goes straight to the server through the client. The coordinator learns of it when its
    // subscriptions are loaded again, so the tests call load() afterwards.
    void subscribe(const QString& id) {
        runTask(subscribeToWorkspaceNotifications(*client, id, NotificationSubRequest{}));
    }
    // By default the workspace ends up needing attention; passing false for needs is how a test
    // ends a turn.
    void flip(const QString& id, WorkspaceStatus status, bool needs = true) {
        ASSERT_TRUE(dev::setWorkspaceAttention(*server, id, status, needs));
    }
    void refreshNow() {
        // Taken before asking, so the wait is for exactly one more request, however many came
        // earlier.
        const int before = listRequests();
        native->refreshNow();
        refreshed(before + 1);
    }
    QStringList postedKeys() const {
        QStringList keys;
        for (const auto& p : notifications.posted)
            keys << p.key;
        return keys;
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    test::RecordingNotifications notifications;
    LauncherBadge badge{nullptr, QStringLiteral("no-such-bus")};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<VarnuNative> native;
    bool active = false;
    int windowsOpened = 0;
};

TEST_F(VarnuNativeTest, RefreshesEveryTwentySecondsBacksOffToTwoMinutesAndAtActivation) {
    startReady();
    // The boot has already fetched the list, so later counts are measured from here and not from
    // zero.
    const int booted = listRequests();
    clock.advance(19s);
    QCoreApplication::processEvents();
    EXPECT_EQ(listRequests(), booted);  // starting refreshes nothing itself
    clock.advance(1s);
    refreshed(booted + 1);
    EXPECT_FALSE(native->lastRefreshFailure());
    EXPECT_EQ(native->lastRefreshedAt(), clock.now());

    // The refresh that ends the first 20 s pause below meets the first of these failures, so that
    // entry is still the normal pace and the longer ones follow it.
    for (int i = 0; i < 4; ++i)
        server->failNext("GET", "workspaces", 500, "internal");
    // Failures wait 40, 80, 120 and 120 s; the success after them 20 s.
    const std::chrono::seconds pauses[] = {20s, 40s, 80s, 120s, 120s, 20s};
    int requests = booted + 1;
    // Each pause is checked from both sides: for 40 s, nothing new after 39 s and exactly one
    // request after the last second. Doubling gives 20, 40 and 80; the next step would be 160 but
    // stops at 120.
    for (const auto pause : pauses) {
        clock.advance(pause - 1s);
        QCoreApplication::processEvents();
        EXPECT_EQ(listRequests(), requests) << pause.count();
        clock.advance(1s);
        refreshed(++requests);
    }
    EXPECT_FALSE(native->lastRefreshFailure());

    // Becoming active refreshes at once; a second refresh asked meanwhile makes none.
    server->holdNext("GET", "workspaces");
    // The held answer keeps this refresh in flight while the second is asked for. Without the hold
    // it could finish first, and the second call would rightly make a request of its own.
    native->applicationActivated();
    native->refreshNow();
    ASSERT_TRUE(spinUntil([&] { return listRequests() == requests + 1; }));
    EXPECT_TRUE(native->isRefreshing());
    server->releaseHeld();
    refreshed(requests + 1);
}

TEST_F(VarnuNativeTest, NothingIsRefreshedWhileLaunching) {
    const auto subscriptionRequests = [&] {
        return server->log().filter(QRegularExpression("^GET me/notification-subs$")).size();
    };
    native->start(*model);  // not booted: launching
    native->refreshNow();
    // A full normal pause goes by, so both the explicit call above and the watch loop have had
    // their chance to ask.
    clock.advance(20s);
    QCoreApplication::processEvents();
    EXPECT_EQ(listRequests(), 0);
    // Nobody's subscriptions are asked for before the stored session has been looked at: the
    // request could only be refused (and a signed-out start would pay for the refusal).
    EXPECT_EQ(subscriptionRequests(), 0);
    EXPECT_FALSE(native->notifications().isPolling());

    // Once the session is known they are read, once.
    runTask(model->boot());
    ASSERT_TRUE(spinUntil([&] { return native->notifications().hasLoaded(); }));
    EXPECT_TRUE(native->notifications().isPolling());
    EXPECT_EQ(subscriptionRequests(), 1);
}

TEST_F(VarnuNativeTest, AnnouncesSubscribedNewTurnsOnlyAndWithdrawsWhatIsOver) {
    startReady();
    // The demo data may already hold waiting workspaces, so the badge is compared with this number
    // throughout.
    const qsizetype waitingAtStart = native->attention().size();
    EXPECT_EQ(badge.count(), waitingAtStart);
    EXPECT_TRUE(notifications.posted.isEmpty());  // what already waits is not announced

    subscribe(kDemo);
    runTask(native->notifications().load());
    flip(kDemo, WorkspaceStatus::awaitingInput);
    refreshNow();
    ASSERT_EQ(postedKeys(), QStringList{"varnu.workspace." + kDemo});
    EXPECT_TRUE(notifications.posted[0].title.endsWith(" is asking permission"));
    EXPECT_EQ(badge.count(), waitingAtStart + 1);

    // Not subscribed: counted, not announced.
    const QString other = QStringLiteral("w_unsubscribed");
    // Copied after the flip, so the copy is already waiting when it first appears. That is why the
    // count goes from one above the start to two above it.
    Workspace copy = *dev::demo(*server).workspace(kDemo);
    copy.id = other;
    copy.name = QStringLiteral("unsubscribed");
    dev::demo(*server).workspaces.push_back(copy);
    refreshNow();
    EXPECT_EQ(notifications.posted.size(), 1);
    EXPECT_EQ(badge.count(), waitingAtStart + 2);

    // Over: withdrawn in every form.
    flip(kDemo, WorkspaceStatus::running, false);
    refreshNow();
    // The plain key is the one posted above. The other two forms are withdrawn with it although
    // they were not posted here, and the comparison fixes their order too.
    EXPECT_EQ(notifications.withdrawn,
              (QStringList{"varnu.workspace." + kDemo, "varnu.workspace." + kDemo + ".waiting",
                           "varnu.workspace." + kDemo + ".failed"}));
}

TEST_F(VarnuNativeTest, ConsentMuteAndTheWorkspaceOnScreenHoldNotificationsBack) {
    startReady();
    subscribe(kDemo);
    runTask(native->notifications().load());
    struct Case {
        const char* what;
        bool allowed;
        bool muted;
        bool active;
        bool viewing;
        bool posted;
    };
    // The last three rows show that both conditions are needed to hold a post back: the workspace
    // has to be on screen and the app active. Either one alone still posts.
    const Case cases[] = {
        {"allowed", true, false, false, false, true},
        {"declined", false, false, false, false, false},
        {"muted", true, true, false, false, false},
        {"on screen in the active window", true, false, true, true, false},
        {"on screen, app in the background", true, false, false, true, true},
        {"active app, another page on screen", true, false, true, false, true},
    };
    // Setting the same status twice would be no new turn, so the two alternate. The index moves on
    // in the held-back cases too, which keeps neighbouring cases different.
    const WorkspaceStatus turns[] = {WorkspaceStatus::awaitingInput, WorkspaceStatus::completed};
    int turn = 0;
    for (const Case& c : cases) {
        native->notifier().setAllowed(c.allowed);
        native->notifier().setMuted(c.muted);
        active = c.active;
        native->setViewing(c.viewing ? std::optional<QString>(kDemo) : std::nullopt);
        // Drops the previous case's posts, so the size checked below belongs to this case alone.
        notifications.clear();
        flip(kDemo, turns[turn++ % 2]);  // a new turn each time
        refreshNow();
        EXPECT_EQ(notifications.posted.size(), c.posted ? 1 : 0) << c.what;
        native->setViewing(std::nullopt);
    }
}

TEST_F(VarnuNativeTest, AnOrganisationSwitchWhoseListFailedAnnouncesNothingOnceItArrives) {
    startReady();
    server->failNext("GET", "workspaces", 500, "internal");
    // The switch reports failure because the list could not be fetched, yet the account itself has
    // changed. The model is then signed in to one organisation while showing the other's
    // workspaces, as the two asserts below confirm.
    ASSERT_FALSE(runTask(OrganisationSwitcher::switchAccount(model.get(), client.get(), &clock,
                                                             QStringLiteral("acc_side"))));
    subscribe(QStringLiteral("w_side_b"));  // already waiting in the other organisation
    // The coordinator read the new organisation's subscriptions as the switch landed.
    runTask(native->notifications().load());
    ASSERT_EQ(model->me()->currentAccount->id, "acc_side");
    ASSERT_EQ(model->workspacesAccountId(), QStringLiteral("acc_demo"));  // the old lists
    native->applicationResigned();  // an update on the old organisation's list
    ASSERT_TRUE(spinUntil([&] { return native->notifications().hasLoaded(); }));
    refreshNow();  // the new organisation's list
    ASSERT_EQ(model->workspacesAccountId(), QStringLiteral("acc_side"));
    // The streamed part is evaluated only when the check fails, so reading the first element
    // happens only when there is one.
    EXPECT_TRUE(notifications.posted.isEmpty()) << notifications.posted[0].key.toStdString();
    // From here on its new turns are announced.
    flip(QStringLiteral("w_side_b"), WorkspaceStatus::completed);
    // The workspace was waiting before the switch and stayed silent; the changed status makes this
    // a new turn, and the subscription loaded earlier lets it through.
    refreshNow();
    EXPECT_EQ(postedKeys(), QStringList{"varnu.workspace.w_side_b"});
}

TEST_F(VarnuNativeTest, AClickDuringARefreshWaitsForItBeforeGivingUp) {
    startReady();
    Workspace fresh = *dev::demo(*server).workspace(kDemo);
    fresh.id = QStringLiteral("w_fresh");
    // Added on the server before the refresh is asked for, so the held answer already contains it
    // while the coordinator's own list does not.
    dev::demo(*server).workspaces.push_back(fresh);
    server->holdNext("GET", "workspaces");
    const int before = listRequests();
    native->refreshNow();
    ASSERT_TRUE(spinUntil([&] { return listRequests() == before + 1; }));

    notifications.click("varnu.workspace.w_fresh");
    // The window is raised at once, but whether the click leads to a focus request or a notice
    // stays open until the refresh ends.
    EXPECT_EQ(windowsOpened, 1);
    EXPECT_FALSE(native->notice());
    EXPECT_FALSE(native->focusRequest());
    server->releaseHeld();
    refreshed(before + 1);
    EXPECT_FALSE(native->notice());
    ASSERT_TRUE(native->focusRequest());
    EXPECT_EQ(native->focusRequest()->workspaceID, "w_fresh");

    // A workspace that is nowhere: one refresh, then the notice.
    native->clearFocusRequest();
    // No refresh is in flight this time, so the coordinator starts one itself, which accounts for
    // the second request after the baseline.
    native->focus(QStringLiteral("w_elsewhere"));
    refreshed(before + 2);
    EXPECT_EQ(native->notice(), VarnuNative::kNotFoundNotice);
    EXPECT_FALSE(native->focusRequest());

    // Two clicks on a known workspace are two requests.
    native->focus(kDemo);
    // The nonce is what tells two requests for the same workspace apart; the identifier alone
    // would look unchanged.
    const int first = native->focusRequest()->nonce;
    native->focus(kDemo);
    EXPECT_EQ(native->focusRequest()->nonce, first + 1);
}

TEST_F(VarnuNativeTest, SigningOutWithdrawsTheAccountsNotificationsAndClearsTheWatch) {
    startReady();
    subscribe(kDemo);
    runTask(native->notifications().load());
    flip(kDemo, WorkspaceStatus::awaitingInput);
    refreshNow();
    ASSERT_EQ(notifications.posted.size(), 1);

    // Signs out through the client and not the coordinator, which has to notice it from the
    // model's phase.
    runTask(client->logOut());
    ASSERT_TRUE(spinUntil([&] { return model->phase().is(AppPhase::Kind::SignedOut); }));
    EXPECT_TRUE(notifications.withdrawn.contains("varnu.workspace." + kDemo));
    EXPECT_TRUE(notifications.shown().isEmpty());

    // One normal pause brings the watch round again, and the attention list is expected to be
    // empty after it.
    clock.advance(20s);
    ASSERT_TRUE(spinUntil([&] { return native->attention().isEmpty(); }));
    EXPECT_EQ(badge.count(), 0);
    EXPECT_FALSE(native->notifications().isPolling());
    EXPECT_FALSE(native->notifications().hasLoaded());
}

TEST_F(VarnuNativeTest, OpenersAskTheWindowAndRaiseOneRequestAtATime) {
    // The model is neither booted nor started here; these openers work without it. Opening the
    // second surface closes the first, and each asks for the window, hence two.
    native->openNewWorkspace();
    EXPECT_TRUE(native->newWorkspacePresented());
    native->openQuickOpen();
    EXPECT_FALSE(native->newWorkspacePresented());
    EXPECT_TRUE(native->quickOpenPresented());
    EXPECT_EQ(windowsOpened, 2);

    // With no opener set, the request turns into a notice. Once one is set it is called from the
    // event loop, so the flag changes only after events are processed.
    native->openSettings();
    EXPECT_TRUE(native->notice()->startsWith("Varnu couldn't open Settings from here."));
    bool opened = false;
    native->setSettingsOpener([&](VarnuNative::SettingsPlace) { opened = true; });
    native->openSettings();
    EXPECT_FALSE(opened);  // after the menu's action has returned
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened);

    EXPECT_TRUE(native->menuBarVisible());
    native->setMenuBarVisible(false);
    // A second coordinator on the same settings, with no desktop parts at all, shows that the
    // choice was stored and not just kept in memory.
    VarnuNative again(*settings, clock, {});
    EXPECT_FALSE(again.menuBarVisible());
}

}  // namespace
}  // namespace varnu
