/*
 * Finds workspaces and hosts by walking their lists, and lets go of a snapshot's workspaces
 * through a worker.
 */
#include "state/NavigationData.h"

#include "platform/Worker.h"

namespace varnu {

const QString& hostDisplayName(const AgentHost& host) {
    return host.nickname ? *host.nickname : host.hostname;
}

// The pointer aims into `workspaces`, so it lasts only as long as that list does.
const Workspace* NavigationData::workspace(const QString& id) const {
    for (const Workspace& w : workspaces) {
        if (w.id == id)
            return &w;
    }
    return nullptr;
}

void releaseOnWorker(NavigationData data) {
    // The settling records keep the list too.
    data.settling.clear();
    // This calls the overload for a list, not this function again.
    releaseOnWorker(std::move(data.workspaces));
}

const AgentHost* NavigationData::host(const QString& id) const {
    for (const AgentHost& h : hosts) {
        if (h.id == id)
            return &h;
    }
    return nullptr;
}

}  // namespace varnu
