/*
 * Decides whether a workspace's session counts as over, from the live session when the store holds
 * one, else from the record's status.
 */
#include "state/WorkspaceLiveState.h"

#include "state/SessionStore.h"

namespace varnu::WorkspaceLiveState {

bool sessionOver(WorkspaceSession::State::Kind kind, bool painted, const Workspace& workspace) {
    using Kind = WorkspaceSession::State::Kind;
    if (kind == Kind::sessionEnded)
        return true;
    // A finished workspace whose session has painted and is not blocked stays open here.
    return isTerminal(workspace.status) && (!painted || kind == Kind::e2eBlocked);
}

bool sessionOver(const SessionStore& sessions, const Workspace& workspace) {
    const WorkspaceSession* session = sessions.session(workspace.id);
    if (!session)
        return isTerminal(workspace.status);
    return sessionOver(session->state().kind, session->painted(), workspace);
}

}  // namespace varnu::WorkspaceLiveState
