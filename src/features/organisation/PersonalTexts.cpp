/*
 * Builds the sentences for two parts of the settings: what is said before a person deletes their
 * own account, and what is said about terminal colours. The functions keep no state between calls:
 * the caller passes in workspaces or account data and gets back text, or no value when there is
 * nothing to say. The worktree functions build on each other: worktrees filters the list, its size
 * goes to worktreeBullet and worktreeMore, and worktreeLines prints its head without filtering
 * again.
 */
#include "features/organisation/PersonalTexts.h"

namespace varnu {

namespace DangerZoneText {

namespace {
// Used by both worktreeLines and worktreeMore, so the printed lines and the remainder add up: 8
// worktrees give 6 lines and "and 2 more."
constexpr qsizetype kListed = 6;
}

bool confirms(const QString& typed) {
    return typed == u"DELETE";
}

QString alertMessage(const QList<Workspace>& workspaces) {
    const QString base = QStringLiteral(
        "This can't be undone. Every workspace, agent and project of an organisation you alone "
        "own goes with it.");
    if (workspaces.isEmpty())
        return base;
    // One workspace in the list is enough for the longer warning, because status is not looked at
    // here.
    return base + QStringLiteral(
                      " Sessions running on your machines keep running: deleting the account "
                      "can't stop them, and afterwards nothing here can.");
}

QList<Workspace> worktrees(const QList<Workspace>& workspaces) {
    QList<Workspace> out;
    for (const Workspace& w : workspaces)
        if (w.mode == u"worktree")
            out << w;
    return out;
}

QString worktreeBullet(qsizetype worktreeCount) {
    if (worktreeCount == 0)
        return QStringLiteral(
            "Nothing is deleted or stopped on your own machines. Sessions that are running keep "
            "running, their folders stay, and Varnu will no longer be able to reach them from "
            "here.");
    return QStringLiteral("Nothing is deleted or stopped on your own machines. ") +
           QString::number(worktreeCount) +
           QStringLiteral(
               " of your workspaces in this organisation run in worktree mode: those "
               "directories sit under the agent's workspaces folder, they stay exactly where "
               "they are, and once the account is gone nothing in Varnu can terminate them or "
               "clean them up. Somebody with a shell on the machine has to. Workspaces in other "
               "organisations you own are in the same position, and this computer can't see "
               "them from here to count them.");
}

QStringList worktreeLines(const QList<Workspace>& worktrees) {
    QStringList lines;
    for (qsizetype i = 0; i < worktrees.size() && i < kListed; ++i) {
        const Workspace& w = worktrees[i];
        // With a path the line reads "api · build-1 · /srv/api"; without one it ends after the
        // host, with no trailing separator.
        QString line = w.name + QStringLiteral(" · ") + w.agentHostHostname;
        if (!w.path.isEmpty())
            line += QStringLiteral(" · ") + w.path;
        lines << line;
    }
    return lines;
}

std::optional<QString> worktreeMore(qsizetype worktreeCount) {
    // Six worktrees all fit in the lines, so there is no remainder to mention; seven give "and 1
    // more."
    if (worktreeCount <= kListed)
        return std::nullopt;
    return QStringLiteral("and ") + QString::number(worktreeCount - kListed) +
           QStringLiteral(" more.");
}

std::optional<QString> ownedTeamsHint(const std::optional<MeResponse>& me) {
    // Account data that hasn't loaded and a person who owns nothing both end in no hint, so the
    // caller can't tell them apart.
    if (!me)
        return std::nullopt;
    QStringList names;
    for (const AccountSummary& a : me->accounts)
        if (a.role == u"owner")
            names << a.name;
    if (names.isEmpty())
        return std::nullopt;
    return QStringLiteral("You own ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(
               ", which can hold more than one person. If anybody else is still a member there, "
               "the deletion is refused until you remove them or hand ownership over — Settings "
               "▸ Team does both.");
}

}  // namespace DangerZoneText

namespace AppearanceText {

QString wanted(bool dark) {
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

bool needsPush(const std::optional<QString>& stored, bool dark) {
    // A missing stored value counts as different, so the first choice is pushed even when it is
    // "light".
    return !stored || *stored != wanted(dark);
}

std::optional<QString> openWorkspacesNote(const QList<Workspace>& workspaces) {
    qsizetype open = 0;
    for (const Workspace& w : workspaces) {
        // Only these four statuses count as open. The default branch means that a status added
        // later is left out until it is listed here.
        switch (w.status) {
            case WorkspaceStatus::spawning:
            case WorkspaceStatus::running:
            case WorkspaceStatus::idle:
            case WorkspaceStatus::awaitingInput:
                ++open;
                break;
            default:
                break;
        }
    }
    if (open == 0)
        return std::nullopt;
    // One workspace gets its own sentence because verb and pronoun change with the number.
    if (open == 1)
        return QStringLiteral(
            "One workspace is open right now. It keeps the colours it started with — only "
            "workspaces you start after this pick up the change.");
    return QString::number(open) +
           QStringLiteral(
               " workspaces are open right now. They keep the colours they started with — only "
               "workspaces you start after this pick up the change.");
}

QString pushFailure(const QString& sentence) {
    // The addition starts with a space, so the sentence passed in should be complete, with its
    // full stop.
    return sentence + QStringLiteral(
                          " New workspaces may still start with the old colours until this goes "
                          "through.");
}

}  // namespace AppearanceText

}  // namespace varnu
