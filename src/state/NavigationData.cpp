#include "state/NavigationData.h"

namespace varnu {

const QString& hostDisplayName(const AgentHost& host) {
    return host.nickname ? *host.nickname : host.hostname;
}

const Workspace* NavigationData::workspace(const QString& id) const {
    for (const Workspace& w : workspaces) {
        if (w.id == id)
            return &w;
    }
    return nullptr;
}

const AgentHost* NavigationData::host(const QString& id) const {
    for (const AgentHost& h : hosts) {
        if (h.id == id)
            return &h;
    }
    return nullptr;
}

}  // namespace varnu
