#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Cancellation.h"
#include "state/AppPhase.h"
#include "state/HostList.h"
#include "wire/APIClient.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireMe.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class E2EDeviceRegistry;
class E2EGate;

// The single app-wide state of the client: where the app stands with the session, the
// signed-in user, the current organisation's workspaces and hosts, and the last load
// failure. Lives on the main thread for the whole process. Its host list is the app's one
// list of hosts: the hosts store polls it fresh and hands its answers in (`takeHosts`).
//
// Only boot, reload, refreshWorkspaces, the sign-out and `takeHosts` write the observed
// fields, each in one commit: the fields change together, their own signals follow, then
// one `changed()`.
// Every feature that changed something on the server awaits `reload()` and reads the
// outcome from the fields; neither load ever throws.
class AppModel : public QObject {
    Q_OBJECT
public:
    // Loads through `api`, which must outlive the model. `devices`, when given, is told who
    // is signed in and asked to register this computer's encryption key once per person who
    // signs in (at boot when a session is stored); nothing reads the key while signed out.
    explicit AppModel(APIClient& api, E2EDeviceRegistry* devices = nullptr,
                      QObject* parent = nullptr);
    ~AppModel() override;

    const AppPhase& phase() const { return m_phase; }
    const std::optional<MeResponse>& me() const { return m_me; }
    // Implicitly shared: whoever keeps a copy shares the records, copying none.
    const QList<Workspace>& workspaces() const { return m_workspaces; }
    // Changes whenever a change of `workspaces` may have moved a row: the same number means
    // every list since placed its rows alike (`placesAlike`), so whoever placed the rows of
    // one of them can keep where it put them. Compared on a worker, so a listener of a
    // reload need not walk its ten thousand rows to learn that none of them moved.
    quint64 workspacesPlacement() const { return m_placement; }
    bool hasLoadedWorkspaces() const { return m_hasLoadedWorkspaces; }
    // In ascending order of display name (`sortedHosts`).
    const HostList& hosts() const { return m_hosts; }
    // The newest agent build the answer that brought `hosts` named; read with the hosts.
    const std::optional<qint64>& latestAgentBuild() const { return m_latestAgentBuild; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    // The organisation the workspace and host lists were loaded for; none before the first
    // load and while signed out. Right after an organisation switch whose lists failed to
    // load, the lists (and this) are still the previous organisation's.
    const std::optional<QString>& workspacesAccountId() const { return m_listsAccountId; }
    // The client the model loads through.
    APIClient& api() const { return m_api; }
    // The gate the trust views watch while a workspace has no live session: never prepared.
    E2EGate& idleE2EGate() const { return *m_idleE2EGate; }

    // The signed-in user's UNIX mapping on one host (absent when no loaded host has the id).
    std::optional<YouAre> youAre(const QString& hostId) const;
    // The pinned terminal theme of the signed-in user, for session commands.
    std::optional<QString> pinnedTerminalTheme() const;
    // The service now holds `theme` as the person's terminal colours (this computer wrote
    // it): the terminals open now follow at once, without waiting for the next reload.
    void notePinnedTerminalTheme(const QString& theme);

    // Follows the client's session state, then: no stored session -> signed out, no
    // request; otherwise refreshes the tokens when due and reloads. The main window's
    // first task; runs again when the window is opened again.
    QCoro::Task<> boot();
    // me, then workspaces, then agent/hosts, strictly in turn. The lists are replaced only
    // when both list requests answered. Commits once, when it ends; the first load (nothing
    // listed yet) commits the user and the phase as soon as they arrive, so the shell can
    // show its loading state. Failures: see the table in AppModel.cpp.
    QCoro::Task<> reload();
    // The lighter background variant: the two lists only (a reload when nothing is loaded).
    QCoro::Task<> refreshWorkspaces();

    // A fresher host list that the hosts store fetched for the organisation `accountId` (none
    // while no user is known) while `since` (a `loadTicket()`) was current. Taken in a commit
    // of its own, the workspaces untouched, unless a sign-out or an organisation change came
    // in between or the lists are another organisation's; an equal list changes nothing.
    // Answers whether it was taken.
    bool takeHosts(QList<AgentHost> hosts, const std::optional<QString>& accountId,
                   Generation::Ticket since);
    // The ticket of the loads under way; `invalidateLoads()` ends it.
    Generation::Ticket loadTicket() const { return m_epoch.current(); }
    // Hosts in ascending order of display name, compared case-insensitively in the user's
    // locale; equal names keep their order.
    static HostList sortedHosts(QList<AgentHost> hosts);

    // The workspace's live session attached: the agent's terminal is there, which no list
    // polled before now knew. Until a list load that starts after this answers, the record
    // of a workspace that list calls over (completed, failed, discarded) reads as running,
    // with nothing waiting on the person: what the live session knows wins over an older poll.
    void noteAttached(const QString& workspaceId);

    // Every load under way when this is called drops its answers: nothing it fetched is
    // written afterwards. Signing out and a change of the current organisation do it; the
    // organisation switch calls it before it asks the control plane to switch.
    void invalidateLoads();

    // Where the two lists are decoded, where a new workspace list is compared with the one
    // shown (`workspacesPlacement`), and where a list the model lets go of is freed: a
    // worker of the process-wide pool unless set. A load overtaken, or a model destroyed,
    // while its decode runs drops the decoded lists; so does a load started before another
    // one that has already written its lists (the later list wins).
    void setListDecoder(WorkerRunner decoder) { m_listDecoder = std::move(decoder); }

    // What a session-state report of the client does (the observer installed at boot runs
    // it from the event loop): signed out -> the sign-out; reconnecting -> the phase turns
    // reconnecting, but only from ready; signed in -> nothing (whoever signed in reloads).
    void applySessionState(APIClient::SessionState state);

Q_SIGNALS:
    // The session ended: emitted before the model lets go of the user, so the owner of the
    // stores can empty them first.
    void signingOut();
    void phaseChanged();
    void meChanged();  // on every assignment
    void workspacesChanged();
    void hasLoadedWorkspacesChanged();
    void hostsChanged();  // on every assignment
    void loadErrorChanged();
    // Once per commit that changed (or assigned) any of the above, after their own signals.
    void changed();

private:
    enum class Policy { Reload, Refresh };
    // Superseded: a load started later has written its lists already; these are older.
    enum class Outcome { Loaded, Failed, Dropped, Superseded };
    // The fields one commit writes; absent ones are left alone.
    struct Commit {
        std::optional<AppPhase> phase;
        std::optional<std::optional<MeResponse>> me;
        std::optional<QList<Workspace>> workspaces;
        // The version of the list `workspaces` was compared with and found to place alike.
        std::optional<quint64> placesAlikeVersion;
        std::optional<bool> hasLoadedWorkspaces;
        std::optional<HostList> hosts;
        std::optional<std::optional<qint64>> latestAgentBuild;
        std::optional<std::optional<QString>> loadError;
        std::optional<std::optional<QString>> listsAccountId;
    };

    static QCoro::Task<> registerDevice(QPointer<AppModel> self);
    void registerDeviceFor(const QString& userId);
    void signedOutLocally(std::optional<QString> message);
    // Records a failed load in `commit` as the table in AppModel.cpp says.
    static void recordFailure(std::exception_ptr error, Policy policy, Commit& commit);
    // Loads the workspaces, then the hosts, for the load `ticket`, into `commit` (or the
    // failure, under `policy`). Dropped: overtaken, or the model is gone; touch nothing.
    QCoro::Task<Outcome> loadLists(Generation::Ticket ticket, Policy policy, Commit& commit);
    // One of those lists' requests: its answer lands in `into` and nothing comes back, else
    // Failed (recorded in `commit` under `policy`) or Dropped.
    template <typename T>
    QCoro::Task<std::optional<Outcome>> fetchList(QCoro::Task<T> call, T& into,
                                                  Generation::Ticket ticket, Policy policy,
                                                  Commit& commit);
    void commit(Commit commit);
    // Frees a list of workspaces the model no longer holds away from this thread when
    // nothing else holds it: thousands of records' strings take longer than a frame to free.
    void retire(QList<Workspace> list);
    void commitPhase(AppPhase phase);
    // The list a load numbered `order` fetched, with what the live sessions that attached
    // since it started know; sessions it is newer than are forgotten. `changed`, when given,
    // tells whether that changed a record.
    QList<Workspace> withAttached(QList<Workspace> list, quint64 order, bool* changed = nullptr);

    APIClient& m_api;
    E2EDeviceRegistry* m_devices;
    std::unique_ptr<E2EGate> m_idleE2EGate;
    AppPhase m_phase = AppPhase::launching();
    std::optional<MeResponse> m_me;
    QList<Workspace> m_workspaces;
    quint64 m_workspacesVersion = 0;  // moves on each time m_workspaces changes
    quint64 m_placement = 0;
    bool m_hasLoadedWorkspaces = false;
    HostList m_hosts;
    std::optional<qint64> m_latestAgentBuild;
    std::optional<QString> m_loadError;
    std::optional<QString> m_listsAccountId;
    // Loads carry the epoch they started in; sign-out and organisation changes move it on.
    Generation m_epoch;
    WorkerRunner m_listDecoder;
    // Loads of the lists in the order they started, and the latest one that wrote them.
    quint64 m_listLoadsStarted = 0;
    quint64 m_listsWrittenBy = 0;
    // Workspaces whose session attached, with the number of list loads started by then.
    QHash<QString, quint64> m_attachedSince;
    // The person whose device key registration was last asked for; none while signed out.
    std::optional<QString> m_registeredFor;
};

}  // namespace varnu
