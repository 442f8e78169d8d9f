/*
 * Drives the shell's coordinator through changes of user, organisation and active workspace. The
 * tests edit the development server's demo state and then reload the model, so the coordinator
 * learns of a change through the model it follows. Signal spies count what it announces, and
 * recorders set on three teardown steps write to one shared list, which shows both that the steps
 * ran and in what order. The coordinator has to be built after the model has booted, because what
 * it finds at that moment is what later changes are measured against.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "app/AppServices.h"
#include "devserver/DemoState.h"
#include "features/shell/ShellCoordinator.h"
#include "features/shell/TabsModel.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "support/DevServerFixture.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// Adds a tabs model and a coordinator to the signed-in services, along with helpers that change
// the demo user and organisations on the server.
class ShellCoordinatorTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        makeServices();
        test::runTask(model->boot());
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on a
        // signed-in user.
        ASSERT_TRUE(model->me().has_value());
        tabs = std::make_unique<TabsModel>(*settings);
        coordinator = std::make_unique<ShellCoordinator>(services->context(),
                                                         services->sessionControls(), *tabs);
        // These recorders stand in the real teardown sequence. The list fills only when that
        // sequence runs, and running it twice would add the three names twice.
        services->teardown().set(StoreTeardown::Step::Sessions, [this] { order << "sessions"; });
        services->teardown().set(StoreTeardown::Step::Uploads, [this] { order << "uploads"; });
        services->teardown().set(StoreTeardown::Step::Shares, [this] { order << "shares"; });
    }
    // Builds the services on the system clock and refreshes the plain model pointer, which belongs
    // to the services and must be set again whenever they are.
    void makeServices() {
        SignedInFixture::makeServices(SystemClock::shared());
        model = &services->model();
    }
    // The coordinator was given references to the tabs and the services, so it goes before both.
    void TearDown() override {
        coordinator.reset();
        tabs.reset();
        SignedInFixture::TearDown();
    }
    // Returns a reference into the server's own state. Assigning through it changes what the next
    // reload answers.
    dev::DemoUser& user() { return *dev::demo(*server).user(dev::DemoState::kDemoUserId); }
    // Adds the account and the user's membership of it together, so the user can be moved there.
    // It does not make the account current; the test does that.
    void addOrganisation(const QString& id) {
        auto& demo = dev::demo(*server);
        dev::DemoAccount account;
        account.id = id;
        account.name = "Second";
        account.createdAt = QDateTime::currentDateTimeUtc();
        demo.accounts.push_back(account);
        demo.memberships.push_back({id, dev::DemoState::kDemoUserId, "owner"});
    }

    AppModel* model = nullptr;
    std::unique_ptr<TabsModel> tabs;
    std::unique_ptr<ShellCoordinator> coordinator;
    QStringList order;
};

// The active tab must become the dashboard after the stores are torn down, so the test records the
// state of the teardown at the moment the tab changes.
TEST_F(ShellCoordinatorTest, SwitchingOrganisationTearsDownThenShowsTheDashboard) {
    // Opened before the recorder is connected, so that the switch has a tab to leave and the first
    // entry recorded is the switch's own.
    tabs->openWorkspace(dev::DemoState::kDemoWorkspaceId);
    QSignalSpy switched(coordinator.get(), &ShellCoordinator::organisationSwitched);
    QSignalSpy userChanged(coordinator.get(), &ShellCoordinator::userChanged);
    QStringList seen;
    QObject::connect(tabs.get(), &TabsModel::activeChanged, [&] {
        seen << QString("active:%1").arg(int(tabs->active().kind()));
        // Copies the steps done so far behind the tab's kind. After a proper switch seen starts
        // with the kind, then sessions, uploads, shares, so mid(1, 3) gives the three steps; had
        // the tab changed first, they would be missing there.
        seen << order;
    });

    // A reload that brings the same organisation changes nothing.
    test::runTask(model->reload());
    EXPECT_EQ(switched.count(), 0);
    EXPECT_TRUE(order.isEmpty());

    addOrganisation("acc_second");
    user().currentAccountId = QString("acc_second");
    test::runTask(model->reload());
    EXPECT_EQ(switched.count(), 1);
    // Another organisation for the same user is not a change of user.
    EXPECT_EQ(userChanged.count(), 0);
    EXPECT_EQ(order, (QStringList{"sessions", "uploads", "shares"}));
    EXPECT_EQ(tabs->active(), VarnuTab::overview());
    // The stores were torn down before the dashboard became active.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.mid(1, 3), (QStringList{"sessions", "uploads", "shares"}));

    // Losing the organisation altogether runs the same switch.
    order.clear();
    user().currentAccountId.reset();
    test::runTask(model->reload());
    // The spy counts over the whole test: one switch to the second organisation and one to none.
    // The list was cleared, so it shows the second teardown alone.
    EXPECT_EQ(switched.count(), 2);
    EXPECT_EQ(order, (QStringList{"sessions", "uploads", "shares"}));
}

TEST_F(ShellCoordinatorTest, AnOrganisationArrivingForTheFirstTimeIsNotASwitch) {
    // With the old coordinator gone, the loss of the organisation is not observed. The new one is
    // built when there is none, and that is its starting point.
    coordinator.reset();
    user().currentAccountId.reset();
    test::runTask(model->reload());
    coordinator =
        std::make_unique<ShellCoordinator>(services->context(), services->sessionControls(), *tabs);
    QSignalSpy switched(coordinator.get(), &ShellCoordinator::organisationSwitched);
    user().currentAccountId = QString(dev::DemoState::kDemoAccountId);
    test::runTask(model->reload());
    // Going from no organisation to one leaves nothing to tear down, while the opposite direction,
    // in the test above, does count as a switch.
    EXPECT_EQ(switched.count(), 0);
    EXPECT_TRUE(order.isEmpty());
}

TEST_F(ShellCoordinatorTest, SigningOutIsAUserChangeButNotASecondTeardown) {
    QSignalSpy switched(coordinator.get(), &ShellCoordinator::organisationSwitched);
    QSignalSpy userChanged(coordinator.get(), &ShellCoordinator::userChanged);
    test::runTask(services->api().logOut());
    // The logout goes through the API client, not the coordinator, so the test waits until the
    // model has dropped its user.
    ASSERT_TRUE(test::spinUntil([&] { return !model->me().has_value(); }));
    EXPECT_EQ(userChanged.count(), 1);
    EXPECT_EQ(switched.count(), 0);
    // Exactly three entries mean one teardown. If the coordinator ran its own as well, the list
    // would hold six.
    EXPECT_EQ(order, (QStringList{"sessions", "uploads", "shares"}));
}

TEST_F(ShellCoordinatorTest, SigningOutClosesEveryTabNewsToo) {
    tabs->openWorkspace(dev::DemoState::kDemoWorkspaceId);
    tabs->setActive(VarnuTab::news());
    // One workspace tab and the news tab. News belongs to no workspace, so closing workspace tabs
    // alone would leave it open.
    ASSERT_EQ(tabs->open().size(), 2);
    test::runTask(services->api().logOut());
    ASSERT_TRUE(test::spinUntil([&] { return !model->me().has_value(); }));
    EXPECT_TRUE(tabs->open().isEmpty());
    EXPECT_EQ(tabs->active(), VarnuTab::overview());
    // Nothing of the signed-out account comes back with the next sign-in.
    TabsModel restored(*settings);
    EXPECT_TRUE(restored.open().isEmpty());
    EXPECT_EQ(restored.active(), VarnuTab::overview());
}

TEST_F(ShellCoordinatorTest, PrunesTabsWhenWorkspacesGoAndReportsTheActiveWorkspace) {
    // The tab bar hands the tabs what their targets are; stand in for it.
    tabs->setTargetsSource([this]() -> std::optional<TabTargets> {
        // Evaluated whenever the tabs ask, so the loaded flag is the model's current one and not
        // the value at the time the source was set.
        return TabTargets{{}, model->hasLoadedWorkspaces(), std::nullopt};
    });
    QSignalSpy active(coordinator.get(), &ShellCoordinator::activeWorkspaceChanged);
    tabs->openWorkspace(dev::DemoState::kDemoWorkspaceId);
    ASSERT_EQ(active.count(), 1);
    // The first index picks the emission, the second its argument, an optional id that is empty
    // when no workspace is active.
    EXPECT_EQ(active.at(0).at(0).value<std::optional<QString>>(),
              std::optional<QString>(dev::DemoState::kDemoWorkspaceId));
    EXPECT_EQ(services->sessions().activeId(),
              std::optional<QString>(dev::DemoState::kDemoWorkspaceId));
    tabs->setActive(VarnuTab::news());
    EXPECT_EQ(services->sessions().activeId(), std::nullopt);
    // The workspace tab is made active again before its workspace disappears, so pruning has to
    // move the active tab as well as close this one.
    tabs->setActive(VarnuTab::workspace(dev::DemoState::kDemoWorkspaceId));
    auto& ws = dev::demo(*server).workspaces;
    ws.erase(
        std::remove_if(ws.begin(), ws.end(),
                       [](const Workspace& w) { return w.id == dev::DemoState::kDemoWorkspaceId; }),
        ws.end());
    // The server's list has already lost the workspace; this refresh is what brings the loss to
    // the model and starts the pruning.
    test::runTask(model->refreshWorkspaces());
    EXPECT_FALSE(tabs->open().contains(VarnuTab::workspace(dev::DemoState::kDemoWorkspaceId)));
    EXPECT_NE(tabs->active(), VarnuTab::workspace(dev::DemoState::kDemoWorkspaceId));
}

}  // namespace
}  // namespace varnu
