#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "wire/WireWorkspaces.h"

namespace varnu::dev {

class DevServer;

// The simulated agents' turns: a workspace that stops for input, finishes or fails is
// flagged as needing the person (and its last activity moves on); a cleared one runs again.
// Answers false for an unknown workspace.
bool setWorkspaceAttention(DevServer& server, const QString& workspaceId, WorkspaceStatus status,
                           bool needsAttention);

// Moves the demo workspaces through those turns on a timer, one step every `every`, so a
// person running the app sees notifications arrive (the development control plane's
// --attention-every option).
void startAttentionCycle(DevServer& server, std::chrono::seconds every);

}  // namespace varnu::dev
