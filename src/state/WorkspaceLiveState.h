#pragma once

#include "attach/WorkspaceSession.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class SessionStore;

// Where a workspace stands as the person sees it, one answer for every surface: the page
// that shows its terminal, the panels beside it, the lists. What the live session knows
// decides over the polled record.
namespace WorkspaceLiveState {

// The session is over when it says so, or when the workspace has ended and the session
// never painted anything (or is held back by its encrypted channel).
bool sessionOver(WorkspaceSession::State::Kind kind, bool painted, const Workspace& workspace);
// The same for the session the store holds for the workspace, which is the one its page
// shows; without one, the record's word.
bool sessionOver(const SessionStore& sessions, const Workspace& workspace);

}  // namespace WorkspaceLiveState

}  // namespace varnu
