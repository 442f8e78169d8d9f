/*
 * Turns a workspace record, the current time, the person's user mapping and the page's flags into
 * the words, tones, tooltips and visibility flags a header shows. The functions keep no state
 * here, don't call each other and need no order of calls. A result is a snapshot of its arguments,
 * so it has to be worked out again when the record, the mapping, the session flags or, for the
 * status word, the time changes.
 */
#include "features/workspace/WorkspaceHeaderPresentation.h"

#include "design/WorkspaceSignal.h"

namespace varnu::WorkspaceHeaderPresentation {

Text statusLabel(const Workspace& workspace, const QDateTime& now) {
    const WorkspaceSignal signal = WorkspaceSignals::derive(
        workspace.needsAttention, workspace.status == WorkspaceStatus::failed,
        sessionExists(workspace.status), workspace.lastOutputAt, now);
    switch (signal) {
        case WorkspaceSignal::Attention:
            return {QStringLiteral("needs you"), Role::Warning};
        case WorkspaceSignal::Failed:
            return {QStringLiteral("failed"), Role::Danger};
        case WorkspaceSignal::Live:
            return {QStringLiteral("live"), Role::Success};
        case WorkspaceSignal::Still:
            return {QStringLiteral("quiet"), Role::TextDim};
        // Leaves the switch for the return below it, which also covers a value outside the enum.
        // Without a default label the compiler can warn when a new signal has no case.
        case WorkspaceSignal::Ended:
            break;
    }
    return {QStringLiteral("ended"), Role::TextFaint};
}

QString titleHelp(const Workspace& workspace) {
    return workspace.name + QStringLiteral(" — double-click to rename");
}

// The first match wins: no mapping, then a folder owned by another uid, then a pending mapping.
// With uid 1000 and a folder owner uid of 1001, the chip warns about the folder even while the
// mapping is pending.
IdentityChip identityChip(const std::optional<YouAre>& mapping, const Workspace& workspace) {
    if (!mapping)
        return {QStringLiteral("identity not set"), Role::Warning,
                QStringLiteral("No UNIX user is mapped for you on this agent — it falls back to a "
                               "guess, or to its own privileges.")};
    const QString& user = mapping->username;
    const QString uid = QString::number(mapping->uid);
    const QString owner = workspace.dirOwnerLabel();
    // Only uids decide ownership: a folder without a recorded owner uid is nobody else's.
    if (workspace.dirOwnerUid && *workspace.dirOwnerUid != mapping->uid)
        return {user + QStringLiteral(" · folder ") + owner, Role::Warning,
                QStringLiteral("Your commands run as ") + user + QStringLiteral(" (uid ") + uid +
                    QStringLiteral("), but this folder belongs to ") + owner +
                    QStringLiteral(". Writing files and committing here may be refused by the "
                                   "filesystem.")};
    if (mapping->status == QStringLiteral("pending"))
        return {user, Role::Warning,
                QStringLiteral("Your mapping on this agent is still pending approval — commands "
                               "are refused until somebody approves it.")};
    if (!owner.isEmpty())
        return {user, Role::TextDim,
                QStringLiteral("Your commands run as ") + user + QStringLiteral(" (uid ") + uid +
                    QStringLiteral("), and this folder is yours.")};
    // Without an owner label the text speaks only of the user and makes no claim about the folder.
    return {user, Role::TextDim,
            QStringLiteral("Your commands on this agent run as ") + user +
                QStringLiteral(" (uid ") + uid + QStringLiteral(").")};
}

Items items(const Workspace& workspace, bool sessionIsOver, bool sessionBound,
            const Features& features) {
    Items shown;
    shown.lock = workspace.e2eEnabled;
    shown.branchChip = workspace.isGit && workspace.branch && !workspace.branch->isEmpty();
    shown.refresh = !sessionIsOver;
    // All four conditions must hold, so a running session that is not yet bound has no
    // conversation tabs.
    shown.conversationTabs = features.conversation &&
                             workspace.cliAgent == QStringLiteral("claude-code") &&
                             !sessionIsOver && sessionBound;
    // Unlike the shell tab, the diff and files tabs don't depend on the session and stay after it
    // is over.
    shown.diffTab = features.diff && workspace.isGit;
    shown.filesTab = features.files;
    shown.shellTab = features.shell && !sessionIsOver;
    return shown;
}

// The flag is the pane's present state, so the text names what the next click does.
QString diffHelp(bool showing) {
    return showing ? QStringLiteral("Hide what changed") : QStringLiteral("Show what changed");
}

QString filesHelp(bool showing) {
    return showing ? QStringLiteral("Hide the files")
                   : QStringLiteral("Browse this workspace's folder beside the terminal");
}

}  // namespace varnu::WorkspaceHeaderPresentation
