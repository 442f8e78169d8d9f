#include "state/NavigationFeed.h"

#include <QCollator>
#include <algorithm>

#include "state/AppModel.h"

namespace varnu {

NavigationFeed::NavigationFeed(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {
    m_data = from(m_model);
    if (m_data.hasLoadedWorkspaces)
        m_hostsLoadedAt = QDateTime::currentDateTimeUtc();
    connect(&m_model, &AppModel::hostsChanged, this,
            [this] { m_hostsLoadedAt = QDateTime::currentDateTimeUtc(); });
    connect(&m_model, &AppModel::changed, this, [this] {
        m_data = from(m_model);
        Q_EMIT changed();
    });
}

NavigationData NavigationFeed::from(const AppModel& model) {
    NavigationData data;
    data.workspaces = model.workspaces();
    data.hasLoadedWorkspaces = model.hasLoadedWorkspaces();
    data.hosts = model.hosts();
    data.me = model.me();
    return data;
}

QList<AgentHost> NavigationFeed::sortedHosts(QList<AgentHost> hosts) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(hosts.begin(), hosts.end(),
                     [&collator](const AgentHost& a, const AgentHost& b) {
                         return collator.compare(hostDisplayName(a), hostDisplayName(b)) < 0;
                     });
    return hosts;
}

HostsState NavigationFeed::hosts() const {
    HostsState state;
    state.hosts = sortedHosts(m_data.hosts);
    state.hasLoaded = m_data.hasLoadedWorkspaces;
    state.lastLoadedAt = m_hostsLoadedAt;
    if (m_data.hasLoadedWorkspaces && m_model.loadError())
        state.loadFailure = m_model.loadError();
    return state;
}

}  // namespace varnu
