#include "state/SessionStore.h"

#include <QRandomGenerator>

#include "attach/APIClientAttachAuth.h"
#include "e2e/E2EAttachDriver.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"

namespace varnu {

SessionStore::SessionStore(Factory makeSession, Clock& clock, QObject* parent)
    : QObject(parent),
      m_makeSession(std::move(makeSession)),
      m_clock(clock),
      m_tag(QRandomGenerator::global()->bounded(1000u, 10000u)) {}

SessionStore::SessionStore(APIClient& api, Clock& clock, QObject* parent)
    : SessionStore(Factory{}, clock, parent) {
    m_auth = std::make_unique<APIClientAttachAuth>(api);
    APIClient* client = &api;
    m_makeDriver = [client, &clock] {
        return std::make_unique<E2EAttachDriver>(
            E2EGateServices::live(*client, nullptr, nullptr, nullptr, nullptr, clock), clock);
    };
    m_makeSession = [this] {
        return std::make_unique<WorkspaceSession>(*m_auth, m_makeDriver(), m_clock);
    };
}

SessionStore::~SessionStore() {
    detachAll();
}

WorkspaceSession* SessionStore::session(const QString& workspaceId) const {
    auto it = m_sessions.find(workspaceId);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

WorkspaceSession* SessionStore::ensure(const QString& workspaceId) {
    if (WorkspaceSession* held = session(workspaceId)) {
        qCInfo(logAttach).noquote() << QStringLiteral("ensure HIT ws=%1 store=%2 held=%3")
                                           .arg(workspaceId.left(8))
                                           .arg(m_tag)
                                           .arg(m_sessions.size());
        return held;
    }
    WorkspaceSession* created = (m_sessions[workspaceId] = m_makeSession()).get();
    qCInfo(logAttach).noquote() << QStringLiteral("ensure NEW ws=%1 store=%2 held=%3")
                                       .arg(workspaceId.left(8))
                                       .arg(m_tag)
                                       .arg(m_sessions.size());
    Q_EMIT changed();
    return created;
}

void SessionStore::setActive(const std::optional<QString>& workspaceId) {
    if (workspaceId == m_activeId)
        return;
    m_activeId = workspaceId;
    for (auto& [id, session] : m_sessions) {
        if (workspaceId && id == *workspaceId) {
            cancelTimer(id);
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
            if (!session->paneOnScreen())
                session->pauseHeartbeat();
            scheduleHibernation(id);
        }
    }
    Q_EMIT changed();
}

void SessionStore::scheduleHibernation(const QString& workspaceId) {
    // The countdown that began when the workspace first went inactive stands.
    if (m_sleepTimers.count(workspaceId))
        return;
    const quint64 gen = ++m_timerGen;
    m_sleepTimers[workspaceId] = gen;
    varnu::detach(runTimer(this, &m_clock, workspaceId, gen), "session hibernation");
}

QCoro::Task<> SessionStore::runTimer(QPointer<SessionStore> self, Clock* clock, QString workspaceId,
                                     quint64 gen) {
    auto sleeping = clock->sleep(kHibernateAfter);
    co_await sleeping;
    if (!self)
        co_return;
    auto it = self->m_sleepTimers.find(workspaceId);
    if (it == self->m_sleepTimers.end() || it->second != gen)
        co_return;  // cancelled
    self->hibernate(workspaceId);
}

bool SessionStore::cancelTimer(const QString& workspaceId) {
    return m_sleepTimers.erase(workspaceId) > 0;
}

void SessionStore::hibernate(const QString& workspaceId) {
    if (m_activeId && *m_activeId == workspaceId)
        return;
    cancelTimer(workspaceId);
    auto it = m_sessions.find(workspaceId);
    if (it == m_sessions.end())
        return;
    std::unique_ptr<WorkspaceSession> session = std::move(it->second);
    m_sessions.erase(it);
    session->teardown();
    Q_EMIT changed();
}

void SessionStore::detach(const QString& workspaceId) {
    cancelTimer(workspaceId);
    auto it = m_sessions.find(workspaceId);
    if (it == m_sessions.end())
        return;
    std::unique_ptr<WorkspaceSession> session = std::move(it->second);
    m_sessions.erase(it);
    session->teardown();
    Q_EMIT changed();
}

void SessionStore::detachAll() {
    m_sleepTimers.clear();
    auto sessions = std::exchange(m_sessions, {});
    for (auto& [id, session] : sessions)
        session->teardown();
    m_activeId.reset();
    Q_EMIT changed();
}

}  // namespace varnu
