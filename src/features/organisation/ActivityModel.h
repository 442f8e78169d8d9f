#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/hosts/HostsModel.h"
#include "features/organisation/OrganisationCalls.h"
#include "features/settings/SettingsDeadline.h"
#include "platform/Cancellation.h"
#include "state/CurrentAccountWatch.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireAgentUsers.h"
#include "wire/WireAudit.h"
#include "wire/WireTeam.h"

namespace varnu {

class AppModel;
class Clock;

// The state behind the activity tab of the current organisation: who may use its machines
// and who waits for access (read through a hosts store of its own, never polled; the
// machines themselves are the app model's), and the audit trail, newest first in pages of
// 200, put into sentences. One per main window shell, made again for another person.
class ActivityModel : public QObject {
    Q_OBJECT
public:
    struct AuditPage {
        std::vector<AuditEvent> events;  // newest first; older pages appended behind
        std::optional<QDateTime> nextBefore;
    };
    struct PendingRequest {
        AgentHost host;
        AgentUserRow row;
        // The host id, a colon and the person's user id.
        QString id() const { return host.id + u':' + row.userId; }
    };
    static constexpr qint64 kPageSize = 200;

    // `agents` is a hosts store of the model's own (not the shell's), attached to the app
    // model: the per-agent user lists, approving and denying.
    ActivityModel(ActivityCalls calls, std::unique_ptr<HostsModel> agents, AppModel& app,
                  Clock& clock, QObject* parent = nullptr);
    ~ActivityModel() override;

    HostsModel& agents() { return *m_agents; }
    const HostsModel& agents() const { return *m_agents; }
    const SettingsLoad<AuditPage>& audit() const { return m_audit; }
    const std::optional<QString>& moreFailure() const { return m_moreFailure; }
    bool loadingMore() const { return m_loadingMore; }
    const std::vector<AccountMember>& members() const { return m_members; }
    bool accessAsked() const { return m_accessAsked; }

    std::optional<QString> accountId() const;
    bool canManage() const;
    // The app model's machines by display name (digits by value, letter case ignored).
    QList<AgentHost> accessHosts() const;
    QStringList accessHostIds() const;
    QList<PendingRequest> pendingRequests() const;
    qint64 declaredPending() const;
    bool accessSettled() const;
    // The events of the loaded trail that can be put into a sentence, in page order.
    const std::vector<AuditEvent>& readableEvents() const { return m_readable; }
    qsizetype unlistedCount() const;
    bool canLoadMore() const;

    // None for a machine of another organisation.
    std::optional<HostsModel::UsersState> mappings(const AgentHost& host) const;
    // Everyone's mappings for a manager; otherwise only the person's own.
    QList<AgentUserRow> visibleMappings(const AgentHost& host) const;
    bool isDeciding(const PendingRequest& request) const;
    QString actorName(const AuditEvent& event) const;

    QCoro::Task<> loadAccess(bool force);
    QCoro::Task<> loadAudit(bool force);
    QCoro::Task<> loadMore();

    // The display name the host order and the rows use: the nickname when present.
    static QString displayName(const AgentHost& host);
    static QList<AgentHost> ordered(QList<AgentHost> hosts);

Q_SIGNALS:
    void changed();
    // The trail itself changed (a first page, an older page); the flags alone do not.
    void auditChanged();
    // The current organisation is another one: what was loaded for the old one is gone.
    void accountChanged();

private:
    QList<AgentHost> ownedHosts() const;
    void forgetAccount();
    void setAudit(SettingsLoad<AuditPage> audit);
    QCoro::Task<> loadMembers(bool force);

    ActivityCalls m_calls;
    AppModel& m_app;
    Clock& m_clock;
    std::unique_ptr<HostsModel> m_agents;
    SettingsLoad<AuditPage> m_audit = SettingsLoad<AuditPage>::idle();
    std::vector<AuditEvent> m_readable;
    std::optional<QString> m_moreFailure;
    bool m_loadingMore = false;
    std::vector<AccountMember> m_members;
    std::optional<QString> m_loadedAccountId;
    bool m_accessAsked = false;
    // Every first page begins a generation; a page (first or older) answered for an earlier
    // one, or for another organisation than the current, is dropped.
    Generation m_auditGeneration;
    CurrentAccountWatch m_account;
};

}  // namespace varnu
