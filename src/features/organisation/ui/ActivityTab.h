#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "features/organisation/ActivityModel.h"
#include "features/settings/ui/SettingsPane.h"

namespace varnu {

class ActivityEventList;
class HostsConfirmationDialogs;
class SettingsQuietButton;
struct SettingsPaneContext;

// The activity tab: who may use the organisation's machines and who waits for access (with
// approve and deny), then the audit trail in sentences, newest first, older pages on
// request. It keeps nothing of its own: everything comes from the activity model.
class ActivityTab : public SettingsPane {
    Q_OBJECT
public:
    ActivityTab(SettingsPaneContext& context, ActivityModel& model, QWidget* parent = nullptr);

    ActivityEventList* eventList() const { return m_events; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void load();
    void rebuildAccess();
    void refreshRecent();
    void refreshEvents();
    QWidget* hostRow(const AgentHost& host, QWidget* parent);
    QWidget* pendingRow(const ActivityModel::PendingRequest& request, QWidget* parent);
    QWidget* mappingLines(const AgentHost& host, QWidget* parent);

    SettingsPaneContext& m_context;
    ActivityModel& m_model;
    QPointer<QWidget> m_needsSession;
    QWidget* m_signedIn = nullptr;
    QWidget* m_access = nullptr;
    QWidget* m_recentTop = nullptr;
    QWidget* m_recentAfter = nullptr;
    ActivityEventList* m_events = nullptr;
    SettingsQuietButton* m_refreshAudit = nullptr;
    QString m_accessHostsKey;
    QString m_auditKey;
    QString m_accessKey;
    QString m_recentKey;
    HostsConfirmationDialogs* m_dialogs = nullptr;
};

}  // namespace varnu
