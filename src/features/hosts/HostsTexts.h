#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "features/hosts/HostsNotice.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireHostLifecycle.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

// The questions and outcome sentences of the hosts actions that depend on counts, kept
// apart from the store so their wording is tested as tables.
namespace HostsTexts {

// Asked when an update is refused because workspaces still run: `count` is the control
// plane's count (or the live workspaces known), `live` the live workspaces in order.
HostsConfirmation updateAnyway(const AgentHost& host, qint64 count, const QList<Workspace>& live);
// Asked before a host is removed; `recorded` are the workspaces on it.
HostsConfirmation removeHost(const AgentHost& host, const QList<Workspace>& recorded);
HostsConfirmation revokeHost(const AgentHost& host);
HostsConfirmation leaveHost(const AgentHost& host);
// What leaving a host reports: the counts when the answer had them, else the plain fact.
HostsNotice leftHost(const AgentHost& host, const std::optional<LeaveHostResponse>& answer);

}  // namespace HostsTexts

}  // namespace varnu
