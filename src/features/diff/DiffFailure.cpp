/*
 * Turns a failed diff request into a headline, the server's own words, and flags for how it is
 * drawn, whether Retry shows and whether polling goes on. The tests in `from` run in order and the
 * first match wins: mostly statuses and known error codes, then phrases searched in the code and
 * detail, then general copy, and last the bare HTTP status. Two further makers cover a passed
 * deadline and a person who stopped waiting. In each result the three flags come in the order
 * waiting, retry, polling.
 */
#include "features/diff/DiffFailure.h"

#include <QDateTime>

#include "wire/APIError.h"
#include "wire/WireErrorCode.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

namespace {

// Spawning is tested first because a folder not made yet is a wait, not a loss. The worktree text,
// which says uncommitted work is gone, comes only once a resume has been ruled out.
QString missingFolderCopy(const Workspace& w, const QDateTime& now) {
    if (w.status == WorkspaceStatus::spawning)
        return QStringLiteral(
            "The workspace folder isn't on disk yet — the agent is still setting it up. This "
            "keeps looking.");
    if (w.isResumable(now))
        return QStringLiteral(
            "The workspace folder is gone from the host. Resume the session to have the agent "
            "put it back; until then there is nothing to compare.");
    if (w.mode == u"worktree")
        return QStringLiteral(
            "The worktree folder is gone from the host. Nothing here can bring it back — if it "
            "held uncommitted work, that work is no longer on disk.");
    return QStringLiteral("The agent can't find this workspace's folder on the host any more.");
}

}  // namespace

DiffFailure DiffFailure::from(const APIError& error, const Workspace& workspace,
                              const QDateTime& now) {
    const WireErrorCode code(std::optional<QString>(error.code));
    std::optional<QString> message;
    // Blank detail counts as none, so the result never carries an empty message.
    if (error.detail) {
        const QString trimmed = error.detail->trimmed();
        if (!trimmed.isEmpty())
            message = trimmed;
    }
    // Lower-cased so the phrases below match in any case; the code is included so that a cause
    // named only there is found too.
    const QString search = (error.code + u' ' + error.detail.value_or(QString())).toLower();
    const QString& host = workspace.agentHostHostname;
    const auto kind = code.kind();

    if (error.status == 401)
        return {QStringLiteral("Your session ended. Sign in again to see this diff."), std::nullopt,
                false, false, false};
    // Status 0 stands for no HTTP answer; DiffModel also builds it for exceptions it does not
    // recognise.
    if (error.status == 0)
        return {QStringLiteral("Can't reach Varnu from this computer. The panel keeps trying — "
                               "the last snapshot below is what we had."),
                message, true, true, true};
    // Any 404 ends here whatever its code, so the cases below see other statuses only.
    if (kind == WireErrorCode::notFound || kind == WireErrorCode::workspaceNotFound ||
        error.status == 404)
        return {QStringLiteral("This workspace isn't there any more. Refresh the list — if it's "
                               "still shown, it belongs to another organisation."),
                message, false, false, false};
    // Neither Retry nor polling is offered, and the headline is empty if the code has no copy.
    if (kind == WireErrorCode::accountSuspended || kind == WireErrorCode::noAgentUser)
        return {code.actionableCopy().value_or(QString()), message, false, false, false};
    if (kind == WireErrorCode::agentNotConnected)
        return {host + QStringLiteral(" is offline, so nobody can read the worktree right now. "
                                      "This loads itself as soon as the agent reconnects."),
                message, true, true, true};
    if (kind == WireErrorCode::diffTimeout)
        return {host + QStringLiteral(" didn't answer within 8 seconds. It may just be busy — "
                                      "this keeps asking."),
                message, true, true, true};
    // Retry without polling: something has to change on the host first, so asking every few
    // seconds would not help.
    if (search.contains(u"dubious ownership"))
        return {QStringLiteral("git refused to read this worktree: the folder belongs to a "
                               "different UNIX user than the one the agent's git runs as. "
                               "Updating the agent on ") +
                    host +
                    QStringLiteral(" is what fixes it for good — git's own message below names "
                                   "the folder and the one-line exception that clears it in "
                                   "the meantime."),
                message, false, true, false};
    if (search.contains(u"not a git repository"))
        return {QStringLiteral("The folder this workspace runs in isn't a git repository, so "
                               "there is nothing to diff."),
                message, false, false, false};
    // Only a spawning workspace is drawn as waiting and polled, since its folder may still appear;
    // the others just offer Retry.
    if (search.contains(u"worktree_missing") || search.contains(u"no such file or directory")) {
        const bool spawning = workspace.status == WorkspaceStatus::spawning;
        return {missingFolderCopy(workspace, now), message, spawning, true, spawning};
    }
    // The phrases are tried before this general copy, so the more exact cause wins when a response
    // has both.
    if (const std::optional<QString> copy = code.actionableCopy()) {
        // An agent that is not connected may connect again, too.
        const bool transient = code.passesByItself() || kind == WireErrorCode::agentNotConnected;
        return {*copy, message, transient, true, transient};
    }
    if (message)
        return {QStringLiteral("The agent on ") + host +
                    QStringLiteral(" couldn't produce a diff. Its own message:"),
                message, false, true, false};
    return {QStringLiteral("The diff failed and the server sent no reason (HTTP ") +
                QString::number(error.status) +
                QStringLiteral("). Open the terminal on this workspace and run git status there "
                               "— that answers the same question from inside the machine."),
            std::nullopt, false, true, false};
}

// Polling ends after a missed deadline, so the loop rests until something starts it again.
// DiffModel passes 12, which reads "No answer in 12 seconds".
DiffFailure DiffFailure::deadline(int seconds) {
    return {QStringLiteral("No answer in ") + QString::number(seconds) +
                QStringLiteral(" seconds. Nothing was changed by asking — try again, or carry on "
                               "in the terminal."),
            std::nullopt, false, true, false};
}

const DiffFailure& DiffFailure::stopped() {
    // Built once on first use and shared as a constant; DiffModel copies it into its own failure.
    static const DiffFailure failure{
        QStringLiteral("Stopped waiting. Nothing was cancelled on the host — press Retry "
                       "whenever you want the diff."),
        std::nullopt, true, true, false};
    return failure;
}

}  // namespace varnu
