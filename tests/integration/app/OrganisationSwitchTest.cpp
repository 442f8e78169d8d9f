// The models of the main window shell across an organisation switch, against the
// development control plane: what one organisation's settings and machines came to (a
// failure sentence, a busy row, a loaded list) stays with it, and a write of the old
// organisation still out when the switch lands reports nothing in the new one.
#include <gtest/gtest.h>

#include <functional>

#include "app/ShellScope.h"
#include "devserver/DemoState.h"
#include "features/hosts/HostsModel.h"
#include "features/organisation/ActivityModel.h"
#include "features/organisation/OrganisationModel.h"
#include "features/shell/OrganisationSwitcher.h"
#include "features/team/TeamModel.h"
#include "state/AppModel.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using dev::DemoState;
using test::runTask;
using test::spinUntil;
using test::startTask;

const QString kSide = QStringLiteral("acc_side");

class OrganisationSwitchTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        scope = services->makeShellScope();
        // The shell's first host list is in, and nothing of its store is in flight.
        ASSERT_TRUE(spinUntil(
            [&] { return scope->hosts().hasLoaded() && scope->hosts().busy().isEmpty(); }));
    }
    void TearDown() override {
        scope.reset();
        SignedInFixture::TearDown();
    }
    // What the sidebar's switcher does.
    void switchTo(const QString& account) {
        ASSERT_EQ(runTask(OrganisationSwitcher::switchAccount(&services->model(), &services->api(),
                                                              &clock, account)),
                  std::nullopt);
        ASSERT_EQ(services->model().me()->currentAccount->id, account);
    }
    AgentHost demoHost() { return *scope->hosts().host(QString(DemoState::kDemoHostId)); }

    std::unique_ptr<ShellScope> scope;
};

// Each shell model is left holding something of Demo Organisation; after the switch to
// Side Project none of it is there.
TEST_F(OrganisationSwitchTest, EveryShellModelLetsGoOfWhatTheOldOrganisationCameTo) {
    OrganisationModel& organisation = scope->organisation();
    TeamModel& team = scope->team();
    ActivityModel& activity = scope->activity();
    HostsModel& hosts = scope->hosts();
    struct Row {
        const char* model;
        std::function<void()> leaveSomething;  // done in Demo Organisation
        std::function<bool()> holdsIt;
    };
    const Row rows[] = {
        {"organisation: leave, delete, rename",
         [&] {
             runTask(organisation.leave());  // the only owner
             organisation.openDelete();
             organisation.setDeleteTyped(QStringLiteral("Demo Organisation"));
             runTask(organisation.deleteOrganisation());  // Ada is still a member
             server->failNext("PATCH", "accounts/{id}", 400, "");
             runTask(organisation.rename(QStringLiteral("Demo Two")));
         },
         [&] {
             return organisation.leaveError() || organisation.deleteError() ||
                    organisation.renameError() || organisation.deleteOpen() ||
                    !organisation.deleteTyped().isEmpty();
         }},
        {"organisation: the tab's switcher",
         [&] {
             server->failNext("POST", "me/current-account", 503, "");
             AccountSummary side;
             side.id = kSide;
             runTask(organisation.switchTo(side));
         },
         [&] { return organisation.switcher().switchFailure().has_value(); }},
        {"team: roster, invitation",
         [&] {
             runTask(team.load(false));
             server->failNext("POST", "accounts/{id}/invitations", 500, "");
             runTask(team.invite(QStringLiteral("bea@mail.invalid"), AccountRole::member));
         },
         [&] { return team.roster().isLoaded() || team.inviteError().has_value(); }},
        {"activity: trail, people, access",
         [&] {
             runTask(activity.loadAudit(false));
             runTask(activity.loadAccess(false));
         },
         [&] {
             return activity.audit().isLoaded() || !activity.members().empty() ||
                    activity.accessAsked() || !activity.agents().users().isEmpty();
         }},
        {"hosts: ping, people",
         [&] {
             server->failNext("POST", "agent/hosts/{id}/ping", 503, "");
             runTask(hosts.ping(demoHost()));
             runTask(hosts.loadUsers(QString(DemoState::kDemoHostId), false));
         },
         [&] { return hosts.notice() || !hosts.pings().isEmpty() || !hosts.users().isEmpty(); }},
    };
    for (const Row& row : rows) {
        row.leaveSomething();
        ASSERT_TRUE(row.holdsIt()) << row.model;
    }
    switchTo(kSide);
    for (const Row& row : rows)
        EXPECT_FALSE(row.holdsIt()) << row.model;
    // What the tab offers now is Side Project's.
    EXPECT_FALSE(organisation.leaving());
    EXPECT_FALSE(team.isInviting());
}

// A write of Demo Organisation still out when Side Project becomes current: its row is no
// longer busy, its answer lands nowhere, and the same write can run in Side Project at once.
TEST_F(OrganisationSwitchTest, AWriteStillOutWhenTheOrganisationChangesReportsNothing) {
    OrganisationModel& organisation = scope->organisation();
    TeamModel& team = scope->team();
    runTask(team.load(false));
    struct Row {
        const char* model;
        const char* method;
        const char* route;
        std::function<QCoro::Task<>()> start;
        std::function<bool()> busy;
        std::function<bool()> reported;
    };
    const Row rows[] = {
        {"organisation rename", "PATCH", "accounts/{id}",
         [&] { return organisation.rename(QStringLiteral("Demo Two")); },
         [&] { return organisation.renaming(); },
         [&] { return organisation.renamed() || organisation.renameError().has_value(); }},
        {"team invitation", "POST", "accounts/{id}/invitations",
         [&] { return team.invite(QStringLiteral("bea@mail.invalid"), AccountRole::member); },
         [&] { return team.isInviting(); },
         [&] { return team.lastInvitation() || team.inviteError(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        if (services->model().me()->currentAccount->id != DemoState::kDemoAccountId)
            switchTo(QString(DemoState::kDemoAccountId));
        runTask(team.load(false));
        server->holdNext(row.method, row.route);
        auto writing = startTask(row.start());
        ASSERT_TRUE(spinUntil([&] { return server->heldCount() == 1; }));
        ASSERT_TRUE(row.busy());
        switchTo(kSide);
        EXPECT_FALSE(row.busy());
        server->releaseHeld();
        ASSERT_TRUE(spinUntil([&] { return writing->done; }));
        EXPECT_FALSE(row.busy());
        EXPECT_FALSE(row.reported());
    }
}

}  // namespace
}  // namespace varnu
