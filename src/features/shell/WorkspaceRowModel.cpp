/*
 * Turns a workspace record and the caller's identity state into the texts, weights and tones of
 * one row. The functions keep no state and take the time as a parameter, so one `now` can serve a
 * whole list. The subtitle's text and its tone are worked out separately from the same identity,
 * and have to agree on when it needs a warning.
 */
#include "features/shell/WorkspaceRowModel.h"

namespace varnu {

WorkspaceSignal WorkspaceRowModel::signal(const Workspace& workspace, const QDateTime& now) {
    return WorkspaceSignals::derive(workspace.needsAttention,
                                    workspace.status == WorkspaceStatus::failed,
                                    sessionExists(workspace.status), workspace.lastOutputAt, now);
}

std::optional<QString> WorkspaceRowModel::shortAgo(const std::optional<QDateTime>& date,
                                                   const QDateTime& now) {
    if (!date)
        return std::nullopt;
    // Negative for a date ahead of `now`, which the test below turns into "now" as well.
    const qint64 ms = date->msecsTo(now);
    if (ms < 60'000)
        return QStringLiteral("now");
    // Each division drops the remainder, so an age is rounded down: 119 minutes give "1h", 1439
    // give "23h", 10079 give "6d" and 10080 give "1w". Weeks are the last unit and grow without
    // limit.
    const qint64 minutes = ms / 60'000;
    if (minutes < 60)
        return QString::number(minutes) + QLatin1Char('m');
    if (minutes < 1440)
        return QString::number(minutes / 60) + QLatin1Char('h');
    if (minutes < 10080)
        return QString::number(minutes / 1440) + QLatin1Char('d');
    return QString::number(minutes / 10080) + QLatin1Char('w');
}

// Running, idle and unknown give no word, so the subtitle leaves the status out for them.
std::optional<QString> WorkspaceRowModel::statusWord(WorkspaceStatus status) {
    switch (status) {
        case WorkspaceStatus::spawning:
            return QStringLiteral("starting");
        case WorkspaceStatus::awaitingInput:
            return QStringLiteral("needs you");
        case WorkspaceStatus::completed:
            return QStringLiteral("completed");
        case WorkspaceStatus::failed:
            return QStringLiteral("failed");
        case WorkspaceStatus::discarded:
            return QStringLiteral("discarded");
        case WorkspaceStatus::running:
        case WorkspaceStatus::idle:
        case WorkspaceStatus::unknown:
            return std::nullopt;
    }
    return std::nullopt;
}

// The pieces stand in a fixed order: branch, status word, host, identity. A failed workspace with
// the branch line "main", no `youAre` and `lonelyHost` false gives "main", "failed", "identity not
// set".
QStringList WorkspaceRowModel::subtitlePieces(const Workspace& workspace,
                                              const std::optional<YouAre>& youAre,
                                              bool lonelyHost) {
    QStringList pieces;
    if (const std::optional<QString> branch = workspace.branchLine())
        pieces << *branch;
    if (const std::optional<QString> word = statusWord(workspace.status))
        pieces << *word;
    if (lonelyHost)
        pieces << workspace.agentHostHostname;
    // A `youAre` with a status other than "pending" adds nothing.
    if (!youAre)
        pieces << QStringLiteral("identity not set");
    else if (youAre->status == QLatin1String("pending"))
        pieces << QStringLiteral("waiting");
    return pieces;
}

QString WorkspaceRowModel::subtitle(const Workspace& workspace, const std::optional<YouAre>& youAre,
                                    bool lonelyHost) {
    return subtitlePieces(workspace, youAre, lonelyHost).join(QStringLiteral(" · "));
}

// Warns under the same condition that makes subtitlePieces add an identity piece; change the two
// together.
WorkspaceRowModel::SubtitleTone WorkspaceRowModel::subtitleTone(
    const std::optional<YouAre>& youAre) {
    return !youAre || youAre->status == QLatin1String("pending") ? SubtitleTone::warning
                                                                 : SubtitleTone::dim;
}

WorkspaceRowModel::NameWeight WorkspaceRowModel::nameWeight(WorkspaceSignal signal) {
    return signal == WorkspaceSignal::Attention || signal == WorkspaceSignal::Failed
               ? NameWeight::semibold
               : NameWeight::regular;
}

WorkspaceRowModel::NameTone WorkspaceRowModel::nameTone(WorkspaceSignal signal) {
    return signal == WorkspaceSignal::Ended ? NameTone::dim : NameTone::text;
}

// Zero and negative counts give none, so the row shows no flag. One has its own sentence, because
// the plural text would not read right.
std::optional<QString> WorkspaceRowModel::watchersHelp(qint64 watchers) {
    if (watchers < 1)
        return std::nullopt;
    if (watchers == 1)
        return QStringLiteral(
            "One person can read this conversation. Open it to see who, or to "
            "stop it.");
    return QString::number(watchers) +
           QStringLiteral(" people can read this conversation. Open it to see who, or to stop it.");
}

QString WorkspaceRowModel::bellHelp() {
    return QStringLiteral("Notifications are on for this workspace.");
}

QString WorkspaceRowModel::lockHelp() {
    return QStringLiteral(
        "Zero-knowledge workspace — encrypted end to end between this computer and the agent.");
}

}  // namespace varnu
