#include "state/NavigationFeed.h"

#include <QCollator>
#include <algorithm>

#include "state/AppModel.h"

namespace varnu {

NavigationFeed::NavigationFeed(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    data_ = from(model_);
    if (data_.hasLoadedWorkspaces)
        hostsLoadedAt_ = QDateTime::currentDateTimeUtc();
    connect(&model_, &AppModel::hostsChanged, this,
            [this] { hostsLoadedAt_ = QDateTime::currentDateTimeUtc(); });
    connect(&model_, &AppModel::changed, this, [this] {
        data_ = from(model_);
        Q_EMIT changed();
    });
}

NavigationData NavigationFeed::from(const AppModel& model) {
    NavigationData data;
    data.workspaces = QList<Workspace>(model.workspaces().begin(), model.workspaces().end());
    data.hasLoadedWorkspaces = model.hasLoadedWorkspaces();
    data.hosts = QList<AgentHost>(model.hosts().begin(), model.hosts().end());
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
    state.hosts = sortedHosts(data_.hosts);
    state.hasLoaded = data_.hasLoadedWorkspaces;
    state.lastLoadedAt = hostsLoadedAt_;
    if (data_.hasLoadedWorkspaces && model_.loadError())
        state.loadFailure = model_.loadError();
    return state;
}

}  // namespace varnu
