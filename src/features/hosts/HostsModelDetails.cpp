// Per-host details the host page shows: browse roots, the coding-agent scan and orphan
// sessions.
#include "features/hosts/HostsModel.h"
#include "state/NavigationData.h"
#include "wire/WireErrorCode.h"

namespace varnu {

namespace {
// These characters count as part of a path when they stand next to a match. A space, quote, comma
// or colon is not among them and so marks the edge of a path.
bool isPathChar(QChar c) {
    return c.isLetterOrNumber() || c == '/' || c == '_' || c == '-' || c == '~' || c == '.';
}

// Whether `path` stands in `text` as a whole path: not as the start of a longer one
// ("/srv" inside "/srv/data") nor as the tail of one. A full stop that ends a sentence
// does not lengthen the path.
bool namesWholePath(const QString& text, const QString& path) {
    // An empty path would be found at the start of any text and could then pass as named.
    if (path.isEmpty())
        return false;
    // A rejected match does not end the search. In "/srv/data is outside /srv" the first "/srv" is
    // followed by a slash and fails, but the second one stands at the end and passes.
    for (qsizetype at = text.indexOf(path); at >= 0; at = text.indexOf(path, at + 1)) {
        const qsizetype end = at + path.size();
        const bool startOk = at == 0 || !isPathChar(text[at - 1]);
        bool endOk = end == text.size() || !isPathChar(text[end]);
        // For "/srv" the text "/srv." passes, because nothing follows the full stop, and so does
        // "/srv. Try again". "/srv.old" fails, because the letter after the full stop carries the
        // path on.
        if (!endOk && text[end] == '.')
            endOk = end + 1 == text.size() || !isPathChar(text[end + 1]);
        if (startOk && endOk)
            return true;
    }
    return false;
}
}  // namespace

std::optional<QString> HostsModel::refusedRoot(const HostsFailure& failure,
                                               const std::vector<QString>& submitted) {
    // Only the server's invalid-root refusal names a folder to blame; for other failures there is
    // no path to return, even if their text happens to contain one.
    if (failure.kind != HostsFailure::Kind::api ||
        WireErrorCode(failure.code()).kind() != WireErrorCode::invalidRoot)
        return std::nullopt;
    const QString text = failure.serverDetail().value_or(failure.text());
    // The first submitted path that the text names is returned. With "/srv" and "/srv/data"
    // submitted and the text "/srv/data does not exist", the whole-path test skips "/srv" and
    // returns "/srv/data". If none is named, the result is nullopt.
    for (const QString& path : submitted)
        if (namesWholePath(text, path))
            return path;
    return std::nullopt;
}

QCoro::Task<> HostsModel::loadRoots(QString hostId, bool force) {
    // value() returns a default state for a host not seen yet and adds no entry to the map.
    if (!force && m_roots.value(hostId).loaded)
        co_return;
    // loadDetail is told through member pointers which map to fill, how to word a failure and
    // which signal to send; loadUsers and fetchCLIs use it the same way with their own state.
    QCoro::Task<> loading = loadDetail<BrowseRootsResponse, RootsState>(
        HostsTask{HostsTask::Kind::roots, hostId, {}}, kDeadline,
        [hostId](const HostsCalls& calls) { return calls.browseRoots(hostId); },
        &HostsModel::m_roots,
        [](RootsState& state, BrowseRootsResponse& answer) { state.paths = answer.roots; },
        &HostsFailure::text, &HostsModel::rootsChanged);
    co_await std::move(loading);
}

QCoro::Task<std::optional<QString>> HostsModel::saveRoots(std::vector<QString> paths,
                                                          AgentHost host) {
    QPointer<HostsModel> self(this);
    const QString hostId = host.id;
    QCoro::Task<HostsResult<HostsDone>> saving = perform<HostsDone>(
        HostsTask{HostsTask::Kind::saveRoots, hostId, {}}, kSaveRootsDeadline,
        [hostId, paths](const HostsCalls& calls) { return calls.saveRoots(hostId, paths); });
    HostsResult<HostsDone> result = co_await std::move(saving);
    // nullopt does not mean saved: it is also returned for a cancelled request, for a destroyed
    // model and for a failure that names no submitted folder. A returned path points at the folder
    // that was refused.
    if (!self || result.cancelled())
        co_return std::nullopt;
    if (!result.ok()) {
        report(*result.failure, hostId);
        co_return refusedRoot(*result.failure, paths);
    }
    // The submitted paths become the shown state without asking the agent again, and the entry is
    // marked loaded, so a later loadRoots without force returns at once.
    m_roots.insert(hostId, RootsState{paths, true, std::nullopt});
    emitField(&HostsModel::rootsChanged);
    if (paths.empty())
        post(hostId,
             QStringLiteral("Extra folders cleared. The picker reaches the home directory only."),
             HostsTone::done);
    else
        post(hostId,
             QStringLiteral("Saved. The picker on %1 can now reach %2 extra %3.")
                 .arg(hostDisplayName(host), QString::number(paths.size()),
                      paths.size() == 1 ? QStringLiteral("folder") : QStringLiteral("folders")),
             HostsTone::done);
    co_return std::nullopt;
}

// Coding-agent scans.

QCoro::Task<> HostsModel::fetchCLIs(QString hostId, bool refresh) {
    // A single request for the scan report. Failures are worded by cliText here, while roots and
    // people use text. Repeating the request while a scan is running is left to loadCLIs.
    QCoro::Task<> fetching = loadDetail<HostCLIsResponse, CLIsState>(
        HostsTask{HostsTask::Kind::clis, hostId, {}}, kScanDeadline,
        [hostId, refresh](const HostsCalls& calls) { return calls.clis(hostId, refresh); },
        &HostsModel::m_clis,
        [](CLIsState& state, HostCLIsResponse& answer) { state.report = std::move(answer); },
        &HostsFailure::cliText, &HostsModel::clisChanged);
    co_await std::move(fetching);
}

QCoro::Task<> HostsModel::loadCLIs(QString hostId, bool force) {
    if (!force && m_clis.value(hostId).loaded)
        co_return;
    QPointer<HostsModel> self(this);
    // The ticket is taken before the first await, so a change of epoch at any later point ends the
    // chase.
    const Generation::Ticket ticket = m_epoch.current();
    QCoro::Task<> first = fetchCLIs(hostId, force);
    co_await std::move(first);
    // The first fetch is done before the loop, and the limit is tested before the pause. With a
    // limit of 3 there would be at most 3 pauses and 4 fetches in all. A report that is no longer
    // scanning ends the loop earlier.
    for (int again = 0; self; ++again) {
        // The entry is looked up afresh in each round, because the map can change during an await
        // and an iterator kept across it might no longer be valid.
        auto it = m_clis.find(hostId);
        if (it == m_clis.end() || !it->report || !it->report->scanning || again == kScanRetries ||
            !m_epoch.isCurrent(ticket))
            break;
        it->chasing = true;
        emitField(&HostsModel::clisChanged);
        QCoro::Task<> pause = m_clock.sleep(kScanRetryPause);
        co_await std::move(pause);
        // Tested again after the pause, so that no request is sent for an epoch that ended while
        // waiting.
        if (!self || !m_epoch.isCurrent(ticket))
            break;
        // Repeats ask without refresh, whatever `force` was: they want the progress of the scan
        // already running, not a new one.
        QCoro::Task<> next = fetchCLIs(hostId, false);
        co_await std::move(next);
    }
    if (!self)
        co_return;
    // However the loop ended, the chasing mark is taken back here; otherwise the host would go on
    // showing a scan being followed. The entry may have gone in the meantime.
    auto it = m_clis.find(hostId);
    if (it != m_clis.end())
        it->chasing = false;
    emitField(&HostsModel::clisChanged);
}

// Orphan sessions.

QCoro::Task<> HostsModel::loadOrphans(QString hostId) {
    QPointer<HostsModel> self(this);
    QCoro::Task<HostsResult<OrphansResponse>> loading = perform<OrphansResponse>(
        HostsTask{HostsTask::Kind::orphans, hostId, {}}, kDeadline,
        [hostId](const HostsCalls& calls) { return calls.orphans(hostId); });
    HostsResult<OrphansResponse> result = co_await std::move(loading);
    // A failed load leaves the sessions already shown in place and posts nothing.
    if (!self || !result.ok())
        co_return;
    m_orphans.insert(hostId, result.value->orphans);
    emitField(&HostsModel::orphansChanged);
}

QCoro::Task<> HostsModel::closeOrphan(OrphanSession orphan, AgentHost host) {
    QPointer<HostsModel> self(this);
    const QString name = hostDisplayName(host);
    // The most exact place known is named: the worktree folder, else the repository, else plain
    // words.
    const QString place =
        orphan.worktreeDir.value_or(orphan.repositoryPath.value_or(QStringLiteral("this session")));
    // Both values go into one arg call, which fills the places in a single pass, so a host name
    // containing "%2" is not filled in again.
    HostsConfirmation question{
        {},
        QStringLiteral("Close this session?"),
        QStringLiteral("The CLI running on %1 in %2 is stopped.\n\nFiles on disk are not deleted "
                       "— if it was working in a worktree, that folder stays where it is.")
            .arg(name, place),
        QStringLiteral("Close session"),
        true};
    QCoro::Task<bool> asking = confirm(question);
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return;
    const QString hostId = host.id;
    const QString workspaceId = orphan.workspaceId;
    // The key holds the workspace as well as the host, so closing two sessions on one host makes
    // two different tasks.
    QCoro::Task<HostsResult<CloseOrphanResponse>> closing = perform<CloseOrphanResponse>(
        HostsTask{HostsTask::Kind::closeOrphan, hostId, workspaceId}, kOrphanDeadline,
        [hostId, workspaceId](const HostsCalls& calls) {
            return calls.closeOrphan(hostId, workspaceId);
        });
    HostsResult<CloseOrphanResponse> result = co_await std::move(closing);
    if (!self || result.cancelled())
        co_return;
    if (result.ok()) {
        // A missing `closed` is treated like false: the agent was asked, but the stop is not
        // confirmed, so the message waits instead of reporting success.
        if (result.value->closed.value_or(false))
            post(hostId, QStringLiteral("Session closed on %1.").arg(name), HostsTone::done);
        else
            post(hostId,
                 result.value->hint.value_or(
                     QStringLiteral("Varnu asked the agent to close it. Whether it stopped will "
                                    "show on a later refresh.")),
                 HostsTone::waiting);
    } else {
        if (result.failure->isUnauthorised())
            co_return;
        post(hostId, result.failure->orphanCloseText(), HostsTone::failed,
             result.failure->serverDetail());
    }
    // The list is read again after a failure too, since the session may have ended by itself.
    // Cancelled and unauthorised requests have already returned.
    QCoro::Task<> reload = loadOrphans(hostId);
    co_await std::move(reload);
}

}  // namespace varnu
