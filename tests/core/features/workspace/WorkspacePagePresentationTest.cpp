/*
 * Checks what a workspace page shows when two sources meet: the live session's state and the
 * status stored on the workspace. The session side is built by view(), the workspace side by the
 * shared fixture, and the functions under test combine them into an over-or-not answer, a banner,
 * or the texts and buttons of the ended panel. Buttons in both places lead to session commands, so
 * the last test also pins which command a banner action stands for.
 */
#include <gtest/gtest.h>

#include "features/workspace/WorkspacePagePresentation.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

namespace P = WorkspacePagePresentation;
using WorkspaceState = WorkspaceSession::State;
using BannerAction = P::BannerAction;

// The boot line is always filled in, and the connecting banner is expected to repeat it. The
// reconnect line is left unset, so a test that wants one must assign it afterwards.
P::SessionView view(WorkspaceState state, bool painted = false) {
    P::SessionView v;
    v.state = std::move(state);
    v.painted = painted;
    v.bootLine = "Connecting to the agent";
    return v;
}

// An ended session is over even while the workspace still says running. An ended status alone
// isn't enough: completed with output on screen stays live, while failed with nothing painted is
// over. Painted output doesn't always keep the page live, as the discarded row shows.
TEST(WorkspacePage, SessionIsOverWhenEndedOrWhenAnEndedWorkspaceNeverPainted) {
    struct Case {
        const char* name;
        WorkspaceState state;
        bool painted;
        WorkspaceStatus status;
        bool over;
    };
    const Case cases[] = {
        {"session ended", WorkspaceState::of(WorkspaceState::Kind::sessionEnded), true,
         WorkspaceStatus::running, true},
        {"live and running", WorkspaceState::ready(true), true, WorkspaceStatus::running, false},
        {"failed, nothing painted", WorkspaceState::connecting(), false, WorkspaceStatus::failed,
         true},
        {"completed, output still on screen", WorkspaceState::ready(true), true,
         WorkspaceStatus::completed, false},
        {"discarded and held by the channel", WorkspaceState::e2eBlocked({}), true,
         WorkspaceStatus::discarded, true},
        {"running, nothing painted yet", WorkspaceState::connecting(), false,
         WorkspaceStatus::running, false},
    };
    for (const Case& c : cases) {
        Workspace w = test::workspace("w", c.status);
        EXPECT_EQ(P::sessionIsOver(view(c.state, c.painted), w), c.over) << c.name;
    }
}

TEST(WorkspacePage, BannerFollowsTheSessionState) {
    const Workspace running = test::workspace("w");
    const Workspace failed = test::workspace("w", WorkspaceStatus::failed);
    struct Case {
        const char* name;
        P::SessionView session;
        const Workspace& workspace;
        // No value means no banner at all, which differs from a banner with an empty list of
        // actions.
        std::optional<P::Banner> banner;
    };
    // The banner takes this line word for word; the row without one falls back to "Reconnecting…".
    P::SessionView reconnecting = view(WorkspaceState::reconnecting(2), true);
    reconnecting.reconnectLine = "Reconnecting in 2s… (2/6)";
    // Connecting earns a banner only over old output, and a session that is over gets none. The
    // stuck rows share one kind of state but differ in buttons: none with 4412, remove with 4500
    // on a running workspace, and resume ahead of remove on the failed one.
    const Case cases[] = {
        {"connecting, nothing painted", view(WorkspaceState::connecting()), running, std::nullopt},
        {"connecting over old output", view(WorkspaceState::connecting(), true), running,
         P::Banner{"Connecting to the agent", Role::TextDim, {}}},
        {"reconnecting", reconnecting, running,
         P::Banner{"Reconnecting in 2s… (2/6)", Role::Warning, {}}},
        {"reconnecting without a line", view(WorkspaceState::reconnecting(1), true), running,
         P::Banner{"Reconnecting…", Role::Warning, {}}},
        {"agent user missing", view(WorkspaceState::stuck("No user", 4412)), running,
         P::Banner{"No user", Role::Danger, {}}},
        // Old output still on screen keeps the failed workspace's page live: Resume first.
        {"stuck on a failed workspace", view(WorkspaceState::stuck("Gone", 4500), true), failed,
         P::Banner{"Gone", Role::Danger, {BannerAction::resume, BannerAction::remove}}},
        {"stuck on a running workspace", view(WorkspaceState::stuck("Gone", 4500)), running,
         P::Banner{"Gone", Role::Danger, {BannerAction::remove}}},
        {"closed", view(WorkspaceState::closed("Closed by the agent"), true), running,
         P::Banner{"Closed by the agent", Role::Danger, {BannerAction::reconnect}}},
        {"ready", view(WorkspaceState::ready(true), true), running, std::nullopt},
        {"over", view(WorkspaceState::of(WorkspaceState::Kind::sessionEnded)), running,
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::banner(c.session, c.workspace), c.banner) << c.name;
}

TEST(WorkspacePage, EndedPanelTexts) {
    Workspace w = test::workspace("w", WorkspaceStatus::failed);
    w.agentHostHostname = "studio.lan";
    EXPECT_EQ(P::endedReason(w), "Restart to spawn a fresh session on studio.lan.");
    // This reason gives the same sentence as no reason at all, whereas cli_not_found replaces the
    // restart advice and drops the host name.
    w.failureReason = "agent_exited";
    EXPECT_EQ(P::endedReason(w), "Restart to spawn a fresh session on studio.lan.");
    w.failureReason = "cli_not_found";
    EXPECT_EQ(P::endedReason(w), "The CLI isn't installed, or isn't on PATH for this host's user.");

    EXPECT_FALSE(P::endedOutput(w).has_value());
    // Output made of nothing but whitespace counts as none, so the panel gets no blank block.
    w.lastOutput = " \n\n  \n";
    EXPECT_FALSE(P::endedOutput(w).has_value());
    w.lastOutput = "\n\n  error: boom\n  at line 3\n\n";
    EXPECT_EQ(P::endedOutput(w), QString("error: boom\n  at line 3"));
}

TEST(WorkspacePage, EndedButtonsByStatusAndResumeAvailability) {
    using K = P::EndedButton::Kind;
    const P::EndedButton resume{"Resume", K::secondary, SessionCommand::resume};
    const P::EndedButton restart{"Restart", K::primary, SessionCommand::restart};
    // Force delete sends kill, while the banner's remove action below maps to del, so the two are
    // not interchangeable.
    const P::EndedButton force{"Force delete", K::danger, SessionCommand::kill};
    const Workspace failed = test::workspace("w", WorkspaceStatus::failed);
    const Workspace completed = test::workspace("w", WorkspaceStatus::completed);
    // List equality includes order, so this also fixes the layout from left to right. The extra
    // parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(P::endedButtons(failed, true), (QList<P::EndedButton>{resume, restart, force}));
    EXPECT_EQ(P::endedButtons(failed, false), (QList<P::EndedButton>{restart, force}));
    EXPECT_EQ(P::endedButtons(completed, false), QList<P::EndedButton>{restart});

    EXPECT_EQ(P::bannerCommand(BannerAction::resume), SessionCommand::resume);
    EXPECT_EQ(P::bannerCommand(BannerAction::remove), SessionCommand::del);
    // Reconnecting has no session command, so a caller has to handle the empty result separately.
    EXPECT_FALSE(P::bannerCommand(BannerAction::reconnect).has_value());
}

}  // namespace
}  // namespace varnu
