/*
 * Passes the credential calls of a live session straight to the API client, and reduces a
 * workspace record to an attach target.
 */
#include "attach/APIClientAttachAuth.h"

#include "wire/APIClient.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

QCoro::Task<> APIClientAttachAuth::refreshIfNeeded() {
    return m_api.refreshIfNeeded();
}

QCoro::Task<> APIClientAttachAuth::forceRefresh() {
    return m_api.refreshNow();
}

std::optional<QString> APIClientAttachAuth::currentAccessToken() const {
    return m_api.currentAccessToken();
}

AttachTarget attachTarget(const Workspace& workspace) {
    AttachTarget target;
    target.id = workspace.id;
    target.e2eEnabled = workspace.e2eEnabled;
    target.agentHostId = workspace.agentHostId;
    target.hostLabel = workspace.agentHostHostname;
    target.ended = isTerminal(workspace.status);
    // Only an ended workspace gets a reason; otherwise endedReason keeps its default, even if the
    // record carries a failure.
    if (target.ended)
        target.endedReason = failureReasonCopy(workspace.failureReason);
    return target;
}

}  // namespace varnu
