// The host page's actions pressed as a person would, against the development control plane:
// each press sends its request, says what happened in the page's notice, and reloads what it
// changed; when the control plane refuses, the person reads why and nothing is lost.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "HostPageFixture.h"
#include "design/ui/VarnuField.h"
#include "devserver/HostSimulation.h"
#include "features/hosts/ui/HostsRule.h"

namespace varnu {
namespace {

using test::spinUntil;

class HostActionsTest : public test::HostPageFixture {};

// A reference and not a copy: binding it reads nothing, so it does not depend on the order in
// which static objects are initialised.
const QString& kHosts = test::kHostsList;

// Renames and then clears on the same host. The two halves send to the same path, so they are told
// apart by where in the request log the search starts.
TEST_F(HostActionsTest, RenameSaveTrimsAndClearGoesBackToTheHostName) {
    const AgentHost host = demoHost();
    const QString path = "agent/hosts/" + host.id;

    size_t from = server->requests().size();
    press("hostRename");
    ASSERT_TRUE(page->sheet());
    auto* field = page->sheet()->findChild<VarnuField*>("hostRenameField");
    ASSERT_TRUE(field);
    // Emptied first, because the keys typed next would otherwise join whatever name the field was
    // opened with.
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), "  Desk  ");
    QTest::mouseClick(page->sheet()->findChild<QAbstractButton*>("hostRenameSave"), Qt::LeftButton);
    expectNotice("Renamed to Desk.", HostsTone::done);
    ASSERT_TRUE(lastSent("PATCH", path));
    // Two spaces were typed on either side of the name, and the request must carry the four
    // letters alone.
    EXPECT_EQ(lastSent("PATCH", path)->object().value("nickname").toString(), "Desk");
    ASSERT_TRUE(spinUntil([&] { return sentAfter(from, "PATCH " + path, kHosts); }));
    // The new name reaches the client with the reloaded list, which arrives after the request was
    // logged, so it is waited for.
    ASSERT_TRUE(spinUntil([&] { return demoHost().nickname == QStringLiteral("Desk"); }));

    // Moved forward so that the PATCH and the reload of the first half cannot satisfy the check of
    // the second.
    from = server->requests().size();
    press("hostRename");
    ASSERT_TRUE(page->sheet());
    QTest::mouseClick(page->sheet()->findChild<QAbstractButton*>("hostRenameClear"),
                      Qt::LeftButton);
    expectNotice("Nickname cleared — this machine shows as " + host.hostname + " again.",
                 HostsTone::done);
    ASSERT_TRUE(lastSent("PATCH", path));
    // An explicit null is required: a key left out of the object would read as undefined, for
    // which isNull() is false.
    EXPECT_TRUE(lastSent("PATCH", path)->object().value("nickname").isNull());
    ASSERT_TRUE(spinUntil([&] { return sentAfter(from, "PATCH " + path, kHosts); }));
    ASSERT_TRUE(spinUntil([&] { return !demoHost().nickname.has_value(); }));
}

TEST_F(HostActionsTest, ARefusedRenameSaysWhyAndChangesNothing) {
    const AgentHost host = demoHost();
    server->failNext("PATCH", "agent/hosts/{id}", 409, "nickname_taken",
                     "Another machine is called that.");
    // Taken before the press, so the later check that no reload came covers everything the action
    // sent.
    const size_t from = server->requests().size();
    press("hostRename");
    ASSERT_TRUE(page->sheet());
    auto* field = page->sheet()->findChild<VarnuField*>("hostRenameField");
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), "Desk");
    QTest::mouseClick(page->sheet()->findChild<QAbstractButton*>("hostRenameSave"), Qt::LeftButton);
    expectNotice("Another machine is called that.", HostsTone::failed);
    EXPECT_EQ(hosts().notice()->hostId, host.id);
    EXPECT_EQ(demoHost().nickname, host.nickname);
    // No reload follows a refusal.
    EXPECT_FALSE(sentAfter(from, "PATCH agent/hosts/" + host.id, kHosts));
    ASSERT_TRUE(spinUntil([&] { return page->findChild<HostsRule*>("hostNotice"); }));
    EXPECT_EQ(page->findChild<HostsRule*>("hostNotice")->text(), "Another machine is called that.");
}

TEST_F(HostActionsTest, LeavingSaysSoInTheWaitingToneThenReloads) {
    const AgentHost host = demoHost();
    // The demo person has to be on the host to begin with, or there would be nothing to leave.
    ASSERT_TRUE(host.youAre.has_value());
    const size_t from = server->requests().size();
    press("hostLeave");
    answer(true);
    const QString leave = "POST agent/hosts/" + host.id + "/leave";
    expectNotice("You left " + hostDisplayName(host) + ".", HostsTone::waiting);
    EXPECT_EQ(hosts().notice()->hostId, host.id);
    ASSERT_TRUE(spinUntil([&] { return sentAfter(from, leave, kHosts); }));
}

// Closes one session twice, first with the machine offline and then online, and afterwards moves
// the simulated clock to see the page poll by itself.
TEST_F(HostActionsTest, ClosingAnOrphanSessionThenThePageLooksForNewOnesEvery15Seconds) {
    const AgentHost host = demoHost();
    const QString list = "GET agent/hosts/" + host.id + "/orphans";
    const QString close = "POST agent/hosts/" + host.id + "/orphans/w_gone/close";
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>("hostOrphans"); }));

    // A machine that is offline takes the request and stops the session when it is back: the
    // control plane's word for it waits, and the session stays listed.
    dev::setHostStatus(*server, host.id, "offline");
    size_t from = server->requests().size();
    press("hostCloseOrphan", "Close session w_gone");
    answer(true);
    expectNotice("The machine is offline; the session stops when it reconnects.",
                 HostsTone::waiting);
    // The list is fetched again even though the session has not stopped; the next wait checks that
    // it is still offered for closing.
    ASSERT_TRUE(spinUntil([&] { return sentAfter(from, close, list); }));
    ASSERT_TRUE(spinUntil([&] { return button("hostCloseOrphan", "Close session w_gone"); }));
    // Brought back before the second attempt, which expects the session to be closed at once.
    dev::setHostStatus(*server, host.id, "online");

    from = server->requests().size();
    press("hostCloseOrphan", "Close session w_gone");
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    // The question names the worktree the session ran in.
    auto* message = dialog()->findChild<QLabel*>("hostsConfirmationMessage");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->text().contains("/.worktrees/old is stopped."))
        << message->text().toStdString();
    answer(true);
    expectNotice("Session closed on " + hostDisplayName(host) + ".", HostsTone::done);
    // Dropping 5 characters removes POST and its space, leaving the path. The request carries an
    // empty JSON object and not an empty body.
    EXPECT_EQ(lastSent("POST", close.mid(5))->body, "{}");
    ASSERT_TRUE(spinUntil([&] { return sentAfter(from, close, list); }));
    // It was the last orphan, so the whole section goes and not just its row.
    ASSERT_TRUE(spinUntil([&] { return !page->findChild<QWidget*>("hostOrphans"); }));

    // A session orphaned later shows at the page's next look, 15 s after its last one.
    dev::demo(*server).orphans[host.id].push_back(OrphanSession{QStringLiteral("w_later_1234"),
                                                                QStringLiteral("/srv/later"),
                                                                std::nullopt, false, std::nullopt});
    from = server->requests().size();
    // Stops one second short: with a pause of 15 s the clock moves 14 s, and the list must not be
    // asked for. The last second further down completes the pause.
    clock.advance(HostDetailView::kOrphanPause - std::chrono::seconds(1));
    // Real time, unlike the simulated clock: it lets a request sent too early show up in the log.
    test::runEventsFor(200);
    EXPECT_FALSE(sentSince(from).contains(list));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return sentSince(from).contains(list); }));
    // The label has the first 8 characters of w_later_1234, while the shorter w_gone above appears
    // whole.
    ASSERT_TRUE(spinUntil([&] { return button("hostCloseOrphan", "Close session w_later_"); }));
}

// Changes the simulated server's state directly, reloads the client and asks the hosts model
// again, since what it derives can follow only after the reload.
TEST_F(HostActionsTest, DerivedQueriesFollowTheRoleAndTheWorkspaces) {
    dev::DemoState& demo = dev::demo(*server);
    struct Role {
        QString role;
        bool canAdminister;
        bool isOwner;
    };
    const std::vector<Role> roles = {
        {"owner", true, true},    {"admin", true, false},
        {"member", false, false}, {"Owner", false, false},  // only the exact words count
        {"ADMIN", false, false},
    };
    for (const Role& r : roles) {
        for (dev::DemoMembership& m : demo.memberships)
            if (m.userId == dev::DemoState::kDemoUserId)
                m.role = r.role;
        test::runTask(services->model().reload());
        // Compared with a filled optional, so an answer that is still unknown fails and does not
        // pass for a no.
        EXPECT_EQ(hosts().canAdminister(), std::optional<bool>(r.canAdminister))
            << r.role.toStdString();
        EXPECT_EQ(hosts().isOwner(), std::optional<bool>(r.isOwner)) << r.role.toStdString();
    }

    const QString id = dev::DemoState::kDemoHostId;
    struct Live {
        WorkspaceStatus status;
        bool live;
    };
    const std::vector<Live> statuses = {
        {WorkspaceStatus::spawning, true},   {WorkspaceStatus::running, true},
        {WorkspaceStatus::idle, true},       {WorkspaceStatus::awaitingInput, true},
        {WorkspaceStatus::completed, false}, {WorkspaceStatus::failed, false},
        {WorkspaceStatus::unknown, false},
    };
    const QList<Workspace> onHost = hosts().workspaces(id);
    // With no workspaces both sides of the comparisons below would be 0 and the table would prove
    // nothing.
    ASSERT_FALSE(onHost.isEmpty());
    for (const Live& l : statuses) {
        // Gives all workspaces of this host the same status, so the live count is either the full
        // number or 0. With two of them, idle gives 2 and failed gives 0.
        for (Workspace& w : demo.workspaces)
            if (w.agentHostId == id)
                w.status = l.status;
        test::runTask(services->model().reload());
        // The full list must not shrink with the status; only the live one filters by it.
        EXPECT_EQ(hosts().workspaces(id).size(), onHost.size());
        EXPECT_EQ(hosts().liveWorkspaces(id).size(), l.live ? onHost.size() : 0) << int(l.status);
    }
}

}  // namespace
}  // namespace varnu
