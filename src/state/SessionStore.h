#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "attach/WorkspaceSession.h"

namespace varnu {

class APIClient;
class AttachAuth;
class Clock;

// The one store of live sessions: one WorkspaceSession per opened workspace, reused across
// tab switches, quiet while not shown, and torn down once its workspace has not been the
// active tab for 300 s. Main thread only.
class SessionStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kHibernateAfter{300};
    using Factory = std::function<std::unique_ptr<WorkspaceSession>()>;

    SessionStore(Factory makeSession, Clock& clock, QObject* parent = nullptr);
    // The app's store: sessions attach with the client's credentials. Their encryption
    // driver passes plain workspaces through and holds encrypted ones blocked until the
    // real driver is installed with `setDriverFactory`.
    SessionStore(APIClient& api, Clock& clock, QObject* parent = nullptr);
    using DriverFactory = std::function<std::unique_ptr<EncryptionDriver>()>;
    void setDriverFactory(DriverFactory make) { m_makeDriver = std::move(make); }
    ~SessionStore() override;

    // The workspace's session, created (never connected) when missing.
    WorkspaceSession* ensure(const QString& workspaceId);
    // The workspace tab that is active, or nothing for any other tab.
    void setActive(const std::optional<QString>& workspaceId);
    void detach(const QString& workspaceId);
    void detachAll();
    void hibernate(const QString& workspaceId);

    WorkspaceSession* session(const QString& workspaceId) const;
    int sessionCount() const { return int(m_sessions.size()); }
    bool hasTimer(const QString& workspaceId) const { return m_sleepTimers.count(workspaceId); }
    const std::optional<QString>& activeId() const { return m_activeId; }
    uint tag() const { return m_tag; }

Q_SIGNALS:
    void changed();

private:
    void scheduleHibernation(const QString& workspaceId);
    bool cancelTimer(const QString& workspaceId);
    static QCoro::Task<> runTimer(QPointer<SessionStore> self, Clock* clock, QString workspaceId,
                                  quint64 gen);

    std::unique_ptr<AttachAuth> m_auth;
    DriverFactory m_makeDriver;
    Factory m_makeSession;
    Clock& m_clock;
    std::map<QString, std::unique_ptr<WorkspaceSession>> m_sessions;
    std::map<QString, quint64> m_sleepTimers;  // workspace id -> generation of its timer
    quint64 m_timerGen = 0;
    std::optional<QString> m_activeId;
    uint m_tag;
};

}  // namespace varnu
