#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "attach/ShellSession.h"
#include "attach/WorkspaceSession.h"
#include "platform/Cancellation.h"
#include "state/WorkspaceLive.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class APIClient;
class AttachAuth;
class Clock;
class GuestAPI;

// The one store of live workspaces: one WorkspaceLive entry (the agent's session, the
// conversation, the shell's session) per opened workspace, reused across tab switches, quiet
// while not shown, and torn down once its workspace has not been the active tab for 300 s,
// or later while something else still needs its session (see `setKeepAwake`). Main thread
// only.
class SessionStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kHibernateAfter{300};
    using Factory = std::function<std::unique_ptr<WorkspaceSession>()>;

    SessionStore(Factory makeSession, Clock& clock, QObject* parent = nullptr);
    // The app's store: sessions attach with the client's credentials and ask the guest
    // client whether the control plane is down. Their encryption driver passes plain workspaces
    // through and holds encrypted ones blocked until the real driver is installed with
    // `setDriverFactory`.
    SessionStore(APIClient& api, Clock& clock, QObject* parent = nullptr);
    using DriverFactory = std::function<std::unique_ptr<EncryptionDriver>()>;
    void setDriverFactory(DriverFactory make) { m_makeDriver = std::move(make); }
    ~SessionStore() override;
    // How a workspace's plain shell session is made (the app's: the same credentials, the
    // same kind of encryption driver and the same health probe as the agent's sessions).
    using ShellFactory = std::function<std::unique_ptr<ShellSession>(const Workspace&)>;
    void setShellFactory(ShellFactory make) { m_makeShell = std::move(make); }
    std::unique_ptr<ShellSession> makeShell(const Workspace& workspace) const;
    // The health probe of a session: asked through the client that needs nobody signed in,
    // which outlives every session.
    static WorkspaceSession::Probe healthProbe(GuestAPI& guest);
    // How a shell session starts its shell: through the client's POST workspaces/{id}/shell.
    static ShellSession::Spawn spawnThrough(APIClient& api);

    // The workspace's entry, created (its session never connected) when missing.
    WorkspaceLive* ensure(const QString& workspaceId);
    // The workspace tab that is active, or nothing for any other tab.
    void setActive(const std::optional<QString>& workspaceId);
    void detach(const QString& workspaceId);
    void detachAll();
    void hibernate(const QString& workspaceId);
    // The newest records of the workspaces: a held session whose workspace is over
    // (completed, failed, discarded) ends now, shown or not, so that its page, made when its
    // tab comes back, finds it ended and attaches afresh once the workspace runs again.
    void followWorkspaces(const QList<Workspace>& workspaces);
    // What besides the terminal still needs a workspace's session now (an upload on its way
    // goes through its encrypted channel, or asks its admission gate before every chunk in
    // the clear): a hibernation that comes due while this answers true waits for `release`.
    using KeepAwake = std::function<bool(const QString& workspaceId)>;
    void setKeepAwake(KeepAwake keep) { m_keepAwake = std::move(keep); }
    // The workspace's session is no longer needed by what kept it awake: a hibernation that
    // came due meanwhile happens now.
    void release(const QString& workspaceId);
    // The countdown ended while the session was kept awake: it hibernates on `release`.
    bool isHibernationDue(const QString& workspaceId) const;

    WorkspaceLive* live(const QString& workspaceId) const;
    WorkspaceSession* session(const QString& workspaceId) const;
    int sessionCount() const { return int(m_entries.size()); }
    // Whether the workspace's session is attached and live now (its socket ready): what
    // the live terminal shows is newer than any list polled before it attached.
    bool isAttached(const QString& workspaceId) const;
    bool hasTimer(const QString& workspaceId) const;
    const std::optional<QString>& activeId() const { return m_activeId; }
    uint tag() const { return m_tag; }

Q_SIGNALS:
    void changed();
    // A workspace's session became attached and live, or stopped being (its entry gone too).
    void attachedChanged(const QString& workspaceId, bool attached);

private:
    struct Entry {
        std::unique_ptr<WorkspaceLive> live;
        Generation sleep;  // the hibernation countdown; advancing it cancels the countdown
        bool sleeping = false;
        bool due = false;       // the countdown ended while the session was kept awake
        bool attached = false;  // the session is ready, as last reported
    };

    void scheduleHibernation(Entry& entry);
    void cancelTimer(Entry& entry);
    void drop(const QString& workspaceId);
    void followAttach(const QString& workspaceId);
    static QCoro::Task<> probeHealth(GuestAPI* guest, std::function<void(bool down)> done);
    static QCoro::Task<> runTimer(QPointer<SessionStore> self, Clock* clock,
                                  QPointer<WorkspaceLive> live, Generation::Ticket ticket);

    std::unique_ptr<AttachAuth> m_auth;
    // The stand-alone store's own unauthenticated client, for its sessions' health probe.
    std::unique_ptr<GuestAPI> m_guest;
    DriverFactory m_makeDriver;
    Factory m_makeSession;
    ShellFactory m_makeShell;
    KeepAwake m_keepAwake;
    Clock& m_clock;
    std::map<QString, Entry> m_entries;
    std::optional<QString> m_activeId;
    uint m_tag;
};

}  // namespace varnu
