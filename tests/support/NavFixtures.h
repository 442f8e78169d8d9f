/*
 * Builds workspaces and agent hosts with predictable fields, and dates around one constant time,
 * so tests can compare names, paths and ages exactly.
 */
#pragma once

#include <QDateTime>
#include <QList>

#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

namespace varnu::test {

inline const QDateTime kNow = QDateTime::fromString("2026-12-13T12:00:00Z", Qt::ISODate);

inline Workspace workspace(const QString& id, WorkspaceStatus status = WorkspaceStatus::running,
                           const QString& hostId = "h1") {
    Workspace w;
    w.id = id;
    w.name = id;
    w.status = status;
    w.cliAgent = "claude-code";
    w.path = "/home/dev/" + id;
    w.isGit = true;
    w.agentHostId = hostId;
    w.agentHostHostname = hostId + ".local";
    return w;
}

inline AgentHost host(const QString& id, const QString& status = "online") {
    AgentHost h;
    h.id = id;
    h.hostname = id + ".local";
    h.status = status;
    return h;
}

// Counts back from kNow, not the real clock: ago(90) is 11:58:30 UTC that day, and a negative
// argument gives a later time.
inline QDateTime ago(qint64 seconds) {
    return kNow.addSecs(-seconds);
}

}  // namespace varnu::test
