/*
 * Turns a workspace, its host and a snapshot of the shell session into the words, flags and button
 * actions a shell pane shows. ShellView::of takes the snapshot from a live session, and the
 * functions below read that instead of the session, keeping no state of their own. An absent host
 * or session is a normal input that yields a reduced result. banner and content both start from
 * the session state and divide it: content picks between the terminal and a full notice, while
 * banner explains failures, refusals and waits.
 */
#include "features/plain_shell/ShellPanePresentation.h"

namespace varnu {

namespace {
using Kind = ShellSession::State::Kind;
}

// Reads the session once, so everything derived from one view agrees with itself. The values are
// passed by position: their order has to match what ShellView expects, and the view has to be
// taken again after the session changes.
ShellView ShellView::of(const ShellSession& session) {
    return ShellView{session.state(),
                     session.health(),
                     session.liveError(),
                     session.isSpawning(),
                     session.attachedAtLeastOnce(),
                     session.reconnectLine()};
}

namespace ShellPanePresentation {

// Maps what a failure offers to what the pane does. Restarting goes to confirmRestart, not
// straight to a new process, because it kills whatever runs in the shell; starting needs no such
// question.
ShellPaneAction actionOf(ShellAction action) {
    switch (action) {
        case ShellAction::startShell:
            return ShellPaneAction::spawn;
        case ShellAction::restartShell:
            return ShellPaneAction::confirmRestart;
        case ShellAction::reconnect:
            return ShellPaneAction::reconnect;
    }
    // Reached only by a value outside the enumerators above. With no default label, a compiler can
    // warn when a new ShellAction is left unmapped.
    return ShellPaneAction::reconnect;
}

ShellHeaderModel header(const Workspace& workspace, const std::optional<AgentHost>& host,
                        const std::optional<ShellView>& session) {
    const QString& h = workspace.agentHostHostname;
    ShellHeaderModel m;
    m.titleTip = QStringLiteral("A second terminal on ") + h +
                 QStringLiteral(
                     ", in this workspace's folder. It is the same shell anything "
                     "else viewing it sees — resizing here resizes it for them too.");
    // An empty path leaves the model's own initial value in place.
    if (!workspace.path.isEmpty())
        m.path = workspace.path;
    m.host = h;
    // The identity is shown only for an active mapping; a pending one would promise a user the
    // agent won't run commands as. With username ana, uid 1001 and host box, the tip reads
    // "Commands you type here run as ana (uid 1001) on box."
    if (host && host->youAre && host->youAre->status == QLatin1String("active")) {
        m.identity = host->youAre->username;
        m.identityTip = QStringLiteral("Commands you type here run as ") + host->youAre->username +
                        QStringLiteral(" (uid ") + QString::number(host->youAre->uid) +
                        QStringLiteral(") on ") + h + QLatin1Char('.');
    }
    m.health = session ? session->health : ShellSession::Health::unknown;
    // This one flag picks label, tip and action together, so the button can't say "Start" and ask
    // to confirm a restart. Change all three in step.
    const bool attached = session && session->attachedAtLeastOnce;
    m.startLabel = attached ? QStringLiteral("Restart shell") : QStringLiteral("Start a shell");
    m.startTip = attached
                     ? QStringLiteral("Replace the shell process on the host with a fresh one.")
                     : QStringLiteral("Start /bin/sh on the host, in this workspace's folder.");
    m.startAction = attached ? ShellPaneAction::confirmRestart : ShellPaneAction::spawn;
    // Off without a session and while a spawn is under way, so a second click can't ask for
    // another shell. Reconnect below needs only a session.
    m.startEnabled = session && !session->isSpawning;
    m.reconnectEnabled = session.has_value();
    return m;
}

// Explains why a shell can't open, testing the host before the user mapping: on an offline host
// the mapping makes no difference yet. The first match wins, and nullopt means nothing is known to
// stand in the way.
std::optional<QString> preflightWarning(const Workspace& workspace,
                                        const std::optional<AgentHost>& host,
                                        const std::optional<ShellView>& session) {
    if (!session || !host)
        return std::nullopt;
    // A blocked session gets its own notice from content, and a ready one is already working, so a
    // host or mapping status shouldn't contradict either.
    if (session->state.kind == Kind::blocked || session->state.kind == Kind::ready)
        return std::nullopt;
    const QString& h = workspace.agentHostHostname;
    if (host->status == QLatin1String("enrolling"))
        return h + QStringLiteral(" is still enrolling, so it can't open a shell yet.");
    // Any status other than "online" or "enrolling" ends here, including one this code doesn't
    // know.
    if (host->status != QLatin1String("online"))
        return h + QStringLiteral(
                       " is offline right now, so there's nothing to open a shell on. "
                       "This works again the moment its agent reconnects.");
    if (!host->youAre)
        return QStringLiteral("Nobody has mapped you to a UNIX user on ") + h +
               QStringLiteral(
                   ", so its agent won't run anything under your name — including "
                   "this shell. Run `varnu-agent join <token>` on the machine as "
                   "yourself, or ask whoever owns it to add you.");
    const QString& status = host->youAre->status;
    if (status == QLatin1String("active"))
        return std::nullopt;
    if (status == QLatin1String("pending"))
        return QStringLiteral("You're mapped to ") + host->youAre->username +
               QStringLiteral(" on ") + h +
               QStringLiteral(
                   ", but nobody has approved it yet. Until an admin does, the agent "
                   "refuses every command — including this shell.");
    // Statuses other than active and pending are quoted as received, so "revoked" would read "Your
    // UNIX mapping on box is revoked, so…".
    return QStringLiteral("Your UNIX mapping on ") + h + QStringLiteral(" is ") + status +
           QStringLiteral(", so the agent won't run anything under your name there.");
}

std::optional<QString> waitingCopy(const Workspace& workspace,
                                   const std::optional<ShellView>& session) {
    if (!session)
        return std::nullopt;
    switch (session->state.kind) {
        case Kind::reconnecting:
            return session->reconnectLine;
        case Kind::starting:
            return QStringLiteral("Starting the shell on ") + workspace.agentHostHostname +
                   QStringLiteral("…");
        case Kind::securing:
            return QStringLiteral("Setting up the encrypted channel…");
        case Kind::connecting:
            return QStringLiteral("Connecting…");
        case Kind::attaching:
            return QStringLiteral("Loading the pane…");
        // Failed, blocked, awaiting trust and ready are not waits, so they give no line; a new
        // state that should show progress needs its own case.
        default:
            return std::nullopt;
    }
}

// Shows one banner at most, by priority: failure, refused input, preflight warning, then progress.
// The preflight check has to precede the waiting line, or an offline host would show only
// "Connecting…" and hide the reason.
std::optional<ShellBannerModel> banner(const Workspace& workspace,
                                       const std::optional<AgentHost>& host,
                                       const std::optional<ShellView>& session) {
    if (session && session->state.kind == Kind::failed) {
        const ShellFailure& f = session->state.failure;
        ShellBannerModel b{f.headline, f.detail, f.isWaiting, {}};
        // Buttons keep the order in which the failure lists its actions.
        for (ShellAction a : f.actions)
            b.actions.emplace_back(shellActionTitle(a), actionOf(a));
        return b;
    }
    // Tested whatever the state, so a refusal shows even over a ready terminal.
    if (session && session->liveError)
        return ShellBannerModel{
            QStringLiteral("That was refused. What you type may not be reaching the shell:"),
            session->liveError->label(),
            false,
            {{QStringLiteral("Reconnect"), ShellPaneAction::reconnect}}};
    if (auto warning = preflightWarning(workspace, host, session))
        return ShellBannerModel{*warning, std::nullopt, true, {}};
    if (auto waiting = waitingCopy(workspace, session))
        return ShellBannerModel{*waiting, std::nullopt, true, {}};
    return std::nullopt;
}

QString endedCopy(const Workspace& workspace, WorkspaceStatus status) {
    const QString& h = workspace.agentHostHostname;
    switch (status) {
        case WorkspaceStatus::completed:
            return QStringLiteral(
                       "The CLI agent's session is over. A shell still opens in the "
                       "same folder on ") +
                   h + QLatin1Char('.');
        case WorkspaceStatus::failed:
            return QStringLiteral("The CLI agent's session is over, but its folder on ") + h +
                   QStringLiteral(
                       " is usually still there — a shell in it is often how you find "
                       "out what went wrong.");
        case WorkspaceStatus::discarded:
            // Only a discarded worktree loses its folder; other modes fall through to the text
            // saying the folder remains.
            if (workspace.mode == QLatin1String("worktree"))
                return QStringLiteral(
                    "This workspace was removed, and it ran in a worktree — that "
                    "folder was deleted with it. Starting a shell will fail if "
                    "there is nothing left to open.");
            return QStringLiteral(
                       "This workspace was removed from Varnu. The folder itself was "
                       "not deleted, so a shell still opens in it on ") +
                   h + QLatin1Char('.');
        default:
            return QStringLiteral(
                       "The CLI agent isn't running. A shell opens in this workspace's "
                       "folder on ") +
                   h + QStringLiteral(", if it is still there.");
    }
}

ShellContentModel content(const Workspace& workspace, const std::optional<ShellView>& session) {
    ShellContentModel m;
    if (!session)
        return m;
    const ShellSession::State& s = session->state;
    // Must come before the general blocked case, which would otherwise report an encryption block
    // as an ended session and offer to start a shell.
    if (s.kind == Kind::blocked && s.block.kind == ShellSession::Block::Kind::e2e) {
        m.kind = ShellContentModel::Kind::notice;
        m.symbol = QStringLiteral("lock");
        m.title = s.block.e2e.title();
        m.message = s.block.e2e.detail();
        return m;
    }
    if (s.kind == Kind::blocked) {
        m.kind = ShellContentModel::Kind::notice;
        m.symbol = QStringLiteral("terminal");
        m.title = QStringLiteral("This session has ended");
        m.message = endedCopy(workspace, s.block.status);
        m.primary = QStringLiteral("Start a shell");
        // Keeps the notice in place but marked busy until the spawn finishes.
        m.busy = session->isSpawning;
        return m;
    }
    if (s.kind == Kind::awaitingTrust) {
        m.kind = ShellContentModel::Kind::notice;
        m.symbol = QStringLiteral("lock.shield");
        m.title = QStringLiteral("Verify this host");
        m.message = QStringLiteral("Confirm the host's fingerprint to open the shell on it.");
        return m;
    }
    // Everything else draws the terminal, connecting and failed states included; banner supplies
    // the words for those.
    m.kind = ShellContentModel::Kind::terminal;
    return m;
}

Role healthRole(ShellSession::Health health) {
    switch (health) {
        case ShellSession::Health::healthy:
            return Role::Success;
        case ShellSession::Health::paused:
            return Role::Warning;
        case ShellSession::Health::unknown:
            // Leaves the switch to share the faint fallback with any value outside the
            // enumerators. healthTip is built the same way, so colour and text stay paired.
            break;
    }
    return Role::TextFaint;
}

QString healthTip(ShellSession::Health health) {
    switch (health) {
        case ShellSession::Health::healthy:
            return QStringLiteral("The host answered our last heartbeat.");
        case ShellSession::Health::paused:
            return QStringLiteral(
                "Varnu is hidden, so we stopped asking. The shell on the host keeps running.");
        case ShellSession::Health::unknown:
            break;
    }
    return QStringLiteral("No answer yet.");
}

QString restartTitle(const Workspace& workspace) {
    return QStringLiteral("Restart the shell on ") + workspace.agentHostHostname + QLatin1Char('?');
}

// Each entry is a separate paragraph: first what is lost, then what survives and who else is
// affected.
std::vector<QString> restartMessage() {
    return {QStringLiteral("This replaces the shell process. Anything running inside it — a dev "
                           "server, a build, an ssh session — is killed."),
            QStringLiteral("Files are not touched, and the CLI agent's own session keeps running. "
                           "If someone else has this shell open, they get the new one too.")};
}

}  // namespace ShellPanePresentation

}  // namespace varnu
