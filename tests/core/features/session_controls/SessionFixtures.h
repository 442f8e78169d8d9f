#pragma once

#include <QDateTime>

#include "features/session_controls/SessionCommand.h"

namespace varnu::test {

inline const QDateTime kSessionNow = QDateTime::fromString("2026-12-13T12:00:00Z", Qt::ISODate);

// A workspace "api" on the host "devbox.lan" (recorded name), and that host online with an
// active mapping; the host's nickname differs so a sentence using it would show.
inline SessionContext sessionContext(WorkspaceStatus status = WorkspaceStatus::running,
                                     const QString& mode = "direct") {
    Workspace w;
    w.id = "w1";
    w.name = "api";
    w.status = status;
    w.mode = mode;
    w.path = "/home/dev/api";
    w.agentHostId = "h1";
    w.agentHostHostname = "devbox.lan";
    w.lastActivity = kSessionNow.addSecs(-3600);
    AgentHost h;
    h.id = "h1";
    h.hostname = "devbox.lan";
    h.nickname = "Studio";
    h.status = "online";
    h.youAre = YouAre{"dev", 1000, "active"};
    return SessionContext{w, h};
}

}  // namespace varnu::test
