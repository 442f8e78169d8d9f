#pragma once

#include <QObject>
#include <QTimer>

#include "state/NavigationData.h"

namespace varnu {

class AppModel;
class SessionStore;

// Follows the app model and hands the navigation views what they read of it as one value,
// each time any of it changes. Every view reads this one snapshot, so they never disagree
// about which workspaces there are or where they stand.
class NavigationFeed : public QObject {
    Q_OBJECT
public:
    // How long the list stays still after a workspace's state changed before the rows
    // that changed move to where their new state puts them.
    static constexpr int kSettleMs = 4000;

    explicit NavigationFeed(AppModel& model, QObject* parent = nullptr);

    const NavigationData& data() const { return m_data; }
    // The app model's fields as the views read them.
    static NavigationData from(const AppModel& model);
    // The rows that changed state move now (the settle interval passed).
    void settle();
    // Follows the live sessions too: a workspace whose session is attached and live is
    // shown where its record puts it now, never held where an older state placed it (a
    // resumed workspace leaves "Recovered" as soon as its terminal is back).
    void followSessions(SessionStore& sessions);
    void setSettleInterval(int ms) { m_settle.setInterval(ms); }

Q_SIGNALS:
    void changed();

private:
    void take(NavigationData next);
    // The workspace was over and its session is attached again (resumed): shown where it
    // is now, never held in its old place.
    bool backLive(const Workspace& before, const QString& workspaceId) const;

    // The settling records changed: the rows may stand elsewhere now.
    void movePlacement() { m_data.placement = ++m_placements; }

    AppModel& m_model;
    SessionStore* m_sessions = nullptr;
    NavigationData m_data;
    quint64 m_placements = 0;
    // The model's placement of the list `m_data` holds.
    quint64 m_modelPlacement = 0;
    QTimer m_settle;
};

}  // namespace varnu
