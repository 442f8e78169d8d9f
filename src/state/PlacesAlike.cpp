/*
 * Compares two workspace lists place by place and lets equal ids share one string.
 */
#include "state/PlacesAlike.h"

#include <algorithm>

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
        // A workspace in another status may have new activity and still be placed alike.
        if (endedForGood(now.status) && was.lastActivity != now.lastActivity)
            return false;
    }
    return true;
}

void shareIdsInPlace(const QList<Workspace>& before, QList<Workspace>& after) {
    // Lists of different lengths are walked over their common front only.
    const qsizetype n = std::min(before.size(), after.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& was = before[i].id;
        // `at` reads without detaching `after`; the writing `[]` is reached only for equal text in
        // separate storage, so a list with nothing to share is not copied.
        if (!was.isSharedWith(after.at(i).id) && was == after.at(i).id)
            after[i].id = was;
    }
}

}  // namespace varnu
