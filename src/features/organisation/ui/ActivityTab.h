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

    // Everything the "Agent access" group draws. The group is made again only when this
    // changes: the models announce far more often than the machines change, and a rebuild
    // takes the keyboard's place away and leaves the group blank until its widgets show.
    struct AccessShown {
        bool manages = false;
        bool refreshing = false;
        bool settled = false;
        bool knowsMe = false;
        std::optional<HostsNotice> notice;
        QList<AgentHost> pendingHosts;
        QList<AgentUserRow> pendingRows;
        QList<bool> deciding;
        qint64 declaredPending = 0;
        QList<AgentHost> hosts;
        QStringList statusHelp;
        QList<std::optional<QString>> mappingStates;  // "loaded", a failure, or none
        QList<QList<AgentUserRow>> mappings;
        bool operator==(const AccessShown&) const = default;
    };
    AccessShown accessShown() const;

    ActivityModel& m_model;
    QWidget* m_signedIn = nullptr;
    QWidget* m_access = nullptr;
    QWidget* m_recentTop = nullptr;
    QWidget* m_recentAfter = nullptr;
    ActivityEventList* m_events = nullptr;
    SettingsQuietButton* m_refreshAudit = nullptr;
    QString m_accessHostsKey;
    QString m_auditKey;
    std::optional<AccessShown> m_accessShown;
    QString m_recentKey;
    HostsConfirmationDialogs* m_dialogs = nullptr;
};

}  // namespace varnu
