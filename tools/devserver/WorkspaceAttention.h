#pragma once

#include <QSet>
#include <QString>
#include <chrono>
#include <optional>

#include "wire/WireWorkspaces.h"

class QTimer;

namespace varnu::dev {

class DevServer;

// The simulated agents' turns: a workspace that stops for input, finishes or fails is
// flagged as needing the person (and its last activity moves on); a cleared one runs again.
// Answers false for an unknown workspace.
bool setWorkspaceAttention(DevServer& server, const QString& workspaceId, WorkspaceStatus status,
                           bool needsAttention);

// Moves the demo workspaces through those turns on a timer, one step every `every`, so a
// person running the app sees notifications arrive (the development control plane's
// --attention-every option). Workspaces someone asked to be notified about take the turns
// while there are any: only they are announced.
// Answers the timer, which the server owns.
QTimer* startAttentionCycle(DevServer& server, std::chrono::milliseconds every);

// The workspaces with a notification subscription, of anyone.
QSet<QString> subscribedWorkspaces(DevServer& server);

}  // namespace varnu::dev
