#include "state/AppModel.h"

#include <QPointer>

#include "e2e/E2EDeviceRegistry.h"
#include "platform/Diagnostics.h"
#include "wire/APIClient.h"
#include "wire/APIError.h"

namespace varnu {

// How a failed load changes the model (status 0 is no answer at all):
//
//   failure                          loadError      phase (reload)   phase (refresh)
//   0 "cancelled"                    unchanged      unchanged        unchanged
//   0, any other code (the network)  displayText    reconnecting     reconnecting
//   401                              unchanged      unchanged        unchanged
//   any other status                 displayText    ready            unchanged
//   not an APIError                  description    ready            unchanged
//
// A 401 is the session layer's business: the client signs out when the refresh token has
// expired, and that reaches the model through the session-state observer.

namespace {
std::optional<QString> accountId(const std::optional<MeResponse>& me) {
    if (!me || !me->currentAccount)
        return std::nullopt;
    return me->currentAccount->id;
}
}  // namespace

AppModel::AppModel(std::unique_ptr<APIClient> api, Clock& clock, E2EDeviceRegistry* devices,
                   QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_devices(devices), m_attachAuth(*m_api) {
    // Sessions of workspaces that are not sealed; an encrypted workspace gets its driver from
    // the workspace page.
    APIClientAttachAuth* auth = &m_attachAuth;
    Clock* sessionClock = &clock;
    m_sessions = std::make_unique<SessionStore>(
        [auth, sessionClock] {
            return std::make_unique<WorkspaceSession>(*auth, std::make_unique<PassThroughDriver>(),
                                                      *sessionClock);
        },
        clock);
    m_idleSession = std::make_unique<WorkspaceSession>(
        m_attachAuth, std::make_unique<PassThroughDriver>(), clock);
    SessionStore* sessions = m_sessions.get();
    setTeardown(TeardownStep::Sessions, [sessions] { sessions->detachAll(); });
    m_sessionControls = std::make_unique<SessionControlsModel>(*m_api, clock);
    m_sessionControls->setOnNeedsReload([this] { return reload(); });
    m_sessionControls->setPinnedTerminalTheme([this] { return pinnedTerminalTheme(); });
}

AppModel::~AppModel() {
    // Sessions and commands go before the client they use.
    m_sessionControls.reset();
    m_sessions.reset();
    m_idleSession.reset();
}

std::optional<YouAre> AppModel::youAre(const QString& hostId) const {
    for (const AgentHost& host : m_hosts)
        if (host.id == hostId)
            return host.youAre;
    return std::nullopt;
}

std::optional<QString> AppModel::pinnedTerminalTheme() const {
    if (!m_me)
        return std::nullopt;
    return m_me->user.terminalTheme;
}

void AppModel::setTeardown(TeardownStep step, std::function<void()> action) {
    m_teardown[static_cast<int>(step)] = std::move(action);
}

void AppModel::tearDownStores() {
    for (const auto& step : m_teardown)
        if (step)
            step();
}

void AppModel::invalidateLoads() {
    m_epoch.cancel();
}

QCoro::Task<> AppModel::registerDevice(QPointer<AppModel> self) {
    if (!self || !self->m_devices)
        co_return;
    E2EDeviceRegistry* devices = self->m_devices;
    APIClient* api = self->m_api.get();
    // The outcome is the registry's own business; boot neither waits for it nor reads it.
    co_await devices->ensureRegistered(*api);
}

QCoro::Task<> AppModel::boot() {
    QPointer<AppModel> self(this);
    detach(registerDevice(self), "device registration");
    // The observer may be called from inside a client call; the transition it causes runs
    // after the step under way, from the event loop.
    m_api->observeState([self](APIClient::SessionState state) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, state] {
                if (self)
                    self->applySessionState(state);
            },
            Qt::QueuedConnection);
    });
    if (!m_api->isSignedIn()) {
        setPhase(AppPhase::signedOut());
        co_return;
    }
    co_await m_api->refreshIfNeeded();
    if (!self)
        co_return;
    co_await reload();
}

void AppModel::applySessionState(APIClient::SessionState state) {
    switch (state) {
        case APIClient::SessionState::signedOut:
            signedOutLocally(std::nullopt);
            break;
        case APIClient::SessionState::signedIn:
            break;  // whoever signed in reloads
        case APIClient::SessionState::reconnecting:
            if (m_phase.is(AppPhase::Kind::Ready))
                setPhase(AppPhase::reconnecting());
            break;
    }
}

void AppModel::signedOutLocally(std::optional<QString> message) {
    // Nothing fetched before this point may be written afterwards.
    invalidateLoads();
    tearDownStores();
    setMe(std::nullopt);
    setWorkspaces({});
    setHasLoadedWorkspaces(false);
    setHosts({});
    setPhase(AppPhase::signedOut(std::move(message)));
}

void AppModel::applyFailure(std::exception_ptr error, Policy policy) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        if (e.status == 0 && e.code == QLatin1String("cancelled"))
            return;
        if (e.status == 401)
            return;
        setLoadError(e.displayText());
        if (e.status == 0)
            setPhase(AppPhase::reconnecting());
        else if (policy == Policy::Reload)
            setPhase(AppPhase::ready());
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& e) {
        setLoadError(QString::fromUtf8(e.what()));
        if (policy == Policy::Reload)
            setPhase(AppPhase::ready());
    } catch (...) {
        setLoadError(QStringLiteral("unknown error"));
        if (policy == Policy::Reload)
            setPhase(AppPhase::ready());
    }
}

QCoro::Task<bool> AppModel::loadLists(Generation::Ticket ticket, Policy policy) {
    QPointer<AppModel> self(this);
    std::exception_ptr failure;

    WorkspaceListResponse workspaces;
    try {
        QCoro::Task<WorkspaceListResponse> call = fetchWorkspaces(*m_api);
        workspaces = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_epoch.isCurrent(ticket))
        co_return false;
    if (failure) {
        applyFailure(failure, policy);
        co_return false;
    }

    AgentHostsResponse hosts;
    try {
        QCoro::Task<AgentHostsResponse> call = fetchAgentHosts(*m_api);
        hosts = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_epoch.isCurrent(ticket))
        co_return false;
    if (failure) {
        applyFailure(failure, policy);
        co_return false;
    }
    // Both lists are replaced together, only when both answered.
    setWorkspaces(std::move(workspaces.workspaces));
    setHasLoadedWorkspaces(true);
    setHosts(std::move(hosts.hosts));
    co_return true;
}

QCoro::Task<> AppModel::reload() {
    QPointer<AppModel> self(this);
    auto ticket = m_epoch.current();
    std::exception_ptr failure;

    std::optional<MeResponse> me;
    try {
        QCoro::Task<MeResponse> call = fetchMe(*m_api);
        me = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_epoch.isCurrent(ticket))
        co_return;
    if (failure) {
        applyFailure(failure, Policy::Reload);
        co_return;
    }
    // Another organisation (or none) than the lists were loaded for: loads still under way
    // belong to the old one and must not write.
    const bool organisationChanged = m_me && accountId(m_me) && accountId(m_me) != accountId(me);
    if (organisationChanged) {
        invalidateLoads();
        ticket = m_epoch.current();
    }
    const bool hasAccount = me->currentAccount.has_value();
    setMe(std::move(me));
    setLoadError(std::nullopt);
    setPhase(AppPhase::ready());
    if (!hasAccount) {
        setWorkspaces({});
        setHasLoadedWorkspaces(true);
        setHosts({});
        co_return;
    }

    co_await loadLists(ticket, Policy::Reload);
}

QCoro::Task<> AppModel::refreshWorkspaces() {
    if (!m_me) {
        co_await reload();
        co_return;
    }
    if (!m_me->currentAccount)
        co_return;
    const bool loaded = co_await loadLists(m_epoch.current(), Policy::Refresh);
    // A false answer may mean this model is gone: touch nothing then.
    if (!loaded)
        co_return;
    setLoadError(std::nullopt);
    if (m_phase.is(AppPhase::Kind::Reconnecting))
        setPhase(AppPhase::ready());
}

void AppModel::setPhase(AppPhase phase) {
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
    Q_EMIT changed();
}

void AppModel::setMe(std::optional<MeResponse> me) {
    m_me = std::move(me);
    if (m_devices)
        m_devices->setSignedInUser(m_me ? std::optional<QString>(m_me->user.id) : std::nullopt);
    Q_EMIT meChanged();
    Q_EMIT changed();
}

void AppModel::setWorkspaces(std::vector<Workspace> workspaces) {
    if (m_workspaces == workspaces)
        return;
    m_workspaces = std::move(workspaces);
    Q_EMIT workspacesChanged();
    Q_EMIT changed();
}

void AppModel::setHasLoadedWorkspaces(bool loaded) {
    if (m_hasLoadedWorkspaces == loaded)
        return;
    m_hasLoadedWorkspaces = loaded;
    Q_EMIT hasLoadedWorkspacesChanged();
    Q_EMIT changed();
}

void AppModel::setHosts(std::vector<AgentHost> hosts) {
    m_hosts = std::move(hosts);
    Q_EMIT hostsChanged();
    Q_EMIT changed();
}

void AppModel::setLoadError(std::optional<QString> error) {
    if (m_loadError == error)
        return;
    m_loadError = std::move(error);
    Q_EMIT loadErrorChanged();
    Q_EMIT changed();
}

}  // namespace varnu
