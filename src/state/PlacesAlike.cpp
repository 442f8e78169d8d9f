#include "state/PlacesAlike.h"

namespace varnu {

namespace {
bool endedForGood(WorkspaceStatus status) {
    return status == WorkspaceStatus::failed || status == WorkspaceStatus::discarded;
}
}  // namespace

bool placesAlike(const QList<Workspace>& before, const QList<Workspace>& after) {
    if (before.size() != after.size())
        return false;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const Workspace& was = before[i];
        const Workspace& now = after[i];
        if (was.status != now.status || was.needsAttention != now.needsAttention ||
            was.id != now.id || was.agentHostId != now.agentHostId)
            return false;
        if (endedForGood(now.status) && was.lastActivity != now.lastActivity)
            return false;
    }
    return true;
}

}  // namespace varnu
