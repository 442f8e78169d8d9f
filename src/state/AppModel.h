#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "attach/APIClientAttachAuth.h"
#include "features/session_controls/SessionControlsModel.h"
#include "platform/Cancellation.h"
#include "state/AppPhase.h"
#include "state/SessionStore.h"
#include "wire/APIClient.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireMe.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class Clock;
class E2EDeviceRegistry;

// The single app-wide state of the client: where the app stands with the session, the
// signed-in user, the current organisation's workspaces and hosts, the last load failure,
// and the control-plane client every window shares. Lives on the main thread for the
// whole process.
//
// Only boot, reload, refreshWorkspaces and the sign-out teardown write the observed
// fields. Every feature that changed something on the server awaits `reload()` and reads
// the outcome from the fields; neither load ever throws.
class AppModel : public QObject {
    Q_OBJECT
public:
    // Takes the process's one control-plane client. `devices`, when given, is asked at
    // every boot to register this computer's encryption key, and told who is signed in.
    AppModel(std::unique_ptr<APIClient> api, Clock& clock, E2EDeviceRegistry* devices = nullptr,
             QObject* parent = nullptr);
    ~AppModel() override;

    APIClient& api() const { return *m_api; }
    // The live terminal sessions by workspace.
    SessionStore& sessions() const { return *m_sessions; }
    // A session bound to the client and never opened, for a workspace page that has no
    // session of its own yet.
    WorkspaceSession& idleSession() const { return *m_idleSession; }
    // The one place session commands (resume, restart, stop, kill, delete) run.
    SessionControlsModel& sessionControls() const { return *m_sessionControls; }

    const AppPhase& phase() const { return m_phase; }
    const std::optional<MeResponse>& me() const { return m_me; }
    const std::vector<Workspace>& workspaces() const { return m_workspaces; }
    bool hasLoadedWorkspaces() const { return m_hasLoadedWorkspaces; }
    const std::vector<AgentHost>& hosts() const { return m_hosts; }
    const std::optional<QString>& loadError() const { return m_loadError; }

    // The signed-in user's UNIX mapping on one host (absent when no loaded host has the id).
    std::optional<YouAre> youAre(const QString& hostId) const;
    // The pinned terminal theme of the signed-in user, for session commands.
    std::optional<QString> pinnedTerminalTheme() const;

    // Follows the client's session state, then: no stored session -> signed out, no
    // request; otherwise refreshes the tokens when due and reloads. The main window's
    // first task; runs again when the window is opened again.
    QCoro::Task<> boot();
    // me, then workspaces, then agent/hosts, strictly in turn. The lists are replaced only
    // when both list requests answered. Failures: see the table in AppModel.cpp.
    QCoro::Task<> reload();
    // The lighter background variant: the two lists only (a reload when nothing is loaded).
    QCoro::Task<> refreshWorkspaces();

    // Every load under way when this is called drops its answers: nothing it fetched is
    // written afterwards. Signing out and a change of the current organisation do it; the
    // organisation switch calls it before it asks the control plane to switch.
    void invalidateLoads();

    // The app-wide stores that signing out empties, torn down in this order: the live
    // terminal sessions (registered here), the uploads, the shared conversations. The
    // upload and sharing stores register their step when they are created with the model.
    enum class TeardownStep { Sessions = 0, Uploads = 1, Shares = 2 };
    void setTeardown(TeardownStep step, std::function<void()> action);
    // Runs the registered steps in order (signing out, and an organisation switch).
    void tearDownStores();

    // What a session-state report of the client does (the observer installed at boot runs
    // it from the event loop): signed out -> the sign-out teardown; reconnecting -> the
    // phase turns reconnecting, but only from ready; signed in -> nothing (whoever signed
    // in reloads).
    void applySessionState(APIClient::SessionState state);

Q_SIGNALS:
    void phaseChanged();
    void meChanged();  // on every assignment
    void workspacesChanged();
    void hasLoadedWorkspacesChanged();
    void hostsChanged();  // on every assignment
    void loadErrorChanged();
    // Any of the above.
    void changed();

private:
    enum class Policy { Reload, Refresh };
    static QCoro::Task<> registerDevice(QPointer<AppModel> self);
    void signedOutLocally(std::optional<QString> message);
    void applyFailure(std::exception_ptr error, Policy policy);
    // Loads the workspaces, then the hosts, for the load `ticket`; false when it failed
    // (reported under `policy`), was overtaken, or the model is gone.
    QCoro::Task<bool> loadLists(Generation::Ticket ticket, Policy policy);

    void setPhase(AppPhase phase);
    void setMe(std::optional<MeResponse> me);
    void setWorkspaces(std::vector<Workspace> workspaces);
    void setHasLoadedWorkspaces(bool loaded);
    void setHosts(std::vector<AgentHost> hosts);
    void setLoadError(std::optional<QString> error);

    std::unique_ptr<APIClient> m_api;
    E2EDeviceRegistry* m_devices;
    APIClientAttachAuth m_attachAuth;
    std::unique_ptr<SessionStore> m_sessions;
    std::unique_ptr<WorkspaceSession> m_idleSession;
    std::unique_ptr<SessionControlsModel> m_sessionControls;
    AppPhase m_phase = AppPhase::launching();
    std::optional<MeResponse> m_me;
    std::vector<Workspace> m_workspaces;
    bool m_hasLoadedWorkspaces = false;
    std::vector<AgentHost> m_hosts;
    std::optional<QString> m_loadError;
    // Loads carry the epoch they started in; sign-out and organisation changes move it on.
    Generation m_epoch;
    std::function<void()> m_teardown[3];
};

}  // namespace varnu
