#include "state/NavigationFeed.h"

#include "state/AppModel.h"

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

}  // namespace varnu
