#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "features/hosts/HostsCalls.h"
#include "features/hosts/HostsFailure.h"
#include "features/hosts/HostsNotice.h"
#include "features/hosts/HostsTask.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Deadline.h"
#include "state/HostList.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireAgentUsers.h"
#include "wire/WireEnrolment.h"
#include "wire/WireHostLifecycle.h"
#include "wire/WireHosts.h"
#include "wire/WireOrphans.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class AppModel;
class CurrentAccountWatch;

// The outcome of one hosts request: its answer, or the failure that ended it, or neither
// when it was cancelled (the store was told to drop what is in flight): a cancelled action
// stays silent and stores nothing.
template <typename T>
struct HostsResult {
    std::optional<T> value;
    std::optional<HostsFailure> failure;

    bool ok() const { return value.has_value(); }
    bool cancelled() const { return !value && !failure; }
};

// The store of the organisation's hosts and of every per-host action: the host list and its
// load state (kept fresh by `run()`), the invitations addressed to the user, and per host
// the people, e-mail invitations, browse roots, coding-agent scan, last ping, orphan
// sessions and upgrade watches. Each action runs under a deadline, holds its key in `busy`
// while its request is out, and reports its outcome in `notice` (or in its own state).
// Questions that need the person are held in `confirmation` for a presenter to answer.
//
// Main thread only. Each field has its own signal, emitted when it was written; the
// value-typed load fields only when their value changed. `changed()` follows every field
// signal.
class HostsModel : public QObject {
    Q_OBJECT
public:
    struct UsersState {
        QList<AgentUserRow> rows;  // pending first, then active, disabled, other; by name
        QList<AgentUserCandidate> candidates;
        bool loaded = false;
        bool candidatesLoaded = false;
        std::optional<QString> failure;
    };
    struct RootsState {
        std::vector<QString> paths;
        bool loaded = false;
        std::optional<QString> failure;
    };
    struct CLIsState {
        std::optional<HostCLIsResponse> report;
        bool loaded = false;
        std::optional<QString> failure;
        bool chasing = false;  // about to fetch again: the agent was still scanning
    };
    struct PingOutcome {
        QDateTime at;
        std::optional<qint64> rttMs;
        std::optional<qint64> skewMs;
        std::optional<QString> failure;
    };
    struct UpgradeWatch {
        std::optional<qint64> fromBuild;
        QDateTime until;
    };

    // Deadlines of the requests.
    static constexpr std::chrono::seconds kDeadline{20};
    static constexpr std::chrono::seconds kScanDeadline{25};
    static constexpr std::chrono::seconds kSaveRootsDeadline{30};
    static constexpr std::chrono::seconds kSlowDeadline{35};  // ping, mapping, invite, device
    static constexpr std::chrono::seconds kOrphanDeadline{45};
    // Polling: every 15 s from the end of a refresh, every 4 s while a change is expected.
    static constexpr std::chrono::seconds kPollPause{15};
    static constexpr std::chrono::seconds kFastPollPause{4};
    static constexpr std::chrono::milliseconds kScanRetryPause{1500};
    static constexpr int kScanRetries = 4;

    explicit HostsModel(Clock& clock, QObject* parent = nullptr);
    ~HostsModel() override;

    // Reaches the control plane through `calls`; actions that change hosts,
    // people or workspaces reload the app state afterwards. The host list is then the app
    // state's: a refresh hands its answer to it (`AppModel::takeHosts`) and `hosts()` reads
    // it, so every screen shows the same hosts. Re-attaching swaps both.
    void attach(AppModel& app, HostsCalls calls);
    // Without an app state (tests, or a store that only reads): the store keeps the list.
    void attach(HostsCalls calls);

    // Every request in flight drops its answer, silently; keys leave `busy` as they end.
    void cancelInFlight() { m_epoch.cancel(); }
    // Attached to an app state, the store does this itself when the current organisation
    // becomes another one (or none): what it held of the old one's machines goes (their
    // people, invitations, roots, scans, pings, orphan sessions, upgrade watches), with the
    // notice, the list's failure and the window of expected change; an open question is
    // declined and every request in flight drops its answer. Busy keys leave as their
    // requests end.
    void forgetOrganisation();

    // In ascending order of display name.
    const HostList& hosts() const;
    const std::optional<qint64>& latestAgentBuild() const { return m_latestAgentBuild; }
    const std::optional<QDateTime>& lastLoadedAt() const { return m_lastLoadedAt; }
    bool hasLoaded() const { return m_hasLoaded; }
    const std::optional<QString>& loadFailure() const { return m_loadFailure; }
    const QHash<QString, UsersState>& users() const { return m_users; }
    UsersState usersOf(const QString& hostId) const { return m_users.value(hostId); }
    const QHash<QString, QList<AgentInvitation>>& invites() const { return m_invites; }
    const QList<IncomingInvitation>& myInvites() const { return m_myInvites; }
    const QHash<QString, RootsState>& roots() const { return m_roots; }
    const QHash<QString, CLIsState>& clis() const { return m_clis; }
    const QHash<QString, PingOutcome>& pings() const { return m_pings; }
    const QHash<QString, std::vector<OrphanSession>>& orphans() const { return m_orphans; }
    QSet<HostsTask> busy() const;
    bool isBusy(const HostsTask& task) const { return m_busy.contains(task); }
    const std::optional<HostsNotice>& notice() const { return m_notice; }
    void setNotice(std::optional<HostsNotice> notice);
    const std::optional<QDateTime>& expectingChangeUntil() const { return m_expectingChangeUntil; }
    const QHash<QString, UpgradeWatch>& upgradeWatch() const { return m_upgradeWatch; }
    const std::optional<HostsConfirmation>& confirmation() const { return m_confirmation; }
    // The presenter's answer to the confirmation of that id; any other id is ignored.
    void answerConfirmation(const QUuid& id, bool proceed);
    // Where an invitation link goes when its e-mail was not sent (the app's clipboard).
    void setClipboard(std::function<void(const QString&)> copy) { m_copy = std::move(copy); }

    // Derived queries.
    std::optional<AgentHost> host(const std::optional<QString>& id) const;
    std::optional<bool> canAdminister() const;
    std::optional<bool> isOwner() const;
    QList<Workspace> workspaces(const QString& hostId) const;
    QList<Workspace> liveWorkspaces(const QString& hostId) const;
    bool isUpgrading(const AgentHost& host) const;
    bool isClosingAnyOrphan(const QString& hostId) const;

    // The poll loop: refreshes now, then after each pause, until `stopPolling()` or the
    // store goes away. While the app state's first lists of a session are on their way,
    // its first round waits for them instead of fetching the same hosts again.
    QCoro::Task<> run();
    void stopPolling() { m_polling.cancel(); }
    // One fetch of the host list; the newest refresh wins over an older one answering late.
    QCoro::Task<> refresh();
    QCoro::Task<> loadMyInvites();
    QCoro::Task<> acceptInvite(IncomingInvitation invitation);

    QCoro::Task<> updateAgent(AgentHost host);
    QCoro::Task<HostsResult<AgentTokenResponse>> mintEnrollmentToken();
    QCoro::Task<HostsResult<AgentTokenResponse>> mintJoinToken(AgentHost host);
    QCoro::Task<> revokeToken(AgentHost host);
    QCoro::Task<> remove(AgentHost host);
    QCoro::Task<> leaveMachine(AgentHost host);
    QCoro::Task<> ping(AgentHost host);
    QCoro::Task<> rename(AgentHost host, std::optional<QString> nickname);
    QCoro::Task<HostsResult<DeviceCodePeekResponse>> peekDeviceCode(QString code);
    QCoro::Task<HostsResult<ApproveDeviceResponse>> approveDeviceCode(QString code);

    QCoro::Task<> loadOrphans(QString hostId);
    QCoro::Task<> closeOrphan(OrphanSession orphan, AgentHost host);
    QCoro::Task<> loadRoots(QString hostId, bool force);
    // Answers the submitted path the control plane refused, if it named one.
    QCoro::Task<std::optional<QString>> saveRoots(std::vector<QString> paths, AgentHost host);
    QCoro::Task<> loadCLIs(QString hostId, bool force);

    QCoro::Task<> loadUsers(QString hostId, bool force);
    QCoro::Task<> loadCandidates(QString hostId, bool force);
    QCoro::Task<> approve(AgentUserRow row, AgentHost host);
    QCoro::Task<> deny(AgentUserRow row, AgentHost host);
    QCoro::Task<> suspend(AgentUserRow row, AgentHost host);
    QCoro::Task<> restore(AgentUserRow row, AgentHost host);
    QCoro::Task<> removeMapping(AgentUserRow row, AgentHost host);
    // Both answer false when the request failed (the notice says why), so the form that
    // asked keeps what the person typed.
    QCoro::Task<bool> addMapping(QString userId, QString email, QString unixUsername,
                                 AgentHost host);
    QCoro::Task<> loadInvites(QString hostId);
    QCoro::Task<bool> sendInvite(AgentHost host, QString email, QString unixUsername);
    QCoro::Task<> withdrawInvite(AgentHost host, AgentInvitation invitation);

    // Hosts in ascending order of display name, compared case-insensitively in the user's
    // locale; equal names keep their order.
    static HostList sorted(QList<AgentHost> hosts);
    // The submitted path an `invalid_root` refusal names as a whole path; none otherwise.
    static std::optional<QString> refusedRoot(const HostsFailure& failure,
                                              const std::vector<QString>& submitted);
    // People: pending, active, disabled, then any other status; within one, by e-mail.
    static QList<AgentUserRow> sortedPeople(QList<AgentUserRow> rows);

Q_SIGNALS:
    void hostsChanged();
    void latestAgentBuildChanged();
    void lastLoadedAtChanged();
    void hasLoadedChanged();
    void loadFailureChanged();
    void usersChanged();
    void invitesChanged();
    void myInvitesChanged();
    void rootsChanged();
    void clisChanged();
    void pingsChanged();
    void orphansChanged();
    void busyChanged();
    void noticeChanged();
    void expectingChangeUntilChanged();
    void upgradeWatchChanged();
    void confirmationChanged();
    void attachedChanged();
    void changed();

private:
    struct PendingAnswer;

    // The action frame: runs `body` with the attached calls under `limit`, holding `task`
    // in `busy` while it runs. Never throws.
    template <typename T>
    QCoro::Task<HostsResult<T>> perform(HostsTask task, std::chrono::milliseconds limit,
                                        std::function<QCoro::Task<T>(const HostsCalls&)> body);
    // What an action brings up to date once it succeeded, each awaited in turn: its own
    // loads, then (with `hostsAndApp`) the host list and the app state.
    struct Reloads {
        std::vector<std::function<QCoro::Task<>()>> loads;
        bool hostsAndApp = true;
    };
    // The common action: `body` in the frame under `task` and `limit`; a failure is
    // reported for `hostId`; on success `done` is given the answer (it posts the outcome),
    // then `reloads` follow. Nothing more once the request was cancelled or the store is
    // gone.
    // Answers false when the request failed or was dropped.
    template <typename T>
    QCoro::Task<bool> act(HostsTask task, std::chrono::milliseconds limit,
                          std::function<QCoro::Task<T>(const HostsCalls&)> body,
                          std::optional<QString> hostId, std::function<void(T&)> done,
                          Reloads reloads);
    // The reloads alone.
    QCoro::Task<> follow(Reloads reloads);
    // One host's detail load: `body` in the frame under `task` (its id is the host) and
    // `limit`, then the host's entry in `states` takes the answer through `take`, or the
    // failure's sentence through `sentence`, counts as loaded and `signal` is emitted.
    // Nothing is stored once the request was cancelled or the store is gone, nor for a 401.
    template <typename T, typename State>
    QCoro::Task<> loadDetail(HostsTask task, std::chrono::milliseconds limit,
                             std::function<QCoro::Task<T>(const HostsCalls&)> body,
                             QHash<QString, State> HostsModel::*states,
                             std::function<void(State&, T&)> take,
                             QString (HostsFailure::*sentence)() const,
                             void (HostsModel::*signal)());
    // A failed notice for the host; silent for a 401.
    void report(const HostsFailure& failure, std::optional<QString> hostId);
    void post(std::optional<QString> hostId, QString text, HostsTone tone,
              std::optional<QString> detail = std::nullopt);
    // Holds `question` until it is answered; true only for the confirming answer.
    QCoro::Task<bool> confirm(HostsConfirmation question);
    QCoro::Task<> reloadApp();
    // Makes `hosts` (as fetched, or the list less a removed host) the list: the app state's
    // when attached to one and it takes them, the store's own otherwise. `account` and
    // `since` say which organisation and which of the app state's loads they belong to.
    void publishHosts(QList<AgentHost> hosts, const std::optional<QString>& account,
                      Generation::Ticket since);
    std::optional<QString> accountOfApp() const;
    // The app state is loading its first lists for this session, the hosts among them.
    bool appListsComing() const;
    // Resumes once that load has ended: true when it brought the lists.
    QCoro::Task<bool> appListsLoaded();
    // A list was published: the load state that goes with it, then the upgrade watches.
    void loaded(std::optional<qint64> latestAgentBuild);
    void followApp(AppModel* app);
    void expectChangeFor(std::chrono::seconds window);
    void settleUpgradeWatches();
    void acceptedUpdate(const AgentHost& host);
    QCoro::Task<> fetchCLIs(QString hostId, bool refresh);
    QCoro::Task<> setStatus(QString status, AgentUserRow row, AgentHost host, QString success);
    QCoro::Task<> removeRow(AgentUserRow row, AgentHost host, QString success);
    QCoro::Task<> askThen(HostsConfirmation question, std::function<QCoro::Task<>()> then);

    void addBusy(const HostsTask& task);
    void removeBusy(const HostsTask& task);
    void emitField(void (HostsModel::*signal)());
    template <typename V>
    void setIfChanged(V& field, V value, void (HostsModel::*signal)()) {
        if (field == value)
            return;
        field = std::move(value);
        emitField(signal);
    }

    Clock& m_clock;
    std::optional<HostsCalls> m_calls;
    QPointer<AppModel> m_app;
    HostList m_hosts;           // without an app state only
    bool m_publishing = false;  // handing a list to the app state: its signal is ours
    std::optional<qint64> m_latestAgentBuild;
    std::optional<QDateTime> m_lastLoadedAt;
    bool m_hasLoaded = false;
    std::optional<QString> m_loadFailure;
    QHash<QString, UsersState> m_users;
    QHash<QString, QList<AgentInvitation>> m_invites;
    QList<IncomingInvitation> m_myInvites;
    QHash<QString, RootsState> m_roots;
    QHash<QString, CLIsState> m_clis;
    QHash<QString, PingOutcome> m_pings;
    QHash<QString, std::vector<OrphanSession>> m_orphans;
    QHash<HostsTask, int> m_busy;  // key -> requests with it in flight
    std::optional<HostsNotice> m_notice;
    std::optional<QDateTime> m_expectingChangeUntil;
    QHash<QString, UpgradeWatch> m_upgradeWatch;
    std::optional<HostsConfirmation> m_confirmation;
    std::shared_ptr<PendingAnswer> m_pendingAnswer;
    // The poll loop's wait for the app state's first lists.
    std::shared_ptr<PendingAnswer> m_appLists;
    std::function<void(const QString&)> m_copy;
    // Follows the attached app state's current organisation.
    std::unique_ptr<CurrentAccountWatch> m_accountWatch;
    Generation m_epoch;         // cancelInFlight() moves it on
    Generation m_listRequests;  // the newest refresh's ticket
    Generation m_polling;
};

template <typename T>
QCoro::Task<HostsResult<T>> HostsModel::perform(
    HostsTask task, std::chrono::milliseconds limit,
    std::function<QCoro::Task<T>(const HostsCalls&)> body) {
    HostsResult<T> result;
    if (!m_calls) {
        result.failure = HostsFailure::notReady();
        co_return result;
    }
    QPointer<HostsModel> self(this);
    const Generation::Ticket ticket = m_epoch.current();
    addBusy(task);
    std::optional<HostsFailure> failure;
    try {
        QCoro::Task<T> work = body(*m_calls);
        QCoro::Task<T> raced = withDeadline(m_clock, limit, std::move(work));
        T answer = co_await std::move(raced);
        result.value.emplace(std::move(answer));
    } catch (const APIError& e) {
        failure = HostsFailure::api(e);
    } catch (const DeadlineExceeded&) {
        failure = HostsFailure::timedOut();
    } catch (const HostsFailure& f) {
        failure = f;
    } catch (const std::exception& e) {
        failure = HostsFailure::other(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return HostsResult<T>{};
    removeBusy(task);
    // An owner that gave up on the request (the store was told to drop what is in flight,
    // or the client went away under it) hears nothing: no failure is stored for it.
    if (!m_epoch.isCurrent(ticket) ||
        (failure && failure->kind == HostsFailure::Kind::api && failure->error->isCancelled()))
        co_return HostsResult<T>{};
    result.failure = std::move(failure);
    co_return result;
}

template <typename T>
QCoro::Task<bool> HostsModel::act(HostsTask task, std::chrono::milliseconds limit,
                                  std::function<QCoro::Task<T>(const HostsCalls&)> body,
                                  std::optional<QString> hostId, std::function<void(T&)> done,
                                  Reloads reloads) {
    QPointer<HostsModel> self(this);
    QCoro::Task<HostsResult<T>> performing = perform<T>(task, limit, std::move(body));
    HostsResult<T> result = co_await std::move(performing);
    if (!self || result.cancelled())
        co_return false;
    if (!result.ok()) {
        report(*result.failure, std::move(hostId));
        co_return false;
    }
    if (done)
        done(*result.value);
    if (!self)
        co_return true;
    QCoro::Task<> following = follow(std::move(reloads));
    co_await std::move(following);
    co_return true;
}

template <typename T, typename State>
QCoro::Task<> HostsModel::loadDetail(HostsTask task, std::chrono::milliseconds limit,
                                     std::function<QCoro::Task<T>(const HostsCalls&)> body,
                                     QHash<QString, State> HostsModel::*states,
                                     std::function<void(State&, T&)> take,
                                     QString (HostsFailure::*sentence)() const,
                                     void (HostsModel::*signal)()) {
    QPointer<HostsModel> self(this);
    const QString hostId = task.id;
    QCoro::Task<HostsResult<T>> loading = perform<T>(std::move(task), limit, std::move(body));
    HostsResult<T> result = co_await std::move(loading);
    // Cancelled: the load was given up, so it neither fails nor counts as loaded.
    if (!self || result.cancelled())
        co_return;
    State state = (this->*states).value(hostId);
    if (result.ok()) {
        take(state, *result.value);
        state.failure.reset();
    } else {
        if (result.failure->isUnauthorised())
            co_return;
        state.failure = ((*result.failure).*sentence)();
    }
    state.loaded = true;
    (this->*states).insert(hostId, state);
    emitField(signal);
}

}  // namespace varnu
