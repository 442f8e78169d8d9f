/*
 * Maps each workspace to the drivers holding a channel there, keyed by address with a weak pointer
 * as the value, so that one driver's detach can call its live siblings and prune entries whose
 * driver is gone.
 */
#include "e2e/E2EPeerChannels.h"

namespace varnu {

void E2EPeerChannels::registerDriver(E2EChannelPeer* driver, const QString& workspaceId) {
    forget(driver);
    m_byWorkspace[workspaceId].insert(driver, QPointer<E2EChannelPeer>(driver));
}

void E2EPeerChannels::forget(E2EChannelPeer* driver) {
    // Works on a copy of the keys, so erasing a workspace left empty can't disturb the loop.
    const QList<QString> ids = m_byWorkspace.keys();
    for (const QString& id : ids) {
        auto it = m_byWorkspace.find(id);
        it->remove(driver);
        if (it->isEmpty())
            m_byWorkspace.erase(it);
    }
}

void E2EPeerChannels::deviceDetached(const QString& workspaceId, E2EChannelPeer* except) {
    auto it = m_byWorkspace.find(workspaceId);
    if (it == m_byWorkspace.end())
        return;
    // Copied first: a sibling's reaction may register or forget drivers.
    const QHash<const void*, QPointer<E2EChannelPeer>> entries = *it;
    QHash<const void*, QPointer<E2EChannelPeer>> alive;
    for (auto e = entries.begin(); e != entries.end(); ++e) {
        if (!e.value())
            continue;
        alive.insert(e.key(), e.value());
        // `except` isn't called but stays registered, since it was added to `alive` above.
        if (e.value().data() != except)
            e.value()->peerDeviceDetached();
    }
    if (alive.isEmpty())
        m_byWorkspace.remove(workspaceId);
    else
        m_byWorkspace[workspaceId] = alive;
}

int E2EPeerChannels::entries(const QString& workspaceId) const {
    auto it = m_byWorkspace.find(workspaceId);
    return it == m_byWorkspace.end() ? 0 : int(it->size());
}

}  // namespace varnu
