/*
 * Maps a session's observed state and the workspace record to a status banner, or to the texts and
 * buttons of an ended session's panel. A caller takes a SessionView first and passes it to the
 * rules, which read that copy and not the live session. The banner carries abstract actions; their
 * titles and commands are looked up separately, so a new action needs a case in both lookups.
 */
#include "features/workspace/WorkspacePagePresentation.h"

#include "attach/TerminalPanePresentation.h"
#include "state/WorkspaceLiveState.h"

namespace varnu::WorkspacePagePresentation {

namespace {
using Kind = WorkspaceSession::State::Kind;
// Compared with the code of a stuck session: the first takes away its banner actions, the second
// softens its tone.
constexpr int kAgentUserMissing = 4412;
constexpr int kAgentNotConnected = 4503;
}  // namespace

// The view doesn't follow the session, so take a new one after each change of state.
SessionView SessionView::of(const WorkspaceSession& session) {
    return {session.state(), session.painted(), TerminalPanePresentation::bootLine(session),
            TerminalPanePresentation::reconnectLine(session)};
}

bool sessionIsOver(const SessionView& session, const Workspace& workspace) {
    return WorkspaceLiveState::sessionOver(session.state.kind, session.painted, workspace);
}

Role stuckTone(int code) {
    return code == kAgentNotConnected ? Role::Warning : Role::Danger;
}

QList<BannerAction> stuckActions(int code, const Workspace& workspace) {
    // An agent that is not connected is retried by the session, never left stuck.
    if (code == kAgentUserMissing)
        return {};
    // A failed workspace gets resume and then remove, any other just remove.
    QList<BannerAction> actions;
    if (workspace.status == WorkspaceStatus::failed)
        actions << BannerAction::resume;
    actions << BannerAction::remove;
    return actions;
}

std::optional<Banner> banner(const SessionView& session, const Workspace& workspace) {
    // This test comes before the switch so that a session counted as over has no banner, whatever
    // its kind.
    if (sessionIsOver(session, workspace))
        return std::nullopt;
    const WorkspaceSession::State& state = session.state;
    switch (state.kind) {
        case Kind::connecting:
            // A first connection, with nothing painted yet, gets no banner; the boot line appears
            // only over content painted earlier.
            if (!session.painted)
                return std::nullopt;
            return Banner{session.bootLine, Role::TextDim, {}};
        case Kind::reconnecting:
            return Banner{
                session.reconnectLine.value_or(QStringLiteral("Reconnecting…")), Role::Warning, {}};
        case Kind::stuck:
            return Banner{state.label, stuckTone(state.code), stuckActions(state.code, workspace)};
        case Kind::closed:
            return Banner{state.label, Role::Danger, {BannerAction::reconnect}};
        // These kinds are listed instead of using a default label, so the compiler can point out a
        // new kind that has no decision here.
        case Kind::idle:
        case Kind::awaitingE2ETrust:
        case Kind::e2eBlocked:
        case Kind::ready:
        case Kind::sessionEnded:
            return std::nullopt;
    }
    return std::nullopt;
}

QString actionTitle(BannerAction action) {
    switch (action) {
        case BannerAction::reconnect:
            return QStringLiteral("Reconnect");
        case BannerAction::resume:
            return QStringLiteral("Resume");
        case BannerAction::remove:
            return QStringLiteral("Delete");
    }
    return {};
}

QList<EndedButton> endedButtons(const Workspace& workspace, bool resumeAvailable) {
    QList<EndedButton> buttons;
    if (resumeAvailable)
        buttons << EndedButton{QStringLiteral("Resume"), EndedButton::Kind::secondary,
                               SessionCommand::resume};
    buttons << EndedButton{QStringLiteral("Restart"), EndedButton::Kind::primary,
                           SessionCommand::restart};
    // This button issues kill, while the banner's Delete issues del; the two are not
    // interchangeable. A failed workspace that can be resumed shows Resume, Restart, Force delete.
    if (workspace.status == WorkspaceStatus::failed)
        buttons << EndedButton{QStringLiteral("Force delete"), EndedButton::Kind::danger,
                               SessionCommand::kill};
    return buttons;
}

std::optional<SessionCommand> bannerCommand(BannerAction action) {
    switch (action) {
        case BannerAction::resume:
            return SessionCommand::resume;
        case BannerAction::remove:
            return SessionCommand::del;
        // An empty result means there is no command to send, so the caller has to handle reconnect
        // itself.
        case BannerAction::reconnect:
            return std::nullopt;
    }
    return std::nullopt;
}

QString endedReason(const Workspace& workspace) {
    if (std::optional<QString> copy = failureReasonCopy(workspace.failureReason))
        return *copy;
    return QStringLiteral("Restart to spawn a fresh session on %1.")
        .arg(workspace.agentHostHostname);
}

std::optional<QString> endedOutput(const Workspace& workspace) {
    // Missing output is treated like blank output. For example, " \n" gives no value, while
    // "\ndone\n" gives "done"; line breaks inside the text stay.
    const QString trimmed = workspace.lastOutput.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

}  // namespace varnu::WorkspacePagePresentation
