// The team model against the development control plane: the roster per organisation, role
// changes, removals, invitations and revokes with their guards and failure sentences.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "devserver/DemoState.h"
#include "devserver/TeamArea.h"
#include "features/team/TeamCalls.h"
#include "features/team/TeamModel.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using dev::DemoState;
using test::runTask;
using test::spinUntil;
using test::startTask;

// Runs a real TeamModel against the development server and compares its roster, errors and
// receipts with the requests the server logged and the memberships it stores. Setup builds the
// model and then writes a third member, Bea, straight into the server's state, which works because
// nothing is fetched before the first load. The organisation comes from the services' session
// model, so a switch is made on the server and then picked up by reloading that model. Successful
// changes reload the roster, which is why tests copy members or invitations they need later.
const QString kMembers = QStringLiteral("GET accounts/acc_demo/members");

class TeamModelTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        team =
            std::make_unique<TeamModel>(TeamCalls::live(services->api()), services->model(), clock);
        dev::DemoState& state = dev::demo(*server);
        dev::DemoUser bea;
        bea.id = "u_bea";
        bea.email = "bea@varnu.dev";
        bea.password = DemoState::kDemoPassword;
        state.users.push_back(bea);
        // Without this membership Bea would be a user of the server but not part of the demo
        // organisation's roster.
        state.memberships.push_back({DemoState::kDemoAccountId, "u_bea", "member"});
    }
    void TearDown() override {
        // Goes first, since it was built from services that the base fixture owns.
        team.reset();
        SignedInFixture::TearDown();
    }
    // The reference points into the roster the model holds, so a test that needs the member after
    // a reload or a switch takes a copy. The roster must be loaded. An unknown id throws, which
    // fails the test at once.
    const AccountMember& member(const QString& userId) {
        for (const AccountMember& m : team->roster().value()->members)
            if (m.userId == userId)
                return m;
        throw std::runtime_error("no such member");
    }
    // The demo person's current organisation becomes `accountId`, as the app sees it.
    void switchTo(const QString& accountId) {
        // This write is on the server only; the app keeps the old organisation until the reload on
        // the next line.
        dev::demo(*server).user(DemoState::kDemoUserId)->currentAccountId = accountId;
        runTask(services->model().reload());
    }
    qsizetype sent(const QString& line) { return server->log().count(line); }
    std::unique_ptr<TeamModel> team;
};

TEST_F(TeamModelTest, TheRosterLoadsOncePerOrganisationAndTheViewerRoleFollowsIt) {
    EXPECT_TRUE(team->roster().isIdle());
    // Before the roster arrives, the role comes from the current organisation.
    EXPECT_EQ(team->viewerRole(), AccountRole::owner);
    runTask(team->load(false));
    ASSERT_TRUE(team->roster().isLoaded());
    // Bea from the setup and the two people the demo organisation already has.
    EXPECT_EQ(team->roster().value()->members.size(), 3u);
    EXPECT_EQ(team->myMembership()->userId, DemoState::kDemoUserId);
    EXPECT_TRUE(team->canInvite());
    runTask(team->load(false));
    EXPECT_EQ(sent(kMembers), 1);  // loaded: nothing sent
    runTask(team->load(true));
    EXPECT_EQ(sent(kMembers), 2);

    // A failed load is tried again by the next plain one.
    server->failNext("GET", "accounts/{id}/members", 503, "");
    // The forced load ends in the failed state, so the roster no longer counts as loaded and the
    // plain load after it sends a request again.
    runTask(team->load(true));
    EXPECT_EQ(team->roster().failure(),
              "Varnu is having trouble right now. Try again in a moment.");
    runTask(team->load(false));
    EXPECT_TRUE(team->roster().isLoaded());

    // In the other organisation the demo person is a plain member.
    switchTo("acc_side");
    // The switch alone makes the roster idle, before any load: rows of one organisation are not
    // shown under another.
    EXPECT_TRUE(team->roster().isIdle());
    runTask(team->load(false));
    EXPECT_EQ(sent("GET accounts/acc_side/members"), 1);
    EXPECT_EQ(team->viewerRole(), AccountRole::member);
    EXPECT_FALSE(team->canInvite());

    // No organisation: nothing to ask.
    dev::demo(*server).user(DemoState::kDemoUserId)->currentAccountId.reset();
    runTask(services->model().reload());
    // Counted after the session reload, whose own requests would otherwise be included. Even a
    // forced load then fails locally, without asking the server.
    const qsizetype before = server->requests().size();
    runTask(team->load(true));
    EXPECT_EQ(team->roster().failure(),
              "You're not in an organisation yet, so there is no team to show.");
    EXPECT_EQ(server->requests().size(), before);
}

// Switching organisation while the roster is in flight: the old organisation's answer lands
// nowhere, and its members cannot be acted on in the new one.
TEST_F(TeamModelTest, AnOrganisationSwitchMidLoadNeitherShowsNorActsOnTheOldRoster) {
    runTask(team->load(false));
    // A copy, because the switch below drops the roster it comes from.
    const AccountMember bea = member("u_bea");
    server->holdNext("GET", "accounts/{id}/members");
    auto reloading = startTask(team->load(true));
    // Wait until the reload has reached the server. Switching any earlier would not test an answer
    // that is already on its way.
    ASSERT_TRUE(spinUntil([&] { return sent(kMembers) == 2; }));
    // Only the roster request is held, so the switch completes first and the old answer is
    // released into the new organisation.
    switchTo("acc_side");
    server->releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return reloading->done; }));
    EXPECT_FALSE(team->roster().isLoaded());

    const qsizetype before = server->requests().size();
    // Both calls get a member of the organisation just left. They return without a request, and
    // Bea keeps her role on the server.
    runTask(team->setRole(bea, AccountRole::admin));
    runTask(team->remove(bea));
    EXPECT_EQ(server->requests().size(), before);
    EXPECT_EQ(dev::demo(*server).roleOf("u_bea", DemoState::kDemoAccountId), "member");
    EXPECT_FALSE(team->busyMemberId());
}

TEST_F(TeamModelTest, RoleChangesAndRemovalsRunOneAtATimeAndWordTheirFailures) {
    runTask(team->load(false));
    const AccountMember bea = member("u_bea");
    // The role held already, or one not offered, sends nothing.
    runTask(team->setRole(bea, AccountRole::member));
    EXPECT_EQ(sent("PATCH accounts/acc_demo/memberships/u_bea"), 0);
    runTask(team->setRole(member(DemoState::kDemoUserId), AccountRole::admin));
    EXPECT_EQ(sent("PATCH accounts/acc_demo/memberships/u_demo"), 0);

    server->holdNext("PATCH", "accounts/{id}/memberships/{userId}");
    auto promoting = startTask(team->setRole(bea, AccountRole::admin));
    // The request is at the server but unanswered, so the busy member can be observed while the
    // change is still running.
    ASSERT_TRUE(spinUntil([&] { return sent("PATCH accounts/acc_demo/memberships/u_bea") == 1; }));
    EXPECT_EQ(team->busyMemberId(), "u_bea");
    // There is one busy slot for the whole roster, shared by role changes and removals; it is not
    // kept per member.
    runTask(team->remove(member("u_ada")));  // another member meanwhile: ignored
    EXPECT_EQ(sent("DELETE accounts/acc_demo/memberships/u_ada"), 0);
    server->releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return promoting->done; }));
    EXPECT_EQ(member("u_bea").role, "admin");  // reloaded
    EXPECT_FALSE(team->busyMemberId());
    // The last request is the roster reload that follows a successful change, so the PATCH is the
    // one before it.
    EXPECT_EQ(QJsonDocument::fromJson(server->requests().at(server->requests().size() - 2).body)
                  .object()
                  .value("role"),
              "admin");

    // The message is made of two parts: what couldn't be done and to whom, then the general
    // sentence for the server's failure. The failed removal leaves Bea in the roster for the next
    // steps.
    server->failNext("DELETE", "accounts/{id}/memberships/{userId}", 500, "");
    runTask(team->remove(member("u_bea")));
    EXPECT_EQ(team->memberError(),
              "Couldn't remove bea@varnu.dev. Varnu is having trouble right now. Try again in a "
              "moment.");
    // The refusal is scripted, so it doesn't depend on who really owns the organisation. Only the
    // start of the sentence is checked.
    server->failNext("PATCH", "accounts/{id}/memberships/{userId}", 409, "last_owner");
    runTask(team->setRole(member("u_bea"), AccountRole::member));
    EXPECT_TRUE(team->memberError()->startsWith("Couldn't change bea@varnu.dev's role. "));
    // A success clears the error of the earlier attempts, and the server then has no role for Bea
    // in this organisation.
    runTask(team->remove(member("u_bea")));
    EXPECT_FALSE(team->memberError());
    EXPECT_FALSE(dev::demo(*server).roleOf("u_bea", DemoState::kDemoAccountId));
}

TEST_F(TeamModelTest, InvitationsAreSentTrimmedAndRevokedWithTheirReceipt) {
    runTask(team->load(false));
    // An address that is blank after trimming is refused by the model itself, before anything is
    // sent.
    runTask(team->invite(" \n ", AccountRole::member));
    EXPECT_EQ(team->inviteError(), "Type the address to invite first.");
    EXPECT_EQ(sent("POST accounts/acc_demo/invitations"), 0);

    runTask(team->invite("  sam@varnu.dev\n", AccountRole::admin));
    // Again the last request but one, as the roster reload comes after the invitation.
    EXPECT_EQ(
        QJsonDocument::fromJson(server->requests().at(server->requests().size() - 2).body).object(),
        (QJsonObject{{"email", "sam@varnu.dev"}, {"role", "admin"}}));
    ASSERT_TRUE(team->lastInvitation());
    EXPECT_FALSE(team->inviteError());
    // The delivery is worked out from the invitation the server returned; here the development
    // server reports a dry run.
    EXPECT_EQ(TeamModel::deliveryOf(*team->lastInvitation()), TeamModel::Delivery::dryRun);
    ASSERT_EQ(team->roster().value()->pendingInvitations.size(), 1u);  // reloaded
    // Kept as a copy for the revoke further down, after the roster has been reloaded.
    const PendingInvitation first = team->roster().value()->pendingInvitations[0];

    // Server refusals in the tab's words; the roster is not reloaded after one.
    const qsizetype loads = sent(kMembers);
    // Unlike the blank address, this one does go to the server, which judges its form. A refusal
    // also drops the receipt of the earlier invitation.
    runTask(team->invite("not-an-address", AccountRole::member));
    EXPECT_EQ(team->inviteError(), "That doesn't look like an email address.");
    runTask(team->invite("bea@varnu.dev", AccountRole::member));
    EXPECT_EQ(team->inviteError(), "That person is already in this organisation.");
    EXPECT_EQ(sent(kMembers), loads);
    EXPECT_FALSE(team->lastInvitation());

    // A second one while the first is out changes nothing.
    server->holdNext("POST", "accounts/{id}/invitations");
    auto inviting = startTask(team->invite("kim@varnu.dev", AccountRole::member));
    // The fourth POST: the first invitation, the two refused ones and this one. The blank address
    // never became a request, and the call made while this one is held must not become the fifth.
    ASSERT_TRUE(spinUntil([&] { return sent("POST accounts/acc_demo/invitations") == 4; }));
    EXPECT_TRUE(team->isInviting());
    runTask(team->invite("lee@varnu.dev", AccountRole::member));
    server->releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return inviting->done; }));
    EXPECT_EQ(sent("POST accounts/acc_demo/invitations"), 4);
    ASSERT_EQ(team->lastInvitation()->email, "kim@varnu.dev");

    // Revoking another invitation keeps the receipt; revoking its own clears it.
    runTask(team->revoke(first));
    EXPECT_TRUE(team->lastInvitation());
    const PendingInvitation kim = team->roster().value()->pendingInvitations.at(0);
    ASSERT_EQ(kim.email, "kim@varnu.dev");
    // The 404 is scripted and nothing is removed on the server, so the same invitation can be
    // revoked for real right after.
    server->failNext("DELETE", "accounts/{id}/invitations/{invitationId}", 404,
                     "invitation_not_found");
    runTask(team->revoke(kim));
    EXPECT_TRUE(
        team->invitationError()->startsWith("Couldn't revoke the invitation for kim@varnu.dev. "));
    runTask(team->revoke(kim));
    EXPECT_FALSE(team->invitationError());
    EXPECT_FALSE(team->lastInvitation());
    EXPECT_TRUE(team->roster().value()->pendingInvitations.empty());
}

TEST_F(TeamModelTest, APlainMemberCannotRevokeAndTheModelOutlivesNoCall) {
    switchTo("acc_side");
    runTask(team->load(false));
    // Built by hand, as the call takes an invitation rather than looking one up. The viewer's role
    // stops it: no request goes out and no error is set.
    PendingInvitation stray{"inv_x", "x@varnu.dev", "member", std::nullopt};
    runTask(team->revoke(stray));
    EXPECT_EQ(sent("DELETE accounts/acc_side/invitations/inv_x"), 0);
    EXPECT_FALSE(team->invitationError());

    // Destroyed while a load is out: the late answer touches nothing.
    server->holdNext("GET", "accounts/{id}/members");
    auto loading = startTask(team->load(true));
    // The second request for this roster, after the plain load at the start. The model may only be
    // destroyed once it is out, or there would be no late answer to test.
    ASSERT_TRUE(spinUntil([&] { return sent("GET accounts/acc_side/members") == 2; }));
    team.reset();
    server->releaseHeld();
    // The load still has to finish after its model is gone; a task left hanging would fail here.
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
}

}  // namespace
}  // namespace varnu
