/*
 * Runs the refresh loop for one workspace's diff and holds what the panel draws. `start` takes a
 * ticket and launches `run`, which awaits `load` and then sleeps, until the ticket goes stale, the
 * workspace ends or a failure forbids polling. `load` races the fetch against a deadline, then
 * hands the answer to `apply` or stores a failure. After a suspension the code checks that the
 * model still exists before it looks at the ticket, because either may have changed in between.
 */
#include "features/diff/DiffModel.h"

#include <QPointer>

#include "platform/Clock.h"
#include "platform/Deadline.h"
#include "wire/APIError.h"

namespace varnu {

DiffModel::DiffModel(Fetch fetch, Clock& clock, Workspace workspace, QObject* parent)
    : QObject(parent),
      m_fetch(std::move(fetch)),
      m_clock(clock),
      m_workspace(std::move(workspace)) {}

DiffModel::Gate DiffModel::gate() const {
    if (!m_workspace.isGit)
        return Gate::notGit;
    if (m_workspace.e2eEnabled && !m_revealedZeroKnowledge)
        return Gate::zeroKnowledge;
    return Gate::open;
}

bool DiffModel::pollsOnItsOwn() const {
    return !isTerminal(m_workspace.status) && (!m_failure || m_failure->keepPolling);
}

int DiffModel::totalAdded() const {
    int sum = 0;
    for (const DiffEntry& e : m_entries)
        sum += e.chunk ? e.chunk->added : 0;
    return sum;
}

int DiffModel::totalRemoved() const {
    int sum = 0;
    for (const DiffEntry& e : m_entries)
        sum += e.chunk ? e.chunk->removed : 0;
    return sum;
}

void DiffModel::start() {
    if (gate() != Gate::open)
        return;
    const Generation::Ticket ticket = m_loop.begin();
    // Set before `run`, which starts executing at once and clears the flag itself when it ends.
    m_polling = true;
    detach(run(ticket), "diff refresh");
}

void DiffModel::retry() {
    setFailure(std::nullopt);
    start();
}

void DiffModel::revealZeroKnowledge() {
    if (!m_revealedZeroKnowledge) {
        m_revealedZeroKnowledge = true;
        Q_EMIT changed();
    }
    start();
}

void DiffModel::cancelLoop() {
    m_loop.cancel();
    m_polling = false;
}

void DiffModel::stopWaiting() {
    // The request itself is not aborted here: `load` drops its answer because the ticket is stale.
    // Loading is cleared by hand so the panel need not wait for that.
    cancelLoop();
    m_loading = false;
    m_failure = DiffFailure::stopped();
    Q_EMIT changed();
}

void DiffModel::stopPolling() {
    cancelLoop();
}

void DiffModel::toggle(const QString& path) {
    if (!m_expanded.remove(path))
        m_expanded.insert(path);
    Q_EMIT changed();
}

void DiffModel::expandAll() {
    m_expanded.clear();
    for (const DiffEntry& e : m_entries)
        m_expanded.insert(e.path);
    Q_EMIT changed();
}

void DiffModel::collapseAll() {
    if (m_expanded.isEmpty())
        return;
    m_expanded.clear();
    Q_EMIT changed();
}

void DiffModel::workspaceUpdated(const Workspace& workspace) {
    if (workspace.id != m_workspace.id)
        return;
    const bool wasTerminal = isTerminal(m_workspace.status);
    const bool changedAtAll = !(workspace == m_workspace);
    // Stored before the loop is touched, because `start` reads the gate from it.
    m_workspace = workspace;
    const bool nowTerminal = isTerminal(m_workspace.status);
    // Only a crossing between live and ended acts, so repeated updates of a live workspace do not
    // restart the loop.
    if (!wasTerminal && nowTerminal)
        cancelLoop();
    else if (wasTerminal && !nowTerminal)
        start();
    if (changedAtAll)
        Q_EMIT changed();
}

void DiffModel::scenePhaseChanged(bool active) {
    if (!active) {
        // An inactive report before the first active one is ignored, so a loop already started by
        // then goes on.
        if (m_sawActivePhase)
            cancelLoop();
        return;
    }
    m_sawActivePhase = true;
    // An ended workspace can pass this test too; it gets one fresh read, after which `run` stops.
    if (gate() == Gate::open && (!m_failure || m_failure->keepPolling) && !m_polling)
        start();
}

QCoro::Task<> DiffModel::run(Generation::Ticket ticket) {
    QPointer<DiffModel> self(this);
    while (self && m_loop.isCurrent(ticket)) {
        QCoro::Task<> loading = load(ticket);
        co_await std::move(loading);
        if (!self || !m_loop.isCurrent(ticket))
            co_return;
        if (isTerminal(m_workspace.status) || (m_failure && !m_failure->keepPolling)) {
            m_polling = false;
            co_return;
        }
        QCoro::Task<> wait = m_clock.sleep(kPollInterval);
        co_await std::move(wait);
    }
}

QCoro::Task<> DiffModel::load(Generation::Ticket ticket) {
    QPointer<DiffModel> self(this);
    ++m_inFlight;
    m_loading = true;
    m_loadStartedAt = m_clock.now();
    Q_EMIT changed();
    std::optional<WorkspaceDiffResponse> answer;
    std::optional<DiffFailure> failure;
    // The model may be gone when the request ends: nothing below may touch it then.
    Clock& clock = m_clock;
    // A copy, so the failure text can still be made if the model is gone, and describes the
    // workspace as it was when asked.
    const Workspace workspace = m_workspace;
    try {
        QCoro::Task<WorkspaceDiffResponse> request = m_fetch(workspace.id);
        QCoro::Task<WorkspaceDiffResponse> raced =
            withDeadline(clock, kDeadline, std::move(request));
        answer = co_await std::move(raced);
    } catch (const DeadlineExceeded&) {
        failure = DiffFailure::deadline(int(kDeadline.count() / 1000));
    } catch (const APIError& error) {
        failure = DiffFailure::from(error, workspace, clock.now());
    } catch (...) {
        // Anything else means no usable answer came back: it reads as no connection.
        failure = DiffFailure::from(APIError(0, QString()), workspace, clock.now());
    }
    if (!self)
        co_return;
    --m_inFlight;
    const bool current = m_loop.isCurrent(ticket);
    if (current && answer)
        apply(*answer);
    else if (current && failure)
        m_failure = failure;
    // A stale request must not end the loading state of a newer one. After a retry with one
    // request in flight the count is 2; the old one ending leaves 1 and loading stays on, until
    // the current one ends.
    if (current || m_inFlight == 0)
        m_loading = false;
    Q_EMIT changed();
}

void DiffModel::apply(const WorkspaceDiffResponse& answer) {
    const DiffParseResult parsed = DiffParser::parse(answer.diff);
    m_entries = DiffEntry::merge(answer.changedFiles, parsed.chunks);
    // An encrypted workspace that answers with neither files nor text is marked, so it can be told
    // from one with no changes.
    m_unreadable = m_workspace.e2eEnabled && answer.changedFiles.empty() && answer.diff.isEmpty();
    m_orphanLines = parsed.orphanLines;
    m_truncated = answer.truncated;
    m_lastLoaded = m_clock.now();
    m_everAnswered = true;
    m_failure.reset();
    // Opens everything once, at the first answer with files; later refreshes keep the person's
    // choices and leave new files closed.
    if (!m_didAutoExpand && !m_entries.empty()) {
        m_didAutoExpand = true;
        m_expanded.clear();
        for (const DiffEntry& e : m_entries)
            m_expanded.insert(e.path);
    }
}

void DiffModel::setFailure(std::optional<DiffFailure> failure) {
    if (m_failure == failure)
        return;
    m_failure = std::move(failure);
    Q_EMIT changed();
}

}  // namespace varnu
