#include "state/NavigationFeed.h"

#include "state/AppModel.h"
#include "state/HostsModel.h"

namespace varnu {

NavigationFeed::NavigationFeed(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {
    m_data = from(m_model);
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

HostsState NavigationFeed::hosts(const HostsModel& store) {
    HostsState state;
    state.hosts = store.hosts();
    state.hasLoaded = store.hasLoaded();
    state.loadFailure = store.loadFailure();
    state.latestAgentBuild = store.latestAgentBuild();
    state.lastLoadedAt = store.lastLoadedAt();
    state.listing = store.isBusy(HostsTask{HostsTask::Kind::list, {}, {}});
    for (const IncomingInvitation& invite : store.myInvites())
        state.invites.append(
            HostInvitation{invite.token, invite.invitedBy, invite.hostName, invite.unixUsername});
    return state;
}

}  // namespace varnu
