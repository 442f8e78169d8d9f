#pragma once

#include <QDateTime>
#include <QObject>
#include <optional>

#include "state/NavigationData.h"

namespace varnu {

class AppModel;

// Follows the app model and hands the navigation views what they read of it as one value,
// each time any of it changes. Until a hosts store of its own polls the machines, the
// agents list reads the app model's hosts through `hosts()`.
class NavigationFeed : public QObject {
    Q_OBJECT
public:
    explicit NavigationFeed(AppModel& model, QObject* parent = nullptr);

    const NavigationData& data() const { return m_data; }
    HostsState hosts() const;

    // The app model's fields as the views read them.
    static NavigationData from(const AppModel& model);
    // Hosts in ascending order of display name (nickname, else host name), compared
    // case-insensitively in the user's locale; equal names keep the received order.
    static QList<AgentHost> sortedHosts(QList<AgentHost> hosts);

Q_SIGNALS:
    void changed();

private:
    AppModel& m_model;
    NavigationData m_data;
    std::optional<QDateTime> m_hostsLoadedAt;
};

}  // namespace varnu
