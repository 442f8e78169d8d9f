#include "state/AppModel.h"

#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

#include "e2e/E2EDeviceRegistry.h"
#include "e2e/E2EGate.h"
#include "platform/Clock.h"
#include "platform/CollationKeys.h"
#include "platform/Diagnostics.h"
#include "platform/TurnBudget.h"
#include "platform/Worker.h"
#include "state/NavigationData.h"
#include "state/PlacesAlike.h"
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
// What a host's presence is worth while the control plane cannot be reached: nothing. The
// hosts keep their names and facts; their status says the app does not know.
std::optional<HostList> presenceUnknown(const HostList& hosts) {
    const auto unknown = [](const AgentHost& h) { return h.status == QLatin1String("unknown"); };
    if (std::all_of(hosts.begin(), hosts.end(), unknown))
        return std::nullopt;
    return hosts.changed([](AgentHost& h) { h.status = QStringLiteral("unknown"); });
}

// What the sign-in screen says about a session that ended without the person asking.
std::optional<QString> signOutMessage(APIClient::SignOutCause cause) {
    switch (cause) {
        case APIClient::SignOutCause::asked:
            return std::nullopt;
        case APIClient::SignOutCause::expired:
        case APIClient::SignOutCause::refused:
            return QStringLiteral("Your session ended. Sign in again to continue.");
    }
    return std::nullopt;
}

std::optional<QString> accountId(const std::optional<MeResponse>& me) {
    if (!me || !me->currentAccount)
        return std::nullopt;
    return me->currentAccount->id;
}
}  // namespace

AppModel::AppModel(APIClient& api, E2EDeviceRegistry* devices, QObject* parent)
    : QObject(parent),
      m_api(api),
      m_devices(devices),
      m_idleE2EGate(std::make_unique<E2EGate>(
          E2EGateServices::live(api, devices, nullptr, nullptr, nullptr, SystemClock::shared()))) {}

AppModel::~AppModel() = default;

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

void AppModel::notePinnedTerminalTheme(const QString& theme) {
    if (!m_me || m_me->user.terminalTheme == theme)
        return;
    MeResponse me = *m_me;
    me.user.terminalTheme = theme;
    Commit c;
    c.me = std::move(me);
    commit(std::move(c));
}

namespace {
// A workspace as its attached live session shows it: running, nothing waiting.
bool showAttached(Workspace& workspace) {
    if (!isTerminal(workspace.status))
        return false;
    workspace.status = WorkspaceStatus::running;
    workspace.needsAttention = false;
    workspace.failureReason.reset();
    return true;
}
}  // namespace

void AppModel::noteAttached(const QString& workspaceId) {
    m_attachedSince.insert(workspaceId, m_listLoadsStarted);
    const auto at = std::find_if(m_workspaces.cbegin(), m_workspaces.cend(),
                                 [&](const Workspace& w) { return w.id == workspaceId; });
    if (at == m_workspaces.cend() || !isTerminal(at->status))
        return;
    QList<Workspace> list = m_workspaces;
    showAttached(list[at - m_workspaces.cbegin()]);
    Commit c;
    c.workspaces = std::move(list);
    commit(std::move(c));
}

QList<Workspace> AppModel::withAttached(QList<Workspace> list, quint64 order, bool* changed) {
    m_attachedSince.removeIf([order](const auto& entry) { return order > entry.value(); });
    if (m_attachedSince.isEmpty())
        return list;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (m_attachedSince.contains(list.at(i).id) && isTerminal(list.at(i).status)) {
            showAttached(list[i]);
            if (changed)
                *changed = true;
        }
    return list;
}

void AppModel::invalidateLoads() {
    m_epoch.cancel();
}

QCoro::Task<> AppModel::registerDevice(QPointer<AppModel> self) {
    if (!self || !self->m_devices)
        co_return;
    E2EDeviceRegistry* devices = self->m_devices;
    APIClient* api = &self->m_api;
    // The outcome is the registry's own business; boot neither waits for it nor reads it.
    co_await devices->ensureRegistered(*api);
}

void AppModel::registerDeviceFor(const QString& userId) {
    m_registeredFor = userId;
    detach(registerDevice(QPointer<AppModel>(this)), "device registration");
}

QCoro::Task<> AppModel::boot() {
    QPointer<AppModel> self(this);
    // A client that has not read the stored session yet reads it now, off this thread.
    QCoro::Task<> loading = m_api.loadStoredSession();
    co_await std::move(loading);
    if (!self)
        co_return;
    // The device key is read from the keyring only for someone signed in.
    if (m_api.isSignedIn())
        registerDeviceFor(m_api.currentUserId().value_or(QString()));
    // The observer may be called from inside a client call; the transition it causes runs
    // after the step under way, from the event loop.
    m_api.observeState([self](APIClient::SessionState state) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, state] {
                if (self)
                    self->applySessionState(state);
            },
            Qt::QueuedConnection);
    });
    if (!m_api.isSignedIn()) {
        commitPhase(AppPhase::signedOut());
        co_return;
    }
    co_await m_api.refreshIfNeeded();
    if (!self)
        co_return;
    co_await reload();
}

void AppModel::applySessionState(APIClient::SessionState state) {
    switch (state) {
        case APIClient::SessionState::signedOut:
            signedOutLocally(signOutMessage(m_api.lastSignOutCause()));
            break;
        case APIClient::SessionState::signedIn:
            break;  // whoever signed in reloads
        case APIClient::SessionState::reconnecting:
            if (m_phase.is(AppPhase::Kind::Ready))
                commitPhase(AppPhase::reconnecting());
            break;
    }
}

void AppModel::signedOutLocally(std::optional<QString> message) {
    // Nothing fetched before this point may be written afterwards.
    invalidateLoads();
    QPointer<AppModel> self(this);
    Q_EMIT signingOut();
    if (!self)
        return;
    m_attachedSince.clear();
    Commit out;
    out.me = std::optional<MeResponse>();
    out.workspaces = QList<Workspace>();
    out.hasLoadedWorkspaces = false;
    out.hosts = HostList();
    out.latestAgentBuild = std::optional<qint64>();
    out.listsAccountId = std::optional<QString>();
    out.phase = AppPhase::signedOut(std::move(message));
    commit(std::move(out));
}

void AppModel::recordFailure(std::exception_ptr error, Policy policy, Commit& commit) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        if (e.status == 0 && e.code == QLatin1String("cancelled"))
            return;
        if (e.status == 401)
            return;
        commit.loadError = std::optional<QString>(e.displayText());
        if (e.status == 0)
            commit.phase = AppPhase::reconnecting();
        else if (policy == Policy::Reload)
            commit.phase = AppPhase::ready();
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& e) {
        commit.loadError = std::optional<QString>(QString::fromUtf8(e.what()));
        if (policy == Policy::Reload)
            commit.phase = AppPhase::ready();
    } catch (...) {
        commit.loadError = std::optional<QString>(QStringLiteral("unknown error"));
        if (policy == Policy::Reload)
            commit.phase = AppPhase::ready();
    }
}

template <typename T>
QCoro::Task<std::optional<AppModel::Outcome>> AppModel::fetchList(QCoro::Task<T> call, T& into,
                                                                  Generation::Ticket ticket,
                                                                  Policy policy, Commit& commit) {
    QPointer<AppModel> self(this);
    std::exception_ptr failure;
    try {
        into = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_epoch.isCurrent(ticket))
        co_return Outcome::Dropped;
    if (failure) {
        recordFailure(failure, policy, commit);
        co_return Outcome::Failed;
    }
    co_return std::nullopt;
}

QCoro::Task<AppModel::Outcome> AppModel::loadLists(Generation::Ticket ticket, Policy policy,
                                                   Commit& commit) {
    const quint64 order = ++m_listLoadsStarted;

    WorkspaceListResponse workspaces;
    QCoro::Task<std::optional<Outcome>> fetchingWorkspaces =
        fetchList(fetchWorkspaces(m_api, m_listDecoder), workspaces, ticket, policy, commit);
    if (const std::optional<Outcome> ended = co_await std::move(fetchingWorkspaces))
        co_return *ended;
    AgentHostsResponse hosts;
    QCoro::Task<std::optional<Outcome>> fetchingHosts =
        fetchList(fetchAgentHosts(m_api, m_listDecoder), hosts, ticket, policy, commit);
    if (const std::optional<Outcome> ended = co_await std::move(fetchingHosts))
        co_return *ended;
    // Whether the new list places its rows as the one shown does, asked of a worker: the
    // listeners of the commit then need not walk the rows to learn that none of them moved.
    // A list shown by then is another one, and the answer is not used.
    QList<Workspace> fresh = std::move(workspaces.workspaces);
    const quint64 comparedVersion = m_workspacesVersion;
    QPointer<AppModel> self(this);
    bool alike = false;
    if (!m_workspaces.isEmpty() && m_workspaces.size() == fresh.size()) {
        // The new list goes to the worker and comes back, its ids shared with the list shown
        // where they are the same: the navigation feed compares the two place by place.
        using Compared = std::pair<bool, QList<Workspace>>;
        QCoro::Task<Compared> comparing = onWorker<Compared>(
            [shown = m_workspaces, fresh = std::move(fresh)]() mutable {
                const bool same = placesAlike(shown, fresh);
                shareIdsInPlace(shown, fresh);
                // Let go here: a copy still held when the list is written to would copy it.
                shown = QList<Workspace>();
                return Compared{same, std::move(fresh)};
            },
            m_listDecoder);
        Compared compared = co_await std::move(comparing);
        if (!self || !m_epoch.isCurrent(ticket))
            co_return Outcome::Dropped;
        alike = compared.first;
        fresh = std::move(compared.second);
    }
    // A load that started later and has written its lists already knows better.
    if (order < m_listsWrittenBy)
        co_return Outcome::Superseded;
    m_listsWrittenBy = order;  // the caller commits before it next waits
    // Both lists are replaced together, only when both answered.
    bool attachedShown = false;
    commit.workspaces = withAttached(std::move(fresh), order, &attachedShown);
    if (alike && !attachedShown)
        commit.placesAlikeVersion = comparedVersion;
    commit.hasLoadedWorkspaces = true;
    commit.hosts = sortedHosts(std::move(hosts.hosts));
    commit.latestAgentBuild = hosts.latestAgentBuild;
    co_return Outcome::Loaded;
}

QCoro::Task<> AppModel::reload() {
    QPointer<AppModel> self(this);
    auto ticket = m_epoch.current();
    std::exception_ptr failure;

    std::optional<MeResponse> me;
    try {
        QCoro::Task<MeResponse> call = fetchMe(m_api);
        me = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_epoch.isCurrent(ticket))
        co_return;
    if (failure) {
        Commit failed;
        recordFailure(failure, Policy::Reload, failed);
        commit(std::move(failed));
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
    const std::optional<QString> account = accountId(me);
    Commit pending;
    pending.me = std::move(me);
    pending.loadError = std::optional<QString>();
    pending.phase = AppPhase::ready();
    if (!hasAccount) {
        pending.workspaces = QList<Workspace>();
        pending.hasLoadedWorkspaces = true;
        pending.hosts = HostList();
        pending.latestAgentBuild = std::optional<qint64>();
        pending.listsAccountId = std::optional<QString>();
        commit(std::move(pending));
        co_return;
    }
    // The first load shows the user at once; the lists follow in their own commit.
    if (!m_hasLoadedWorkspaces)
        commit(std::exchange(pending, Commit{}));

    const Outcome outcome = co_await loadLists(ticket, Policy::Reload, pending);
    if (outcome == Outcome::Dropped)
        co_return;
    if (outcome == Outcome::Loaded)
        pending.listsAccountId = account;
    commit(std::move(pending));
}

QCoro::Task<> AppModel::refreshWorkspaces() {
    if (!m_me) {
        co_await reload();
        co_return;
    }
    if (!m_me->currentAccount)
        co_return;
    Commit pending;
    const std::optional<QString> account = accountId(m_me);
    const Outcome outcome = co_await loadLists(m_epoch.current(), Policy::Refresh, pending);
    // Dropped may mean this model is gone: touch nothing then. Superseded: the lists shown
    // are newer than these, and whoever wrote them settled the rest.
    if (outcome == Outcome::Dropped || outcome == Outcome::Superseded)
        co_return;
    if (outcome == Outcome::Loaded) {
        pending.listsAccountId = account;
        pending.loadError = std::optional<QString>();
        if (m_phase.is(AppPhase::Kind::Reconnecting))
            pending.phase = AppPhase::ready();
    }
    commit(std::move(pending));
}

void AppModel::commitPhase(AppPhase phase) {
    Commit c;
    c.phase = std::move(phase);
    commit(std::move(c));
}

void AppModel::commit(Commit c) {
    // What the listeners do with the new lists (the navigation feed, the sidebar's rows) is
    // work of this turn: output parsed after it in the same turn gets only what is left.
    const TurnBudget::Slice charged;
    // Every field is written before any signal goes out, so whoever listens reads one
    // consistent model.
    const bool phase = c.phase && !(*c.phase == m_phase);
    if (phase)
        m_phase = std::move(*c.phase);
    // Unreachable: no host is known to be online, whatever the last answer said. The next
    // answer of the control plane tells again.
    if (m_phase.is(AppPhase::Kind::Reconnecting) && !c.hosts)
        c.hosts = presenceUnknown(m_hosts);
    const bool me = c.me.has_value();
    if (me) {
        m_me = std::move(*c.me);
        if (m_devices)
            m_devices->setSignedInUser(m_me ? std::optional<QString>(m_me->user.id) : std::nullopt);
        // Someone else (or someone, after nobody) signed in: their device key is registered
        // once. A reconnect or a reload of the same person asks for nothing.
        if (!m_me)
            m_registeredFor.reset();
        else if (m_registeredFor != m_me->user.id)
            registerDeviceFor(m_me->user.id);
    }
    const bool workspaces = c.workspaces && *c.workspaces != m_workspaces;
    // The list let go of (the old one, or a new one equal to it) is freed once the
    // listeners below have moved to what the model holds.
    QList<Workspace> retired;
    if (workspaces) {
        retired = std::exchange(m_workspaces, std::move(*c.workspaces));
        if (c.placesAlikeVersion != m_workspacesVersion)
            ++m_placement;
        ++m_workspacesVersion;
    } else if (c.workspaces)
        retired = std::move(*c.workspaces);
    const bool loaded = c.hasLoadedWorkspaces && *c.hasLoadedWorkspaces != m_hasLoadedWorkspaces;
    if (loaded)
        m_hasLoadedWorkspaces = *c.hasLoadedWorkspaces;
    const bool hosts = c.hosts.has_value();
    if (hosts)
        m_hosts = std::move(*c.hosts);
    const bool loadError = c.loadError && *c.loadError != m_loadError;
    if (loadError)
        m_loadError = std::move(*c.loadError);
    // Read together with the lists; no signal of their own.
    if (c.listsAccountId)
        m_listsAccountId = std::move(*c.listsAccountId);
    if (c.latestAgentBuild)
        m_latestAgentBuild = *c.latestAgentBuild;
    if (!(phase || me || workspaces || loaded || hosts || loadError)) {
        retire(std::move(retired));
        return;
    }

    // A listener may destroy the model (the last window closing); stop at once then.
    QPointer<AppModel> self(this);
    auto emitIf = [&self](bool changed, auto&& signal) {
        if (changed && self)
            signal();
    };
    emitIf(me, [this] { Q_EMIT meChanged(); });
    emitIf(workspaces, [this] { Q_EMIT workspacesChanged(); });
    emitIf(loaded, [this] { Q_EMIT hasLoadedWorkspacesChanged(); });
    emitIf(hosts, [this] { Q_EMIT hostsChanged(); });
    emitIf(loadError, [this] { Q_EMIT loadErrorChanged(); });
    emitIf(phase, [this] { Q_EMIT phaseChanged(); });
    if (self)
        Q_EMIT changed();
    if (self)
        retire(std::move(retired));
}

bool AppModel::takeHosts(QList<AgentHost> hosts, const std::optional<QString>& account,
                         Generation::Ticket since) {
    if (!m_epoch.isCurrent(since))
        return false;
    // The lists are one organisation's: the one they were loaded for, or, before they
    // were, the signed-in user's.
    const std::optional<QString> lists = m_listsAccountId ? m_listsAccountId : accountId(m_me);
    if (lists != account)
        return false;
    HostList sorted = sortedHosts(std::move(hosts));
    if (sorted == m_hosts)
        return true;
    Commit c;
    c.hosts = std::move(sorted);
    commit(std::move(c));
    return true;
}

HostList AppModel::sortedHosts(QList<AgentHost> hosts) {
    // One collation key per host, computed once, the keys' bytes end to end in one buffer:
    // the sort goes by those bytes, so its time grows in step with the number of hosts. The
    // records stay where they are; the list reads them in the order found.
    CollationKeys keys(QLocale::system().collation(), Qt::CaseInsensitive);
    keys.reserve(hosts.size());
    // A list larger than the cache waits on memory twice a host, for the record and for its
    // name's characters: both are asked for a few hosts ahead, the name once its record has come.
    const qsizetype count = hosts.size();
    const AgentHost* const first = hosts.constData();
    constexpr qsizetype kRecordAhead = 16;
    constexpr qsizetype kNameAhead = 8;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + kRecordAhead < count) {
            // The two names may straddle a cache line: the first byte of one, the last of the
            // other.
            const AgentHost& ahead = first[i + kRecordAhead];
            __builtin_prefetch(&ahead.hostname);
            __builtin_prefetch(reinterpret_cast<const char*>(&ahead.nickname + 1) - 1);
        }
        if (i + kNameAhead < count)
            __builtin_prefetch(hostDisplayName(first[i + kNameAhead]).constData());
        keys.append(hostDisplayName(first[i]));
    }
    return HostList(std::move(hosts), keys.order());
}

void AppModel::retire(QList<Workspace> list) {
    releaseOnWorker(std::move(list), m_listDecoder);
}

}  // namespace varnu
