#include "state/NavigationFeed.h"

#include "state/AppModel.h"

namespace varnu {

NavigationFeed::NavigationFeed(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {
    m_data = from(m_model);
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &NavigationFeed::settle);
    connect(&m_model, &AppModel::changed, this, [this] { take(from(m_model)); });
}

NavigationData NavigationFeed::from(const AppModel& model) {
    NavigationData data;
    data.workspaces = model.workspaces();
    data.hasLoadedWorkspaces = model.hasLoadedWorkspaces();
    data.hosts = model.hosts();
    data.me = model.me();
    return data;
}

void NavigationFeed::take(NavigationData next) {
    // A workspace already settling keeps the record it had before its first change; one
    // that changed now is held by the record it had until now.
    QHash<QString, Workspace> before;
    before.reserve(m_data.workspaces.size());
    for (const Workspace& w : std::as_const(m_data.workspaces))
        before.insert(w.id, w);
    bool changedState = false;
    for (const Workspace& w : std::as_const(next.workspaces)) {
        if (const auto held = m_data.settling.constFind(w.id); held != m_data.settling.constEnd()) {
            next.settling.insert(w.id, *held);
            continue;
        }
        const auto was = before.constFind(w.id);
        if (was == before.constEnd())
            continue;
        if (was->status != w.status || was->needsAttention != w.needsAttention) {
            next.settling.insert(w.id, *was);
            changedState = true;
        }
    }
    m_data = std::move(next);
    if (changedState)
        m_settle.start();
    else if (m_data.settling.isEmpty())
        m_settle.stop();
    Q_EMIT changed();
}

void NavigationFeed::settle() {
    m_settle.stop();
    if (m_data.settling.isEmpty())
        return;
    m_data.settling.clear();
    Q_EMIT changed();
}

}  // namespace varnu
