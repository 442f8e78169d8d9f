/*
 * Checks how a shell pane turns its state into what the user sees: a warning before connecting, a
 * banner, the body and the header. The functions under test take a workspace, an optional host and
 * an optional view of the shell session, and return plain models, so no real shell or connection
 * is needed. Much of the value lies in the order of the rules, so several inputs are built to
 * satisfy more than one rule at once. A missing host or view is a normal input and has its own
 * expected result.
 */
#include "features/plain_shell/ShellPanePresentation.h"

#include <gtest/gtest.h>

namespace varnu {
namespace {

namespace P = ShellPanePresentation;
using ShellState = ShellSession::State;
using PaneStateKind = ShellState::Kind;

// The mode is left unset, so this is not a worktree workspace, which the texts about a discarded
// folder depend on. The hostname given here is the one the expected sentences print.
Workspace workspace() {
    Workspace w;
    w.id = "w1";
    w.agentHostHostname = "devbox";
    w.path = "/home/demo/project";
    w.status = WorkspaceStatus::running;
    return w;
}

// No hostname is set on the host, so the "devbox" in the warnings must come from the workspace. An
// empty `you` means that the user has no mapping on that host.
AgentHost host(QString status, std::optional<YouAre> you) {
    AgentHost h;
    h.status = std::move(status);
    h.youAre = std::move(you);
    return h;
}

// Sets just the state. Live errors, the reconnect line and the spawning and attached flags keep
// their defaults until a test changes them.
ShellView view(ShellState state) {
    ShellView v;
    v.state = std::move(state);
    return v;
}

TEST(ShellPanePresentationTest, PreflightWarningFollowsTheHostAndTheMapping) {
    const YouAre active{"demo", 1000, "active"};
    const YouAre pending{"demo", 1000, "pending"};
    const YouAre revoked{"demo", 1000, "revoked"};
    struct Case {
        std::optional<AgentHost> host;
        ShellState state;
        std::optional<QString> warning;
    };
    const ShellState connecting = ShellState::of(PaneStateKind::connecting);
    // The host's status is looked at before the mapping: the enrolling host has no mapping either,
    // yet the warning is about enrolling. On an online host the mapping decides, with separate
    // texts for none, pending and revoked. An unknown host gives no warning, since nothing can be
    // said about it yet.
    const std::vector<Case> cases = {
        {std::nullopt, connecting, std::nullopt},
        {host("online", active), connecting, std::nullopt},
        {host("offline", active), connecting,
         QString("devbox is offline right now, so there's nothing to open a shell on. This works "
                 "again the moment its agent reconnects.")},
        {host("rebooting", active), connecting,  // an unknown status counts as offline
         QString("devbox is offline right now, so there's nothing to open a shell on. This works "
                 "again the moment its agent reconnects.")},
        {host("enrolling", std::nullopt), connecting,
         QString("devbox is still enrolling, so it can't open a shell yet.")},
        {host("online", std::nullopt), connecting,
         QString("Nobody has mapped you to a UNIX user on devbox, so its agent won't run anything "
                 "under your name — including this shell. Run `varnu-agent join <token>` on the "
                 "machine as yourself, or ask whoever owns it to add you.")},
        {host("online", pending), connecting,
         QString("You're mapped to demo on devbox, but nobody has approved it yet. Until an admin "
                 "does, the agent refuses every command — including this shell.")},
        {host("online", revoked), connecting,
         QString("Your UNIX mapping on devbox is revoked, so the agent won't run anything under "
                 "your name there.")},
        // Ready and blocked shells need no warning, however the host looks.
        {host("offline", std::nullopt), ShellState::ready(true), std::nullopt},
        {host("offline", std::nullopt),
         ShellState::blocked(
             {ShellSession::Block::Kind::sessionOver, {}, WorkspaceStatus::completed}),
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::preflightWarning(workspace(), c.host, view(c.state)), c.warning)
            << c.state.describe().toStdString();
    // Without a view there is no attempt to warn about, so even an offline host stays silent here.
    EXPECT_EQ(P::preflightWarning(workspace(), host("offline", active), std::nullopt),
              std::nullopt);
}

TEST(ShellPanePresentationTest, BannerTakesTheFirstRuleThatApplies) {
    // This host is both offline and without a mapping, so a warning is available whenever the
    // shell's state allows one. That lets the cases below prove that a stronger rule hides it.
    const std::optional<AgentHost> offline = host("offline", std::nullopt);
    // A failure wins over a live error and a warning.
    ShellView failed =
        view(ShellState::failed(ShellFailure::lostPTY("devbox", QString("pty gone"))));
    // The live error is added on top of the failure, and the detail below must still be the
    // failure's own text.
    failed.liveError = ShellSession::LiveError{"attach_failed", "x"};
    const auto b = P::banner(workspace(), offline, failed);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->detail, "pty gone");
    EXPECT_FALSE(b->isWaiting);
    // Stops the test before the two indexed reads if the count is wrong. Restart goes through a
    // confirmation, while reconnecting is offered directly.
    ASSERT_EQ(b->actions.size(), 2u);
    EXPECT_EQ(b->actions[0], std::pair(QString("Restart shell"), ShellPaneAction::confirmRestart));
    EXPECT_EQ(b->actions[1], std::pair(QString("Reconnect"), ShellPaneAction::reconnect));
    // A live error next.
    ShellView refused = view(ShellState::ready(true));
    // The error has a code but an empty message, so the banner falls back to showing "forbidden"
    // as its detail.
    refused.liveError = ShellSession::LiveError{"forbidden", ""};
    EXPECT_EQ(P::banner(workspace(), offline, refused),
              (ShellBannerModel{"That was refused. What you type may not be reaching the shell:",
                                QString("forbidden"),
                                false,
                                {{"Reconnect", ShellPaneAction::reconnect}}}));
    // Then the host's warning, then what the session waits for.
    const auto warned =
        P::banner(workspace(), offline, view(ShellState::of(PaneStateKind::connecting)));
    ASSERT_TRUE(warned);
    EXPECT_TRUE(warned->headline.startsWith("devbox is offline"));
    // The warning is marked as waiting, unlike the failure and the live error above, because it
    // describes a state that may pass without a click.
    EXPECT_TRUE(warned->isWaiting);
    struct Waiting {
        ShellState state;
        std::optional<QString> text;
    };
    ShellView again = view(ShellState::reconnecting(2));
    // The countdown text is taken from the view as it stands, not worked out from the attempt
    // number in the state. Passing no host keeps the warning rule from applying first.
    again.reconnectLine = "Reconnecting in 1s… (2/6)";
    EXPECT_EQ(P::banner(workspace(), std::nullopt, again)->headline, "Reconnecting in 1s… (2/6)");
    // Each step on the way to a ready shell has its own line. An idle shell and a ready one wait
    // for nothing, so they give no banner at all, not one with an empty headline.
    const std::vector<Waiting> waits = {
        {ShellState::of(PaneStateKind::starting), QString("Starting the shell on devbox…")},
        {ShellState::of(PaneStateKind::securing), QString("Setting up the encrypted channel…")},
        {ShellState::of(PaneStateKind::connecting), QString("Connecting…")},
        {ShellState::of(PaneStateKind::attaching), QString("Loading the pane…")},
        {ShellState::of(PaneStateKind::idle), std::nullopt},
        {ShellState::ready(false), std::nullopt},
    };
    for (const Waiting& w : waits) {
        const auto got = P::banner(workspace(), std::nullopt, view(w.state));
        EXPECT_EQ(got ? std::optional(got->headline) : std::nullopt, w.text)
            << w.state.describe().toStdString();
    }
    EXPECT_EQ(P::banner(workspace(), offline, std::nullopt), std::nullopt);
}

TEST(ShellPanePresentationTest, BodyAndEndedTexts) {
    // No view means that no shell has been opened for this workspace yet, so the body is the empty
    // state.
    EXPECT_EQ(P::content(workspace(), std::nullopt).kind, ShellContentModel::Kind::empty);
    ShellView ended = view(
        ShellState::blocked({ShellSession::Block::Kind::sessionOver, {}, WorkspaceStatus::failed}));
    // Set while a new shell is being started from the notice. The notice stays up with the same
    // title and button label, and `busy` shows the progress.
    ended.isSpawning = true;
    const ShellContentModel notice = P::content(workspace(), ended);
    EXPECT_EQ(notice.title, "This session has ended");
    EXPECT_EQ(notice.primary, "Start a shell");
    EXPECT_TRUE(notice.busy);
    EXPECT_EQ(notice.message,
              "The CLI agent's session is over, but its folder on devbox is usually still there — "
              "a shell in it is often how you find out what went wrong.");
    EXPECT_EQ(P::content(workspace(), view(ShellState::of(PaneStateKind::awaitingTrust))).title,
              "Verify this host");
    // A failure keeps the terminal as the body, so what was already printed stays in view, and the
    // banner explains what went wrong.
    EXPECT_EQ(P::content(workspace(), view(ShellState::failed(ShellFailure::signedOut()))).kind,
              ShellContentModel::Kind::terminal);
    // For a discarded workspace the mode decides what happened to the folder. A worktree went with
    // the workspace, while any other folder was left alone, and the copy must not mix the two up.
    Workspace tree = workspace();
    tree.mode = "worktree";
    EXPECT_TRUE(P::endedCopy(tree, WorkspaceStatus::discarded).contains("deleted with it"));
    EXPECT_TRUE(P::endedCopy(workspace(), WorkspaceStatus::discarded).contains("was not deleted"));
    EXPECT_EQ(P::endedCopy(workspace(), WorkspaceStatus::completed),
              "The CLI agent's session is over. A shell still opens in the same folder on devbox.");
}

TEST(ShellPanePresentationTest, HeaderStartsAtOnceUntilTheShellHasRunThenAsks) {
    const AgentHost mapped = host("online", YouAre{"demo", 1000, "active"});
    // The host is online and the mapping is active, yet both buttons are off: without a view there
    // is no session for them to act on.
    const ShellHeaderModel none = P::header(workspace(), mapped, std::nullopt);
    EXPECT_EQ(none.startLabel, "Start a shell");
    EXPECT_FALSE(none.startEnabled);
    EXPECT_FALSE(none.reconnectEnabled);
    EXPECT_EQ(none.identity, "demo");
    EXPECT_EQ(none.identityTip, "Commands you type here run as demo (uid 1000) on devbox.");
    ShellView ran = view(ShellState::ready(true));
    // This flag marks that a shell has run here. From then on, starting again would replace that
    // shell, so the label changes and the action asks first.
    ran.attachedAtLeastOnce = true;
    const ShellHeaderModel after = P::header(workspace(), mapped, ran);
    EXPECT_EQ(after.startLabel, "Restart shell");
    EXPECT_EQ(after.startAction, ShellPaneAction::confirmRestart);
    EXPECT_TRUE(after.startEnabled);
    // A start already under way disables the button, so a second click can't ask for another
    // shell.
    ran.isSpawning = true;
    EXPECT_FALSE(P::header(workspace(), mapped, ran).startEnabled);
    Workspace bare = workspace();
    bare.path.clear();
    const ShellHeaderModel pending =
        P::header(bare, host("online", YouAre{"demo", 1000, "pending"}), std::nullopt);
    EXPECT_EQ(pending.path, std::nullopt);
    EXPECT_EQ(pending.host, "devbox");
    EXPECT_EQ(pending.identity, std::nullopt);
    EXPECT_EQ(P::healthTip(ShellSession::Health::paused),
              "Varnu is hidden, so we stopped asking. The shell on the host keeps running.");
}

}  // namespace
}  // namespace varnu
