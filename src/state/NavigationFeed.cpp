#include "state/NavigationFeed.h"

#include <optional>
#include <utility>
#include <vector>

#include "state/AppModel.h"
#include "state/SessionStore.h"

namespace varnu {

NavigationFeed::NavigationFeed(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {
    m_data = from(m_model);
    m_modelPlacement = m_model.workspacesPlacement();
    movePlacement();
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
    const quint64 modelPlacement = m_model.workspacesPlacement();
    if (modelPlacement == m_modelPlacement) {
        // Every workspace stands where it stood (the model compared the lists on a worker):
        // none changed state, and the ones settling are all still listed.
        next.settling = m_data.settling;
        next.settling.reindex(next.workspaces);
        next.placement = m_data.placement;
        m_data = std::move(next);
        if (m_data.settling.isEmpty())
            m_settle.stop();
        Q_EMIT changed();
        return;
    }
    m_modelPlacement = modelPlacement;
    // A workspace already settling keeps the record it had before its first change; one
    // that changed now is held by the record it had until now. A new list mostly holds the
    // old one's workspaces at the same places: those are compared in place, and only the
    // rest are looked up by id (the index is made only when one is needed).
    std::optional<QHash<QString, qsizetype>> placeOf;
    const QList<Workspace>& was = m_data.workspaces;
    // Read through a const view: the list is the model's own, and a write access would copy
    // every record of it.
    const QList<Workspace>& now = next.workspaces;
    bool changedState = false;
    // Which rows of the new list settle, for the views to answer by place.
    std::vector<bool> settles(std::size_t(now.size()), false);
    // The records held before that are still listed, and the ones held from now on. When
    // every record held before still is (the common case), the set goes on as it was, shared
    // and not copied record by record.
    std::vector<std::pair<const QString*, const Workspace*>> kept;
    std::vector<std::pair<const QString*, const Workspace*>> fresh;
    for (qsizetype i = 0; i < now.size(); ++i) {
        const Workspace& w = now[i];
        const Workspace* before = nullptr;
        // The model shares the ids that stand where they stood with the list before.
        if (i < was.size() && (was[i].id.isSharedWith(w.id) || was[i].id == w.id)) {
            before = &was[i];
        } else {
            if (!placeOf) {
                placeOf.emplace();
                placeOf->reserve(was.size());
                for (qsizetype k = 0; k < was.size(); ++k)
                    placeOf->insert(was[k].id, k);
            }
            if (const auto found = placeOf->constFind(w.id); found != placeOf->constEnd())
                before = &was[*found];
        }
        // Asked by the row of the list before when there is one: answered by its place.
        if (const Workspace* held =
                before ? m_data.settling.find(*before) : m_data.settling.find(w.id)) {
            kept.emplace_back(&w.id, held);
            settles[std::size_t(i)] = true;
            continue;
        }
        if (before && (before->status != w.status || before->needsAttention != w.needsAttention) &&
            !backLive(*before, w.id)) {
            fresh.emplace_back(&w.id, before);
            settles[std::size_t(i)] = true;
            changedState = true;
        }
    }
    if (!kept.empty() && qsizetype(kept.size()) == m_data.settling.size()) {
        next.settling = m_data.settling;
    } else {
        for (const auto& [id, held] : kept)
            next.settling.insert(*id, *held);
    }
    for (const auto& [id, before] : fresh)
        next.settling.insert(*id, *before);
    next.settling.index(next.workspaces, std::move(settles));
    m_data = std::move(next);
    movePlacement();
    if (changedState)
        m_settle.start();
    else if (m_data.settling.isEmpty())
        m_settle.stop();
    Q_EMIT changed();
}

bool NavigationFeed::backLive(const Workspace& before, const QString& workspaceId) const {
    return isTerminal(before.status) && m_sessions && m_sessions->isAttached(workspaceId);
}

void NavigationFeed::followSessions(SessionStore& sessions) {
    m_sessions = &sessions;
    connect(&sessions, &SessionStore::attachedChanged, this,
            [this](const QString& workspaceId, bool attached) {
                const Workspace* held = m_data.settling.find(workspaceId);
                if (!attached || !held || !isTerminal(held->status))
                    return;
                m_data.settling.remove(workspaceId);
                movePlacement();
                if (m_data.settling.isEmpty())
                    m_settle.stop();
                Q_EMIT changed();
            });
}

void NavigationFeed::settle() {
    m_settle.stop();
    if (m_data.settling.isEmpty())
        return;
    m_data.settling.clear();
    movePlacement();
    Q_EMIT changed();
}

}  // namespace varnu
