/*
 * Holds one live terminal session per workspace id, from the first `ensure` until it is detached
 * or hibernated. `setActive` stops the countdown of the workspace in front and starts one for each
 * other entry; a countdown that runs out drops its entry, unless the keep-awake check holds it, in
 * which case it is marked due and waits for `release`. Session changes are boiled down to
 * `attachedChanged`, sent when a session enters or leaves the ready state. Both ways of letting go
 * take entries out of the map before tearing sessions down, so handlers find them gone.
 */
#include "state/SessionStore.h"

#include <QRandomGenerator>

#include "attach/APIClientAttachAuth.h"
#include "e2e/E2EAttachDriver.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "wire/GuestAPI.h"

namespace varnu {

// The tag runs from 1000 to 9999, the upper bound being excluded, and tells stores apart in the
// log lines. With this constructor alone no shell factory is set, and `makeShell` returns null.
SessionStore::SessionStore(Factory makeSession, Clock& clock, QObject* parent)
    : QObject(parent),
      m_makeSession(std::move(makeSession)),
      m_clock(clock),
      m_tag(QRandomGenerator::global()->bounded(1000u, 10000u)) {}

// Starts with an empty factory and fills it in the body, since the factories need the members made
// there. They keep a plain pointer to `api` and a reference to `clock`, so both must outlive the
// store.
SessionStore::SessionStore(APIClient& api, Clock& clock, QObject* parent)
    : SessionStore(Factory{}, clock, parent) {
    m_auth = std::make_unique<APIClientAttachAuth>(api);
    m_guest = std::make_unique<GuestAPI>();
    APIClient* client = &api;
    m_makeDriver = [client, &clock] {
        return std::make_unique<E2EAttachDriver>(
            E2EGateServices::live(*client, nullptr, nullptr, nullptr, nullptr, clock), clock);
    };
    // Each session gets a driver of its own, while all of them share this store's `m_auth`,
    // `m_guest` and clock.
    m_makeSession = [this] {
        auto session = std::make_unique<WorkspaceSession>(*m_auth, m_makeDriver(), m_clock);
        session->setHealthProbe(healthProbe(*m_guest));
        return session;
    };
    m_makeShell = [this, client](const Workspace& workspace) {
        auto session = std::make_unique<ShellSession>(*m_auth, m_makeDriver(), m_clock,
                                                      spawnThrough(*client), workspace);
        session->setHealthProbe(healthProbe(*m_guest));
        return session;
    };
}

ShellSession::Spawn SessionStore::spawnThrough(APIClient& api) {
    APIClient* client = &api;
    return [client](QString workspaceId) { return spawnShell(*client, std::move(workspaceId)); };
}

std::unique_ptr<ShellSession> SessionStore::makeShell(const Workspace& workspace) const {
    return m_makeShell ? m_makeShell(workspace) : nullptr;
}

WorkspaceSession::Probe SessionStore::healthProbe(GuestAPI& guest) {
    GuestAPI* client = &guest;
    // The probe holds a plain pointer, so the guest client must outlive every session given it and
    // any request still running.
    return [client](std::function<void(bool)> done) {
        varnu::detach(probeHealth(client, std::move(done)), "control plane health");
    };
}

QCoro::Task<> SessionStore::probeHealth(GuestAPI* guest, std::function<void(bool down)> done) {
    QCoro::Task<bool> asking = guest->controlPlaneDown();
    const bool down = co_await std::move(asking);
    done(down);
}

SessionStore::~SessionStore() {
    detachAll();
}

WorkspaceLive* SessionStore::live(const QString& workspaceId) const {
    auto it = m_entries.find(workspaceId);
    return it == m_entries.end() ? nullptr : it->second.live.get();
}

WorkspaceSession* SessionStore::session(const QString& workspaceId) const {
    WorkspaceLive* held = live(workspaceId);
    return held ? &held->session() : nullptr;
}

bool SessionStore::isAttached(const QString& workspaceId) const {
    auto it = m_entries.find(workspaceId);
    return it != m_entries.end() && it->second.attached;
}

// Runs on every session change but emits only when readiness flips: a change from ready to ready
// is silent, and leaving ready emits false once.
void SessionStore::followAttach(const QString& workspaceId) {
    auto it = m_entries.find(workspaceId);
    if (it == m_entries.end() || !it->second.live)
        return;
    const bool attached =
        it->second.live->session().state().kind == WorkspaceSession::State::Kind::ready;
    if (attached == it->second.attached)
        return;
    it->second.attached = attached;
    Q_EMIT attachedChanged(workspaceId, attached);
}

bool SessionStore::hasTimer(const QString& workspaceId) const {
    auto it = m_entries.find(workspaceId);
    return it != m_entries.end() && it->second.sleeping;
}

WorkspaceLive* SessionStore::ensure(const QString& workspaceId) {
    if (WorkspaceLive* held = live(workspaceId)) {
        qCInfo(logAttach).noquote() << QStringLiteral("ensure HIT ws=%1 store=%2 held=%3")
                                           .arg(workspaceId.left(8))
                                           .arg(m_tag)
                                           .arg(m_entries.size());
        return held;
    }
    // The entry is in the map before its session is made, so for that moment `live` is null;
    // `followAttach` checks for this.
    Entry& entry = m_entries[workspaceId];
    entry.live = std::make_unique<WorkspaceLive>(workspaceId, m_makeSession());
    connect(&entry.live->session(), &WorkspaceSession::changed, this,
            [this, workspaceId] { followAttach(workspaceId); });
    qCInfo(logAttach).noquote() << QStringLiteral("ensure NEW ws=%1 store=%2 held=%3")
                                       .arg(workspaceId.left(8))
                                       .arg(m_tag)
                                       .arg(m_entries.size());
    Q_EMIT changed();
    return entry.live.get();
}

void SessionStore::setActive(const std::optional<QString>& workspaceId) {
    // Naming the active workspace again leaves heartbeats and countdowns as they are.
    if (workspaceId == m_activeId)
        return;
    m_activeId = workspaceId;
    for (auto& [id, entry] : m_entries) {
        WorkspaceSession* session = &entry.live->session();
        if (workspaceId && id == *workspaceId) {
            // Also clears a due mark, so a later `release` does not drop the workspace now in
            // front.
            cancelTimer(entry);
            if (!session->hasHeartbeat()) {
                if (session->appVisible() && session->paneOnScreen())
                    session->resumeHeartbeat();
                else
                    session->pauseHeartbeat();
            }
            if (session->hasSocket() &&
                session->state().kind == WorkspaceSession::State::Kind::ready)
                session->jiggle();
        } else {
            // A pane still on screen keeps its heartbeat though its workspace is not the active
            // one; its countdown starts all the same.
            if (!session->paneOnScreen())
                session->pauseHeartbeat();
            scheduleHibernation(entry);
        }
    }
    Q_EMIT changed();
}

void SessionStore::followWorkspaces(const QList<Workspace>& workspaces) {
    using Kind = WorkspaceSession::State::Kind;
    // Counts the held entries met so far, to stop early: with two sessions held, the walk ends
    // after the second match however long the list is. This relies on each id being listed once.
    std::size_t found = 0;
    for (const Workspace& w : workspaces) {
        if (found == m_entries.size())
            break;
        auto it = m_entries.find(w.id);
        if (it == m_entries.end())
            continue;
        ++found;
        // A session that lost its terminal with the workspace's end (stuck on the PTY it
        // lost, closed, reconnecting to nothing) would otherwise stay so after the workspace
        // runs again: only an ended session is opened afresh by the page.
        WorkspaceSession& session = it->second.live->session();
        const Kind kind = session.state().kind;
        if (isTerminal(w.status) && kind != Kind::idle && kind != Kind::sessionEnded)
            session.open(w);
    }
}

void SessionStore::scheduleHibernation(Entry& entry) {
    // The countdown that began when the workspace first went inactive stands.
    if (entry.sleeping || entry.due)
        return;
    entry.sleeping = true;
    varnu::detach(runTimer(this, &m_clock, entry.live.get(), entry.sleep.begin()),
                  "session hibernation");
}

// Guarded pointers are passed because the store or the session may be gone when the sleep ends.
QCoro::Task<> SessionStore::runTimer(QPointer<SessionStore> self, Clock* clock,
                                     QPointer<WorkspaceLive> live, Generation::Ticket ticket) {
    auto sleeping = clock->sleep(kHibernateAfter);
    co_await sleeping;
    // An entry that went (and maybe came back as another) takes no old countdown.
    if (!self || !live)
        co_return;
    auto it = self->m_entries.find(live->workspaceId());
    // The pointer check catches an entry made anew under the same id; the ticket check catches the
    // same entry whose countdown was cancelled and perhaps begun again.
    if (it == self->m_entries.end() || it->second.live.get() != live ||
        !it->second.sleep.isCurrent(ticket))
        co_return;  // cancelled
    self->hibernate(live->workspaceId());
}

void SessionStore::cancelTimer(Entry& entry) {
    // The sleeping coroutine is not woken: its ticket goes stale, and it returns without effect
    // when its time is up.
    entry.sleep.cancel();
    entry.sleeping = false;
    entry.due = false;
}

void SessionStore::hibernate(const QString& workspaceId) {
    if (m_activeId && *m_activeId == workspaceId)
        return;
    auto it = m_entries.find(workspaceId);
    if (it == m_entries.end())
        return;
    // An entry kept awake moves from sleeping to due. No timer asks again; it stays until
    // `release` retries, `setActive` brings it to the front, or it is detached.
    if (m_keepAwake && m_keepAwake(workspaceId)) {
        it->second.sleep.cancel();
        it->second.sleeping = false;
        it->second.due = true;
        return;
    }
    drop(workspaceId);
}

// Does nothing before the countdown has run out. After that `hibernate` asks the keep-awake check
// once more, so the entry may stay due.
void SessionStore::release(const QString& workspaceId) {
    if (isHibernationDue(workspaceId))
        hibernate(workspaceId);
}

bool SessionStore::isHibernationDue(const QString& workspaceId) const {
    auto it = m_entries.find(workspaceId);
    return it != m_entries.end() && it->second.due;
}

void SessionStore::detach(const QString& workspaceId) {
    drop(workspaceId);
}

void SessionStore::drop(const QString& workspaceId) {
    auto it = m_entries.find(workspaceId);
    if (it == m_entries.end())
        return;
    // The session is moved out and its attached flag copied before the erase, which destroys the
    // entry. A change signalled during teardown then finds no entry in `followAttach`, so the loss
    // is announced once, below. The local pointer keeps the session alive until the signals have
    // been sent.
    std::unique_ptr<WorkspaceLive> live = std::move(it->second.live);
    const bool wasAttached = it->second.attached;
    m_entries.erase(it);
    live->teardown();
    if (wasAttached)
        Q_EMIT attachedChanged(workspaceId, false);
    Q_EMIT changed();
}

void SessionStore::detachAll() {
    // Swapping the map out first means handlers see an empty store, and the loop is not disturbed
    // if one of them adds an entry.
    auto entries = std::exchange(m_entries, {});
    for (auto& [id, entry] : entries)
        entry.live->teardown();
    // Cleared so that making the same workspace active later is not taken for a repeat and
    // skipped.
    m_activeId.reset();
    for (const auto& [id, entry] : entries)
        if (entry.attached)
            Q_EMIT attachedChanged(id, false);
    Q_EMIT changed();
}

}  // namespace varnu
