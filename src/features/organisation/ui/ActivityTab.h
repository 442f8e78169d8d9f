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
    // Every announcement of the models asks for one refresh on the next turn: several in one
    // turn (a machine's people read, its busy mark cleared) draw once.
    void refreshLater(bool events);
    void refresh();
    void updateAccess();
    void buildAccessFrame(bool manages);
    void fillOutcome();
    void fillPending();
    void fillHosts();
    void refreshRecent();
    void refreshEvents();
    QWidget* hostRow(const AgentHost& host, QWidget* parent);
    QWidget* pendingRow(const ActivityModel::PendingRequest& request, QWidget* parent);
    QWidget* mappingLines(const AgentHost& host, QWidget* parent);

    // Everything the "Agent access" group draws. Only the part of the group whose share of
    // this changed is made again (the outcome, the waiting people, one machine's row): the
    // models announce far more often than the machines change, and a rebuild takes the
    // keyboard's place away and lays out and paints the whole page again.
    struct AccessShown {
        bool manages = false;
        bool refreshing = false;
        bool knowsMe = false;
        std::optional<HostsNotice> notice;
        QList<AgentHost> pendingHosts;
        QList<AgentUserRow> pendingRows;
        QList<bool> deciding;
        qint64 readingRequests = 0;  // declared waiting, not read yet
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
    SettingsQuietButton* m_refreshAccess = nullptr;
    QWidget* m_outcome = nullptr;
    QWidget* m_pending = nullptr;
    QWidget* m_hosts = nullptr;
    QWidget* m_register = nullptr;  // the machines' rows, parted by hairlines
    bool m_refreshQueued = false;
    bool m_eventsStale = false;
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
