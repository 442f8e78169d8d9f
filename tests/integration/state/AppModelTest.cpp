#include <gtest/gtest.h>

#include <algorithm>

#include <QSignalSpy>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "devserver/DemoState.h"
#include "e2e/E2EDeviceRegistry.h"
#include "features/shell/OrganisationSwitcher.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "platform/TurnBudget.h"
#include "state/AppModel.h"
#include "state/NavigationFeed.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RecordingSecretStore.h"
#include "support/RunTask.h"
#include "support/SwitchableProxy.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

using AppPhaseKind = AppPhase::Kind;

// The app model against the development control plane, reached through a relay that the
// tests can switch off to take the network away.
class AppModelTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        proxy = std::make_unique<test::SwitchableProxy>(server->port());
        Endpoints::setApiBaseForTesting(proxy->baseUrl());
    }
    void TearDown() override {
        model.reset();
        clients.clear();
        proxy.reset();
        DevServerFixture::TearDown();
    }

    std::unique_ptr<AppModel> makeModel(E2EDeviceRegistry* devices = nullptr) {
        clients.push_back(std::make_unique<APIClient>(secrets, SystemClock::shared()));
        return std::make_unique<AppModel>(*clients.back(), devices);
    }
    // The client of the model made last.
    APIClient& client() { return *clients.back(); }
    // A model whose client holds a stored session of the demo user, not yet booted.
    void signedInModel() {
        {
            auto first = makeModel();
            test::runTask(
                client().logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        }
        model = makeModel();
        ASSERT_TRUE(client().isSignedIn());
    }
    void bootReady() {
        signedInModel();
        test::runTask(model->boot());
        ASSERT_EQ(model->phase().kind, AppPhaseKind::Ready);
        ASSERT_TRUE(model->me().has_value());
    }
    // The loads seen by the control plane since `from`.
    QStringList loads(qsizetype from = 0) const {
        QStringList out;
        const QStringList log = server->log();
        for (qsizetype i = from; i < log.size(); ++i)
            if (log[i] == "GET me" || log[i] == "GET workspaces" || log[i] == "GET agent/hosts")
                out << log[i];
        return out;
    }
    dev::DemoState& demo() { return dev::demo(*server); }
    void fail(const QString& pattern, int status, const QString& code) {
        server->failNext("GET", pattern, status, code);
        // Twice for a 401: the client refreshes and retries it once.
        if (status == 401)
            server->failNext("GET", pattern, status, code);
    }

    MemorySecretStore secrets;
    std::unique_ptr<test::SwitchableProxy> proxy;
    std::vector<std::unique_ptr<APIClient>> clients;
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelTest, FirstStartWithoutStoredSessionSignsOutAndSendsNothing) {
    model = makeModel();
    EXPECT_EQ(model->phase(), AppPhase::launching());
    test::runTask(model->boot());
    EXPECT_EQ(model->phase(), AppPhase::signedOut());
    EXPECT_TRUE(loads().isEmpty());
    EXPECT_FALSE(model->me().has_value());
}

TEST_F(AppModelTest, BootWithAStoredSessionLoadsMeWorkspacesHostsInTurn) {
    signedInModel();
    const qsizetype from = server->log().size();
    test::runTask(model->boot());
    EXPECT_EQ(loads(from), (QStringList{"GET me", "GET workspaces", "GET agent/hosts"}));
    EXPECT_EQ(model->phase(), AppPhase::ready());
    EXPECT_EQ(model->me()->user.email, dev::DemoState::kDemoEmail);
    EXPECT_FALSE(model->workspaces().empty());
    EXPECT_FALSE(model->hosts().empty());
    EXPECT_TRUE(model->hasLoadedWorkspaces());
    EXPECT_FALSE(model->loadError().has_value());
    // In server order, unchanged.
    const auto expected = demo().workspacesFor(dev::DemoState::kDemoUserId);
    ASSERT_EQ(model->workspaces().size(), expected.size());
    EXPECT_EQ(model->workspaces().front().id, expected.front().id);
    // Hosts in order of display name: the demo host is looked up by its id.
    const auto demoHost =
        std::find_if(model->hosts().begin(), model->hosts().end(),
                     [](const AgentHost& h) { return h.id == dev::DemoState::kDemoHostId; });
    ASSERT_NE(demoHost, model->hosts().end());
    EXPECT_EQ(model->youAre(dev::DemoState::kDemoHostId), demoHost->youAre);
    EXPECT_FALSE(model->youAre("no-such-host").has_value());
}

TEST_F(AppModelTest, BootAsksForDeviceRegistrationWithoutWaitingForIt) {
    signedInModel();
    E2EDeviceRegistry devices(secrets, "test", SystemClock::shared());
    model = makeModel(&devices);
    server->delayNext("POST", "me/devices/pubkey", 500);
    test::runTask(model->boot());
    EXPECT_EQ(model->phase(), AppPhase::ready());
    EXPECT_TRUE(test::spinUntil([&] { return server->log().contains("POST me/devices/pubkey"); }));
    model.reset();
}

// Nothing reads or makes a device key while nobody is signed in; the person who signs in has
// theirs registered once, and a reconnect of the same session registers nothing again.
TEST_F(AppModelTest, NoDeviceKeyWhileSignedOutAndOneRegistrationPerSignIn) {
    test::RecordingSecretStore keys;
    E2EDeviceRegistry devices(keys, "test", SystemClock::shared());
    model = makeModel(&devices);
    test::runTask(model->boot());
    EXPECT_EQ(model->phase().kind, AppPhaseKind::SignedOut);
    test::runEventsFor(100);
    EXPECT_TRUE(keys.calls.isEmpty());
    EXPECT_FALSE(server->log().contains("POST me/devices/pubkey"));

    test::runTask(client().logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    test::runTask(model->reload());
    ASSERT_TRUE(test::spinUntil([&] { return server->log().contains("POST me/devices/pubkey"); }));
    EXPECT_FALSE(keys.calls.isEmpty());

    // The network goes and comes back: the same person, no second registration.
    proxy->setReachable(false);
    test::runTask(model->refreshWorkspaces());
    ASSERT_EQ(model->phase().kind, AppPhaseKind::Reconnecting);
    proxy->setReachable(true);
    test::runTask(model->reload());
    ASSERT_EQ(model->phase().kind, AppPhaseKind::Ready);
    test::runEventsFor(100);
    EXPECT_EQ(server->log().count("POST me/devices/pubkey"), 1);
    model.reset();
}

TEST_F(AppModelTest, ReloadFailureTable) {
    struct Case {
        const char* name;
        QString failing;  // the request that fails
        int status;
        QString code;
        bool listsKept;
        std::optional<QString> loadError;
        AppPhaseKind phase;
    };
    const Case cases[] = {
        {"hosts 500", "agent/hosts", 500, "internal", true, QString("internal"),
         AppPhaseKind::Ready},
        {"workspaces 503", "workspaces", 503, "unavailable", true, QString("unavailable"),
         AppPhaseKind::Ready},
        {"me 502", "me", 502, "", true, QString("HTTP 502"), AppPhaseKind::Ready},
        {"me 401", "me", 401, "unauthenticated", true, std::nullopt, AppPhaseKind::Ready},
        {"hosts 401", "agent/hosts", 401, "unauthenticated", true, std::nullopt,
         AppPhaseKind::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootReady();
        // Make the lists differ from what the control plane will answer now.
        demo().workspaces.front().name += " (renamed)";
        const auto before = model->workspaces();
        fail(c.failing, c.status, c.code);
        test::runTask(model->reload());
        EXPECT_EQ(model->workspaces() == before, c.listsKept);
        EXPECT_EQ(model->loadError(), c.loadError);
        EXPECT_EQ(model->phase().kind, c.phase);
    }
}

TEST_F(AppModelTest, MeAnsweredButHostsFailedKeepsTheListsAndTheFreshUser) {
    bootReady();
    demo().user(dev::DemoState::kDemoUserId)->displayName = QString("Renamed");
    demo().workspaces.front().name += " (renamed)";
    const auto before = model->workspaces();
    server->failNext("GET", "agent/hosts", 500, "internal", "boom");
    test::runTask(model->reload());
    EXPECT_EQ(model->me()->user.displayName, QString("Renamed"));
    EXPECT_EQ(model->workspaces(), before);
    EXPECT_EQ(model->loadError(), QString("internal: boom"));
    EXPECT_EQ(model->phase(), AppPhase::ready());
}

TEST_F(AppModelTest, NetworkLossMakesReconnectingAndARefreshWithBothListsRecovers) {
    bootReady();
    proxy->setReachable(false);
    test::runTask(model->refreshWorkspaces());
    EXPECT_EQ(model->phase(), AppPhase::reconnecting());
    EXPECT_TRUE(model->loadError().has_value());
    EXPECT_TRUE(model->me().has_value());

    // A 500 while reconnecting: a refresh keeps the phase, a reload sets ready.
    proxy->setReachable(true);
    server->failNext("GET", "workspaces", 500, "internal");
    test::runTask(model->refreshWorkspaces());
    EXPECT_EQ(model->phase(), AppPhase::reconnecting());
    EXPECT_EQ(model->loadError(), QString("internal"));

    test::runTask(model->refreshWorkspaces());
    EXPECT_EQ(model->phase(), AppPhase::ready());
    EXPECT_FALSE(model->loadError().has_value());

    proxy->setReachable(false);
    test::runTask(model->reload());
    EXPECT_EQ(model->phase(), AppPhase::reconnecting());
    proxy->setReachable(true);
    server->failNext("GET", "me", 500, "internal");
    test::runTask(model->reload());
    EXPECT_EQ(model->phase(), AppPhase::ready());
}

// While the control plane cannot be reached no host is said to be online: every view that
// reads the app's hosts (host page, sidebar, dashboard, New workspace) follows the outage.
// The first answer after it tells the presence again.
TEST_F(AppModelTest, HostPresenceFollowsAnOutage) {
    bootReady();
    const auto online = [this] {
        return std::count_if(model->hosts().begin(), model->hosts().end(),
                             [](const AgentHost& h) { return h.status == "online"; });
    };
    ASSERT_GT(online(), 0);
    const qsizetype count = model->hosts().size();

    proxy->setReachable(false);
    test::runTask(model->refreshWorkspaces());
    ASSERT_EQ(model->phase(), AppPhase::reconnecting());
    EXPECT_EQ(online(), 0);
    EXPECT_EQ(model->hosts().size(), count);  // still listed, by name
    for (const AgentHost& h : model->hosts())
        EXPECT_EQ(h.status, "unknown") << h.hostname.toStdString();

    proxy->setReachable(true);
    test::runTask(model->refreshWorkspaces());
    EXPECT_EQ(model->phase(), AppPhase::ready());
    EXPECT_GT(online(), 0);
}

TEST_F(AppModelTest, AUserWithoutOrganisationNeedsOneRequestAndRefreshSendsNone) {
    signedInModel();
    demo().user(dev::DemoState::kDemoUserId)->currentAccountId.reset();
    qsizetype from = server->log().size();
    test::runTask(model->boot());
    EXPECT_EQ(loads(from), QStringList{"GET me"});
    EXPECT_TRUE(model->workspaces().empty());
    EXPECT_TRUE(model->hosts().empty());
    EXPECT_TRUE(model->hasLoadedWorkspaces());
    from = server->log().size();
    test::runTask(model->refreshWorkspaces());
    EXPECT_TRUE(loads(from).isEmpty());
}

TEST_F(AppModelTest, RefreshBeforeAnythingLoadedIsAReload) {
    signedInModel();
    const qsizetype from = server->log().size();
    test::runTask(model->refreshWorkspaces());
    EXPECT_EQ(loads(from), (QStringList{"GET me", "GET workspaces", "GET agent/hosts"}));
    EXPECT_EQ(model->phase(), AppPhase::ready());
}

TEST_F(AppModelTest, SignOutAnnouncesItselfWhileTheUserIsKnownAndKeepsTheLoadError) {
    bootReady();
    QStringList seen;
    QObject::connect(model.get(), &AppModel::signingOut, model.get(), [&] {
        seen << (model->me() ? "user" : "no user");
        seen << (model->workspaces().empty() ? "no lists" : "lists");
    });
    server->failNext("GET", "agent/hosts", 500, "internal");
    test::runTask(model->reload());
    ASSERT_TRUE(model->loadError().has_value());

    // Refused by the control plane: the local sign-out happens all the same.
    server->failNext("POST", "auth/logout", 500, "internal");
    test::runTask(client().logOut());
    ASSERT_TRUE(test::spinUntil([&] { return model->phase().is(AppPhaseKind::SignedOut); }));
    EXPECT_EQ(seen, (QStringList{"user", "lists"}));
    EXPECT_FALSE(model->me().has_value());
    EXPECT_TRUE(model->workspaces().empty());
    EXPECT_TRUE(model->hosts().empty());
    EXPECT_FALSE(model->hasLoadedWorkspaces());
    EXPECT_EQ(model->loadError(), QString("internal"));
    EXPECT_EQ(model->phase(), AppPhase::signedOut());

    // Reloading with no session ends on the client's 401 and stays signed out.
    const qsizetype from = server->log().size();
    test::runTask(model->reload());
    EXPECT_EQ(model->phase(), AppPhase::signedOut());
    EXPECT_TRUE(loads(from).isEmpty());
}

TEST_F(AppModelTest, ARefusedRefreshAtBootSignsOut) {
    signedInModel();
    demo().expireAccessTokens();
    demo().expireRefreshTokens();
    test::runTask(model->boot());
    ASSERT_TRUE(test::spinUntil([&] { return model->phase().is(AppPhaseKind::SignedOut); }));
    EXPECT_FALSE(client().isSignedIn());
    EXPECT_FALSE(model->me().has_value());
}

TEST_F(AppModelTest, ALoadUnderWayAtSignOutNeverWritesAfterwards) {
    bootReady();
    demo().user(dev::DemoState::kDemoUserId)->displayName = QString("Late");
    server->delayNext("GET", "me", 300);
    auto reload = test::startTask(model->reload());
    test::runEventsFor(50);
    test::runTask(client().logOut());
    ASSERT_TRUE(test::spinUntil([&] { return reload->done; }));
    test::runEventsFor(50);
    EXPECT_EQ(model->phase(), AppPhase::signedOut());
    EXPECT_FALSE(model->me().has_value());
    EXPECT_TRUE(model->workspaces().empty());
}

TEST_F(AppModelTest, ARefreshUnderWayAtAnOrganisationSwitchNeverWritesItsLists) {
    // A second organisation of the demo user, with no hosts and no workspaces.
    dev::DemoAccount other;
    other.id = QStringLiteral("acc_other");
    other.name = QStringLiteral("Other");
    other.createdAt = QDateTime::currentDateTimeUtc();
    demo().accounts.push_back(other);
    demo().memberships.push_back({other.id, dev::DemoState::kDemoUserId, "member"});
    bootReady();
    ASSERT_FALSE(model->workspaces().empty());
    // Decodes that lag, as on a busy machine: the refresh reaches its hosts call late, and
    // the test must wait for that call, not for the boot's.
    model->setListDecoder([](std::function<void()> job) { QTimer::singleShot(100, job); });
    // A refresh of the first organisation's lists, its second answer held back.
    server->holdNext("GET", "agent/hosts");
    // Counted from here: the boot's own loads also end with the hosts call.
    const qsizetype from = server->log().size();
    auto refresh = test::startTask(model->refreshWorkspaces());
    ASSERT_TRUE(test::spinUntil([&] { return loads(from).endsWith("GET agent/hosts"); }));
    // The switch as the organisation menu runs it: the service's current organisation
    // changes, then the model reloads and learns it from the answer.
    test::ManualClock clock;
    const std::optional<QString> failure = test::runTask(
        OrganisationSwitcher::switchAccount(model.get(), &client(), &clock, other.id));
    ASSERT_FALSE(failure) << failure->toStdString();
    ASSERT_TRUE(model->me()->currentAccount);
    EXPECT_EQ(model->me()->currentAccount->id, other.id);
    EXPECT_TRUE(model->workspaces().empty());
    ASSERT_FALSE(refresh->done) << "the held answer came before the switch";
    server->releaseHeld();
    ASSERT_TRUE(test::spinUntil([&] { return refresh->done; }));
    EXPECT_TRUE(model->workspaces().empty()) << "a stale refresh wrote the old lists";
    EXPECT_TRUE(model->hosts().empty());
}

// The lists are decoded on a worker; these hold each decode back until the load that asked
// for it has been overtaken, its person signed out or its model destroyed, and then let it
// finish. (Quitting while a decode runs: ListDecodeQuitTest.)
TEST_F(AppModelTest, ADecodeThatFinishesTooLateWritesNothing) {
    enum class Then { overtaken, signedOut, destroyed };
    struct Case {
        const char* name;
        Then then;
    };
    for (const Case c : {Case{"overtaken", Then::overtaken}, Case{"signed out", Then::signedOut},
                         Case{"model destroyed", Then::destroyed}}) {
        SCOPED_TRACE(c.name);
        bootReady();
        std::vector<std::function<void()>> held;
        model->setListDecoder([&held](std::function<void()> job) { held.push_back(job); });
        demo().workspaces.front().name += " (renamed)";
        const auto before = model->workspaces();
        QSignalSpy changes(model.get(), &AppModel::workspacesChanged);
        auto refresh = test::startTask(model->refreshWorkspaces());
        ASSERT_TRUE(test::spinUntil([&] { return !held.empty(); }));
        if (c.then == Then::destroyed) {
            model.reset();
        } else if (c.then == Then::overtaken) {
            model->invalidateLoads();
        } else {
            // As the person signs out: the client ends the session and the model hears it.
            test::runTask(client().logOut());
            ASSERT_TRUE(
                test::spinUntil([&] { return model->phase().kind == AppPhaseKind::SignedOut; }));
            changes.clear();
        }
        for (const auto& job : std::exchange(held, {}))
            job();
        ASSERT_TRUE(test::spinUntil([&] { return refresh->done; }));
        EXPECT_FALSE(refresh->error);
        EXPECT_TRUE(held.empty()) << "a dropped load went on to decode the hosts";
        if (c.then == Then::destroyed)
            continue;
        if (c.then == Then::signedOut) {
            EXPECT_TRUE(model->workspaces().isEmpty()) << "the decoded lists came back";
            EXPECT_FALSE(model->hasLoadedWorkspaces());
            EXPECT_EQ(model->phase().kind, AppPhaseKind::SignedOut);
            EXPECT_EQ(changes.size(), 0);
            continue;
        }
        EXPECT_EQ(model->workspaces(), before);
        EXPECT_EQ(changes.size(), 0);
        // The next load is current again and writes what it decoded.
        model->setListDecoder({});
        test::runTask(model->refreshWorkspaces());
        EXPECT_NE(model->workspaces(), before);
        EXPECT_EQ(changes.size(), 1);
    }
}

// Two loads overlap: the earlier one's decode is held back until the later one has written
// the lists it was answered; the earlier, older lists are then dropped, whichever kind of
// load wrote the newer ones.
TEST_F(AppModelTest, TheLaterListsWinOverAnEarlierDecodeThatFinishesLast) {
    for (const bool laterIsReload : {false, true}) {
        SCOPED_TRACE(laterIsReload ? "later reload" : "later refresh");
        bootReady();
        std::vector<std::function<void()>> held;
        bool holding = true;
        model->setListDecoder([&held, &holding](std::function<void()> job) {
            if (holding)
                held.push_back(std::move(job));
            else
                job();
        });
        demo().workspaces.front().name = "older answer";
        auto earlier = test::startTask(model->refreshWorkspaces());
        ASSERT_TRUE(test::spinUntil([&] { return !held.empty(); }));
        holding = false;
        demo().workspaces.front().name = "newer answer";
        auto later = test::startTask(laterIsReload ? model->reload() : model->refreshWorkspaces());
        ASSERT_TRUE(test::spinUntil([&] { return later->done; }));
        ASSERT_EQ(model->workspaces().front().name, "newer answer");

        QSignalSpy changes(model.get(), &AppModel::workspacesChanged);
        for (const auto& job : std::exchange(held, {}))
            job();
        ASSERT_TRUE(test::spinUntil([&] { return earlier->done; }));
        EXPECT_FALSE(earlier->error);
        EXPECT_EQ(model->workspaces().front().name, "newer answer")
            << "the earlier load wrote its older lists over the newer ones";
        EXPECT_EQ(changes.size(), 0);
        EXPECT_EQ(model->phase().kind, AppPhaseKind::Ready);
    }
}

// What the model's listeners do with reloaded lists (the feed, the sidebar's rows) is work of
// the turn, as a terminal frame is: the terminal's output parsed after it in the same turn
// gets only what is left of the turn's share.
TEST_F(AppModelTest, ACommitOfReloadedListsIsChargedToTheTurn) {
    bootReady();
    demo().workspaces.front().name += " (renamed)";
    qint64 spentWhileListening = -1;
    QObject::connect(model.get(), &AppModel::workspacesChanged, model.get(),
                     [&] { spentWhileListening = TurnBudget::spentNs(); });
    test::runTask(model->refreshWorkspaces());
    EXPECT_GT(spentWhileListening, 0) << "the listeners' work cost the turn nothing";
}

// A refresh that changes only what no list places a row by (a name) keeps the model's
// placement, so the feed hands the new list on without walking it, with the same placement;
// a change of a row's state moves both, and the feed holds the row where it was.
TEST_F(AppModelTest, ARefreshOfRowsThatStayKeepsTheirPlacement) {
    bootReady();
    NavigationFeed feed(*model);
    const quint64 placement = model->workspacesPlacement();
    const std::optional<quint64> fed = feed.data().placement;
    ASSERT_TRUE(fed);
    Workspace& first = demo().workspaces.front();
    first.name += " (renamed)";
    test::runTask(model->refreshWorkspaces());
    ASSERT_NE(feed.data().workspace(first.id), nullptr);
    EXPECT_EQ(feed.data().workspace(first.id)->name, first.name) << "the refresh wrote nothing";
    EXPECT_EQ(model->workspacesPlacement(), placement);
    EXPECT_EQ(feed.data().placement, fed);
    EXPECT_EQ(feed.data().workspaces, model->workspaces());
    EXPECT_TRUE(feed.data().settling.isEmpty());

    first.needsAttention = !first.needsAttention;
    test::runTask(model->refreshWorkspaces());
    EXPECT_NE(model->workspacesPlacement(), placement);
    const std::optional<quint64> moved = feed.data().placement;
    EXPECT_NE(moved, fed);
    EXPECT_TRUE(feed.data().settling.contains(first.id));

    // The row settling stays held while rows that stay come again.
    first.name += " again";
    test::runTask(model->refreshWorkspaces());
    EXPECT_EQ(feed.data().workspace(first.id)->name, first.name);
    EXPECT_EQ(feed.data().placement, moved);
    EXPECT_TRUE(feed.data().settling.contains(first.id)) << "the alike list let go of a held row";
}

TEST_F(AppModelTest, ReconnectingIsReportedOnlyFromReady) {
    model = makeModel();
    model->applySessionState(APIClient::SessionState::reconnecting);
    EXPECT_EQ(model->phase(), AppPhase::launching());
    model->applySessionState(APIClient::SessionState::signedOut);
    EXPECT_EQ(model->phase(), AppPhase::signedOut());
    model->applySessionState(APIClient::SessionState::reconnecting);
    EXPECT_EQ(model->phase(), AppPhase::signedOut());
    model->applySessionState(APIClient::SessionState::signedIn);
    EXPECT_EQ(model->phase(), AppPhase::signedOut());
}

TEST_F(AppModelTest, NotifiesOnlyOnRealChangesOfTheComparedFields) {
    bootReady();
    QSignalSpy phase(model.get(), &AppModel::phaseChanged);
    QSignalSpy workspaces(model.get(), &AppModel::workspacesChanged);
    QSignalSpy hosts(model.get(), &AppModel::hostsChanged);
    QSignalSpy me(model.get(), &AppModel::meChanged);
    test::runTask(model->reload());
    EXPECT_EQ(phase.count(), 0);
    EXPECT_EQ(workspaces.count(), 0);
    EXPECT_EQ(hosts.count(), 1);
    EXPECT_EQ(me.count(), 1);
}

// Views rebuild on `changed()`: a reload must reach them once, whatever it wrote, and
// every field must already hold its new value when it arrives.
TEST_F(AppModelTest, EachLoadCommitsOnceWithEveryFieldWritten) {
    signedInModel();
    int changes = 0;
    bool consistent = true;
    QObject::connect(model.get(), &AppModel::changed, model.get(), [&] {
        ++changes;
        // Ready with a user means the lists of that commit are in place too, unless this
        // is the first load's early commit (nothing listed yet).
        if (model->phase().is(AppPhaseKind::Ready) && model->hasLoadedWorkspaces() &&
            model->workspaces().empty())
            consistent = false;
    });
    // The first load shows the user at once, then the lists.
    test::runTask(model->boot());
    EXPECT_EQ(changes, 2);

    struct Case {
        const char* name;
        std::function<void()> scriptFailure;
        bool refresh;
        // A reload that writes nothing new (the same failure again) announces nothing.
        bool changesSomething = true;
    };
    const Case cases[] = {
        {"reload, nothing new", [] {}, false},
        {"reload, renamed workspace", [this] { demo().workspaces.front().name += " (renamed)"; },
         false},
        {"reload, hosts fail", [this] { fail("agent/hosts", 500, "internal"); }, false},
        {"reload, me fails as hosts did", [this] { fail("me", 500, "internal"); }, false, false},
        {"refresh", [] {}, true},
        {"refresh, workspaces fail", [this] { fail("workspaces", 500, "internal"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.scriptFailure();
        changes = 0;
        test::runTask(c.refresh ? model->refreshWorkspaces() : model->reload());
        EXPECT_EQ(changes, c.changesSomething ? 1 : 0);
    }
    EXPECT_TRUE(consistent);

    changes = 0;
    model->applySessionState(APIClient::SessionState::signedOut);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model->phase(), AppPhase::signedOut());
}

TEST_F(AppModelTest, DestroyingTheModelWhileALoadIsInFlightIsSafe) {
    bootReady();
    server->delayNext("GET", "workspaces", 200);
    auto reload = test::startTask(model->reload());
    test::runEventsFor(50);
    model.reset();
    EXPECT_TRUE(test::spinUntil([&] { return reload->done; }));
}

}  // namespace
}  // namespace varnu
