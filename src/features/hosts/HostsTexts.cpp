/*
 * Turns host data and workspace counts into the wording of the hosts confirmations and of the
 * notice shown after leaving a host. Each function builds its text from its arguments and keeps no
 * state, so the caller supplies the counts and decides what to do with the result. The
 * confirmations come back with a null id, while the notice gets a fresh one from
 * HostsNotice::make. The brace-built results depend on the field order of HostsConfirmation: id,
 * title, message, confirm title, warning.
 */
#include "features/hosts/HostsTexts.h"

#include "state/NavigationData.h"

namespace varnu::HostsTexts {

namespace {
// Bounds the list of names in updateAnyway; workspaces beyond it are summed up in one "and N more"
// line.
constexpr qsizetype kListedNames = 8;

// Decides what removeHost calls "still running". A workspace in any other status still counts as
// recorded.
bool isLive(WorkspaceStatus status) {
    return status == WorkspaceStatus::spawning || status == WorkspaceStatus::running ||
           status == WorkspaceStatus::idle || status == WorkspaceStatus::awaitingInput;
}
}  // namespace

HostsConfirmation updateAnyway(const AgentHost& host, qint64 count, const QList<Workspace>& live) {
    const QString name = hostDisplayName(host);
    QString message;
    // A count below 1 gives the sentence without a number. The count is turned into a string so
    // that all three arguments are filled in one pass, which leaves a host name containing "%1" as
    // it is.
    if (count >= 1)
        message =
            QStringLiteral("%1 %2 still running on %3.")
                .arg(QString::number(count),
                     count == 1 ? QStringLiteral("workspace is") : QStringLiteral("workspaces are"),
                     name);
    else
        message = QStringLiteral("Workspaces are still running on %1.").arg(name);
    if (count >= 1 && !live.isEmpty()) {
        // The count leads, not the list, so the names never outnumber the figure in the first
        // sentence. A count of 12 with 10 live workspaces lists 8 and adds "and 4 more"; a count
        // of 3 with 2 known lists 2 and adds "and 1 more".
        const qsizetype listed = std::min<qsizetype>({qsizetype(count), kListedNames, live.size()});
        for (qsizetype i = 0; i < listed; ++i)
            message += QStringLiteral("\n  · ") + live[i].name;
        if (count - listed >= 1)
            message += QStringLiteral("\n  · and %1 more").arg(count - listed);
    }
    // Only exactly 1 is singular; a count of 0 takes the plural, in line with the numberless
    // sentence above.
    const bool one = count == 1;
    message += QStringLiteral(
                   "\n\nThe agent restarts to apply the update, so %1 not reconnect. %2 under "
                   "Recovered workspaces, where Resume starts %3 again in the same folder. "
                   "Nothing on disk is deleted.")
                   .arg(one ? QStringLiteral("that session ends — it does")
                            : QStringLiteral("those sessions end — they do"),
                        one ? QStringLiteral("It reappears") : QStringLiteral("They reappear"),
                        one ? QStringLiteral("it") : QStringLiteral("them"));
    return {{},
            QStringLiteral("Update the agent on %1?").arg(name),
            message,
            QStringLiteral("Update anyway"),
            false};
}

HostsConfirmation removeHost(const AgentHost& host, const QList<Workspace>& recorded) {
    const QString name = hostDisplayName(host);
    QString message = QStringLiteral(
                          "%1 disappears from Varnu, and the agent has to be enrolled again to "
                          "come back.")
                          .arg(name);
    // The two counts are independent: an idle worktree workspace raises both.
    qsizetype running = 0;
    qsizetype worktrees = 0;
    for (const Workspace& w : recorded) {
        running += isLive(w.status) ? 1 : 0;
        worktrees += w.mode == QLatin1String("worktree") ? 1 : 0;
    }
    if (!recorded.isEmpty()) {
        message += QStringLiteral("\n\n%1 %2 recorded on it")
                       .arg(QString::number(recorded.size()),
                            recorded.size() == 1 ? QStringLiteral("workspace is")
                                                 : QStringLiteral("workspaces are"));
        // Finishes the sentence begun above. Three recorded with one live reads "3 workspaces are
        // recorded on it, 1 of them still running."
        message += running == 0 ? QStringLiteral(".")
                                : QStringLiteral(", %1 of them still running.").arg(running);
    }
    // Depends on the mode alone, so stopped worktrees are warned about too.
    if (worktrees > 0)
        message += QStringLiteral(
                       "\n\n%1 %2, and a worktree holds the only copy of whatever has not been "
                       "committed in it. Commit or copy that out of the machine first if you "
                       "need it.")
                       .arg(QString::number(worktrees),
                            worktrees == 1 ? QStringLiteral("is a worktree workspace")
                                           : QStringLiteral("are worktree workspaces"));
    return {{},
            QStringLiteral("Remove %1?").arg(name),
            message,
            QStringLiteral("Remove machine"),
            true};
}

HostsConfirmation revokeHost(const AgentHost& host) {
    return {{},
            QStringLiteral("Disconnect %1 from Varnu?").arg(hostDisplayName(host)),
            QStringLiteral(
                "The agent cannot talk to Varnu until somebody signs it in again on the machine "
                "itself with varnu-agent login. There is no automatic re-mint — that is "
                "deliberate, and it is the way to cut off a machine you no longer trust."),
            QStringLiteral("Disconnect machine"),
            true};
}

HostsConfirmation leaveHost(const AgentHost& host) {
    QString message = QStringLiteral("Your access to this machine is removed");
    // Goes in before the full stop, which is why the next piece of text begins with one.
    if (host.youAre)
        message += QStringLiteral(" (you are %1 here)").arg(host.youAre->username);
    message += QStringLiteral(
        ". Anything of yours running here stops. Your files stay as they are, and the machine "
        "keeps running for whoever owns it.\n\nTo come back you have to run varnu-agent login "
        "on that machine again, or be added by its owner.");
    return {{},
            QStringLiteral("Leave %1?").arg(hostDisplayName(host)),
            message,
            QStringLiteral("Leave"),
            true};
}

HostsNotice leftHost(const AgentHost& host, const std::optional<LeaveHostResponse>& answer) {
    const QString name = hostDisplayName(host);
    // An answer without its counts says nothing about workspaces left running.
    const qint64 left = answer ? answer->workspacesLeftRunning : 0;
    // A missing answer was turned into 0 above and so ends in the plain sentence below, the same
    // as a real count of 0.
    if (left >= 1)
        return HostsNotice::make(
            host.id,
            QStringLiteral("You left %1, but %2 of your workspaces %3 still running there: the "
                           "machine was offline.")
                .arg(name, QString::number(left),
                     left == 1 ? QStringLiteral("is") : QStringLiteral("are")),
            HostsTone::waiting);
    // Waiting, not done: the host list and the workspaces are still being reloaded.
    return HostsNotice::make(host.id, QStringLiteral("You left %1.").arg(name), HostsTone::waiting);
}

}  // namespace varnu::HostsTexts
