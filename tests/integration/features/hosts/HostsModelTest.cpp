// The hosts store against the devserver: polling on a manual clock, the newest refresh
// winning, cancelled actions staying silent, and the actions' outcomes.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../../wire/DomainFixture.h"
#include "devserver/HostSimulation.h"
#include "features/hosts/HostsModel.h"
#include "state/AppModel.h"
#include "state/NavigationData.h"

namespace varnu {
namespace {

using test::runTask;
using test::spinUntil;
using std::chrono_literals::operator""s;

class HostsModelTest : public test::DomainFixture {
protected:
    void SetUp() override {
        DomainFixture::SetUp();
        store = std::make_unique<HostsModel>(clock);
        store->attach(HostsCalls::live(*client));
    }
    void TearDown() override {
        store.reset();
        DomainFixture::TearDown();
    }
    int listRequests() const {
        return int(server->log().filter("GET agent/hosts").size() -
                   server->log().filter("GET agent/hosts/").size());
    }
    // The loop is in its pause once a refresh (and its invitations load) ended with nothing
    // left in flight. Deadline timers of finished requests still sleep on the clock, so the
    // pause is told apart by when the next request goes out.
    bool pausedAfter(int requests) {
        return spinUntil([&] { return listRequests() == requests && store->busy().isEmpty(); });
    }
    std::optional<AgentHost> demoHost() const {
        return store->host(QString(dev::DemoState::kDemoHostId));
    }

    std::unique_ptr<HostsModel> store;
};

TEST_F(HostsModelTest, PollsEveryFifteenSecondsAndFastInsideAWindow) {
    test::startTask(store->run());
    ASSERT_TRUE(pausedAfter(1));
    clock.advance(14s);
    QCoreApplication::processEvents();
    EXPECT_EQ(listRequests(), 1);
    clock.advance(1s);
    ASSERT_TRUE(pausedAfter(2));

    // A new enrolment token opens a 300 s window of 4 s pauses, chosen at the next pause.
    ASSERT_TRUE(runTask(store->mintEnrollmentToken()).ok());
    clock.advance(15s);
    ASSERT_TRUE(pausedAfter(3));
    clock.advance(4s);
    ASSERT_TRUE(pausedAfter(4));
    clock.setNow(clock.now().addSecs(400));  // the window has passed
    clock.advance(4s);
    ASSERT_TRUE(pausedAfter(5));
    clock.advance(14s);
    QCoreApplication::processEvents();
    EXPECT_EQ(listRequests(), 5);
    clock.advance(1s);
    ASSERT_TRUE(pausedAfter(6));

    store->stopPolling();
    clock.advance(60s);
    QCoreApplication::processEvents();
    EXPECT_EQ(listRequests(), 6);
}

// The computer asleep counts towards the pause: waking after it asks for the list at once.
TEST_F(HostsModelTest, ThePauseCountsTheTimeTheComputerSlept) {
    test::startTask(store->run());
    ASSERT_TRUE(pausedAfter(1));
    clock.advance(5s);
    clock.suspend(9s);
    QCoreApplication::processEvents();
    EXPECT_EQ(listRequests(), 1);
    clock.suspend(1s);
    ASSERT_TRUE(pausedAfter(2));
    // Inside a window of expected change the short pause counts the sleep as well.
    ASSERT_TRUE(runTask(store->mintEnrollmentToken()).ok());
    clock.advance(15s);
    ASSERT_TRUE(pausedAfter(3));
    clock.suspend(4s);
    ASSERT_TRUE(pausedAfter(4));
    store->stopPolling();
}

TEST_F(HostsModelTest, AHostTakenOfflineShowsOfflineAtTheNextPoll) {
    test::startTask(store->run());
    ASSERT_TRUE(spinUntil([&] { return store->hasLoaded() && store->busy().isEmpty(); }));
    ASSERT_EQ(demoHost()->status, "online");
    dev::setHostStatus(*server, dev::DemoState::kDemoHostId, "offline");
    clock.advance(15s);
    ASSERT_TRUE(spinUntil([&] { return demoHost() && demoHost()->status == "offline"; }));
    store->stopPolling();
}

// Attached to the app state the store keeps no list of its own: what its refresh fetched is
// what every screen reading the app state shows, and the app state's reload reaches the
// store's readers.
TEST_F(HostsModelTest, AttachedToTheAppStateTheStoreShowsItsOneList) {
    AppModel app(*client);
    runTask(app.reload());
    ASSERT_FALSE(app.hosts().isEmpty());
    store->attach(app, HostsCalls::live(*client));
    EXPECT_EQ(&store->hosts(), &app.hosts());
    auto appStatus = [&] {
        for (const AgentHost& h : app.hosts())
            if (h.id == dev::DemoState::kDemoHostId)
                return h.status;
        return QString();
    };

    dev::setHostStatus(*server, dev::DemoState::kDemoHostId, "offline");
    QSignalSpy appHosts(&app, &AppModel::hostsChanged);
    runTask(store->refresh());
    EXPECT_EQ(appHosts.count(), 1);
    EXPECT_EQ(appStatus(), "offline");
    EXPECT_EQ(demoHost()->status, "offline");

    // An unchanged list leaves the app state quiet; the store's readers still hear of it.
    QSignalSpy storeHosts(store.get(), &HostsModel::hostsChanged);
    runTask(store->refresh());
    EXPECT_EQ(appHosts.count(), 1);
    EXPECT_EQ(storeHosts.count(), 1);

    dev::setHostStatus(*server, dev::DemoState::kDemoHostId, "online");
    runTask(app.reload());
    EXPECT_EQ(storeHosts.count(), 2);
    EXPECT_EQ(demoHost()->status, "online");
}

// A list fetched while the app state was still on its old loads (before a sign-out or an
// organisation change), or for another organisation, is not taken.
TEST_F(HostsModelTest, TheAppStateTakesOnlyAListOfItsOwnLoadsAndOrganisation) {
    AppModel app(*client);
    runTask(app.reload());
    const QList<AgentHost> before = app.hosts().toList();
    ASSERT_EQ(app.hosts(), AppModel::sortedHosts(before));
    QList<AgentHost> fewer = before;
    fewer.removeLast();
    const QString account = app.me()->currentAccount->id;
    const Generation::Ticket since = app.loadTicket();
    app.invalidateLoads();
    EXPECT_FALSE(app.takeHosts(fewer, account, since));
    EXPECT_FALSE(app.takeHosts(fewer, QStringLiteral("acct_elsewhere"), app.loadTicket()));
    EXPECT_FALSE(app.takeHosts(fewer, std::nullopt, app.loadTicket()));
    EXPECT_EQ(app.hosts(), before);
    EXPECT_TRUE(app.takeHosts(fewer, account, app.loadTicket()));
    EXPECT_EQ(app.hosts(), fewer);
}

TEST_F(HostsModelTest, TheNewestRefreshWinsOverAnOlderOneAnsweringLate) {
    runTask(store->refresh());
    ASSERT_TRUE(demoHost());
    server->holdNext("GET", "agent/hosts");
    auto older = test::startTask(store->refresh());
    ASSERT_TRUE(spinUntil([&] { return listRequests() == 2; }));
    dev::setHostStatus(*server, dev::DemoState::kDemoHostId, "offline");
    runTask(store->refresh());
    ASSERT_EQ(demoHost()->status, "offline");
    dev::setHostStatus(*server, dev::DemoState::kDemoHostId, "online");
    server->releaseHeld();  // the held answer was made before the host went offline
    ASSERT_TRUE(spinUntil([&] { return older->done; }));
    EXPECT_EQ(demoHost()->status, "offline");
}

TEST_F(HostsModelTest, ListFailuresAndNotReady) {
    HostsModel unattached(clock);
    runTask(unattached.refresh());
    EXPECT_TRUE(unattached.hasLoaded());
    EXPECT_EQ(unattached.loadFailure(), HostsFailure::notReady().text());

    runTask(store->refresh());
    const HostList loaded = store->hosts();
    ASSERT_FALSE(loaded.isEmpty());
    // A time-out keeps the list, says so, and the next success clears it.
    server->holdNext("GET", "agent/hosts");
    auto late = test::startTask(store->refresh());
    ASSERT_TRUE(spinUntil([&] { return listRequests() == 2; }));
    clock.advance(HostsModel::kDeadline);
    ASSERT_TRUE(spinUntil([&] { return late->done; }));
    EXPECT_EQ(store->loadFailure(), HostsFailure::timedOut().text());
    EXPECT_EQ(store->hosts(), loaded);
    EXPECT_FALSE(store->isBusy(HostsTask{HostsTask::Kind::list, {}, {}}));
    server->releaseHeld();
    runTask(store->refresh());
    EXPECT_FALSE(store->loadFailure().has_value());
}

TEST_F(HostsModelTest, ACancelledLoadIsSilent) {
    const QString id = dev::DemoState::kDemoHostId;
    server->holdNext("GET", "agent/hosts/{id}/clis");
    auto scan = test::startTask(store->loadCLIs(id, false));
    ASSERT_TRUE(spinUntil([&] { return store->isBusy(HostsTask{HostsTask::Kind::clis, id, {}}); }));
    store->cancelInFlight();
    clock.advance(HostsModel::kScanDeadline);
    ASSERT_TRUE(spinUntil([&] { return scan->done; }));
    // Given up, not failed: nothing stored, not marked loaded, nothing busy.
    EXPECT_FALSE(store->clis().contains(id));
    EXPECT_TRUE(store->busy().isEmpty());
    server->releaseHeld();
}

TEST_F(HostsModelTest, ScanIsFetchedAgainWhileTheAgentIsScanning) {
    const QString id = dev::DemoState::kDemoHostId;
    auto scan = test::startTask(store->loadCLIs(id, true));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(spinUntil([&] {
            return store->clis().value(id).chasing &&
                   !store->isBusy(HostsTask{HostsTask::Kind::clis, id, {}});
        }));
        clock.advance(HostsModel::kScanRetryPause);
    }
    ASSERT_TRUE(spinUntil([&] { return scan->done; }));
    const HostsModel::CLIsState state = store->clis().value(id);
    QStringList queries;
    for (const dev::Request& r : server->requests())
        if (r.path.endsWith("/clis"))
            queries << r.query.toString();
    // Only the first request of a forced call asks the agent to scan again.
    EXPECT_EQ(queries, (QStringList{"refresh=1", "", ""}));
    EXPECT_FALSE(state.chasing);
    ASSERT_TRUE(state.report);
    EXPECT_FALSE(state.report->scanning);
}

TEST_F(HostsModelTest, AFailedInvitationsLoadKeepsTheOnesShown) {
    const QString id = dev::DemoState::kDemoHostId;
    runTask(store->refresh());
    runTask(store->sendInvite(*demoHost(), "new@varnu.dev", "ci"));
    const qsizetype shown = store->invites().value(id).size();
    ASSERT_GE(shown, 1);
    server->failNext("GET", "agent/hosts/{id}/invitations", 500, "boom");
    runTask(store->loadInvites(id));
    EXPECT_EQ(store->invites().value(id).size(), shown);
}

TEST_F(HostsModelTest, PingAndApprovalWithOkFalseAreFailures) {
    runTask(store->refresh());
    const AgentHost host = *demoHost();
    answerNext("POST", "agent/hosts/{id}/ping", R"({"ok":false,"rttMs":0})");
    runTask(store->ping(host));
    const HostsModel::PingOutcome ping = store->pings().value(host.id);
    EXPECT_TRUE(ping.failure.has_value());
    EXPECT_FALSE(ping.rttMs.has_value());

    const std::optional<QDateTime> window = store->expectingChangeUntil();
    answerNext("POST", "agent/device/approve", R"({"ok":false})");
    const HostsResult<ApproveDeviceResponse> approved =
        runTask(store->approveDeviceCode("ABCD-1234"));
    EXPECT_FALSE(approved.ok());
    ASSERT_TRUE(approved.failure);
    EXPECT_EQ(store->expectingChangeUntil(), window);

    runTask(store->ping(host));
    EXPECT_TRUE(store->pings().value(host.id).rttMs.has_value());
    EXPECT_FALSE(store->pings().value(host.id).failure.has_value());
}

TEST_F(HostsModelTest, UpdateAsksWhileWorkspacesRunThenWatchesTheNewBuild) {
    runTask(store->refresh());
    const AgentHost host = *demoHost();
    auto update = test::startTask(store->updateAgent(host));
    ASSERT_TRUE(spinUntil([&] { return store->confirmation().has_value(); }));
    EXPECT_EQ(store->confirmation()->confirmTitle, "Update anyway");
    EXPECT_TRUE(store->busy().isEmpty());
    store->answerConfirmation(store->confirmation()->id, true);
    ASSERT_TRUE(spinUntil([&] { return update->done; }));
    EXPECT_EQ(store->notice()->tone, HostsTone::waiting);
    EXPECT_TRUE(store->isUpgrading(host));
    ASSERT_TRUE(store->expectingChangeUntil());
    EXPECT_EQ(*store->expectingChangeUntil(), clock.now().addSecs(180));
    // The simulated agent installs over the next fetches, then reports its new build.
    for (int i = 0; i < 3 && store->isUpgrading(host); ++i)
        runTask(store->refresh());
    EXPECT_FALSE(store->isUpgrading(host));
    EXPECT_TRUE(store->notice()->text.endsWith(" now."));
}

TEST_F(HostsModelTest, LeaveWhoseAnswerDoesNotDecodeIsDoneWithoutCounts) {
    runTask(store->refresh());
    const AgentHost host = *demoHost();
    answerNext("POST", "agent/hosts/{id}/leave", "{}");
    auto leaving = test::startTask(store->leaveMachine(host));
    ASSERT_TRUE(spinUntil([&] { return store->confirmation().has_value(); }));
    store->answerConfirmation(store->confirmation()->id, true);
    ASSERT_TRUE(spinUntil([&] { return leaving->done; }));
    ASSERT_TRUE(store->notice());
    EXPECT_EQ(store->notice()->tone, HostsTone::waiting);
    EXPECT_EQ(store->notice()->text, "You left " + hostDisplayName(host) + ".");
}

TEST_F(HostsModelTest, DeclinedConfirmationSendsNothing) {
    runTask(store->refresh());
    const AgentHost host = *demoHost();
    const qsizetype before = server->log().size();
    auto revoking = test::startTask(store->revokeToken(host));
    ASSERT_TRUE(spinUntil([&] { return store->confirmation().has_value(); }));
    store->answerConfirmation(store->confirmation()->id, false);
    ASSERT_TRUE(spinUntil([&] { return revoking->done; }));
    EXPECT_EQ(server->log().size(), before);
    EXPECT_FALSE(store->notice().has_value());
}

TEST_F(HostsModelTest, RemovingAHostTakesItOffTheList) {
    runTask(store->refresh());
    const AgentHost host = *store->host(QStringLiteral("h_laptop"));
    auto removing = test::startTask(store->remove(host));
    ASSERT_TRUE(spinUntil([&] { return store->confirmation().has_value(); }));
    store->answerConfirmation(store->confirmation()->id, true);
    ASSERT_TRUE(spinUntil([&] { return removing->done; }));
    EXPECT_FALSE(store->host(host.id).has_value());
    EXPECT_EQ(store->notice()->text, hostDisplayName(host) + " removed.");
}

}  // namespace
}  // namespace varnu
