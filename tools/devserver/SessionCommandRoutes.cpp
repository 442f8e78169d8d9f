// The session commands that end or remove a workspace, and the attention acknowledgement:
// POST "workspaces/{id}/terminate" and ".../ack-attention" (empty JSON object), DELETE
// "workspaces/{id}" with "force" (a kill) and "keepFiles". Resume and restart live with the
// other respawning routes.
#include <QJsonObject>
#include <algorithm>

#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/Routes.h"

namespace varnu::dev {

namespace {

// Despite the name, an object with fields passes too: the body only has to parse as JSON and be an
// object.
bool emptyObjectBody(const Request& req) {
    const std::optional<QJsonValue> body = req.json();
    return body && body->isObject();
}

// "true" or "false" when present; anything else is refused rather than guessed at.
std::optional<bool> flag(const Request& req, const QString& name, bool& valid) {
    // A missing parameter counts as false, so a bare DELETE is not forced.
    if (!req.query.hasQueryItem(name))
        return false;
    const QString value = req.query.queryItemValue(name);
    if (value == QLatin1StringView("true"))
        return true;
    if (value == QLatin1StringView("false"))
        return false;
    // The function only ever clears valid and never sets it, so one variable can gather the
    // verdict over several flags.
    valid = false;
    return std::nullopt;
}

Response ok() {
    return Response::json(QJsonObject{{"ok", true}});
}

}  // namespace

// Leaves the status alone, which is the caller's business. When endShell returns nothing, the
// workspace keeps its earlier last output and time.
void endAgentSession(DevServer& server, Workspace& w) {
    if (std::optional<QString> last = server.area<AttachArea>().endShell(w.id)) {
        w.lastOutput = *last;
        w.lastOutputAt = DemoState::now();
    }
}

void registerSessionCommandRoutes(DevServer& server) {
    server.route("POST", "workspaces/{id}/terminate",
                 onWorkspace(server, [&server](const Request& req, const Caller&, Workspace& w) {
                     if (!emptyObjectBody(req))
                         return Response::error(400, "invalid_body", "expected a JSON object");
                     // Checked before the host, so an ended session on an offline host answers 409
                     // and not 503.
                     if (isTerminal(w.status))
                         return Response::error(409, "already_ended", "the session has ended");
                     // A workspace whose host is not found skips this check and can still be
                     // terminated.
                     const AgentHost* host = demo(server).host(w.agentHostId);
                     if (host && host->status != QLatin1StringView("online"))
                         return Response::error(503, "agent_not_connected",
                                                "the host's agent is not connected");
                     // The fields change only after the checks have passed, so a refused request
                     // leaves the workspace as it was.
                     w.status = WorkspaceStatus::discarded;
                     w.lastActivity = DemoState::now();
                     w.needsAttention = false;
                     endAgentSession(server, w);
                     return ok();
                 }));
    server.route("DELETE", "workspaces/{id}",
                 onWorkspace(server, [&server](const Request& req, const Caller&, Workspace& w) {
                     bool valid = true;
                     const std::optional<bool> force = flag(req, "force", valid);
                     const std::optional<bool> keepFiles = flag(req, "keepFiles", valid);
                     // Both flags are read before this test, and it also guards the dereference of
                     // force below.
                     if (!valid || !force || !keepFiles)
                         return Response::error(400, "invalid_query",
                                                "force and keepFiles are true or false");
                     // A running session therefore needs force=true, while an ended one can go
                     // without it. Unlike terminate, this route does not ask whether the host is
                     // online.
                     if (!*force && !isTerminal(w.status))
                         return Response::error(409, "not_terminal", "the session is still live");
                     // The sandbox folders are shared by several workspaces, so nothing on
                     // disk is removed here, whatever keepFiles says.
                     endAgentSession(server, w);
                     // Copied because remove_if moves elements while it compares, and w refers to
                     // one of them. After the erase w must not be used again.
                     const QString id = w.id;
                     auto& all = demo(server).workspaces;
                     all.erase(std::remove_if(all.begin(), all.end(),
                                              [&id](const Workspace& x) { return x.id == id; }),
                               all.end());
                     return ok();
                 }));
    server.route("POST", "workspaces/{id}/ack-attention",
                 onWorkspace(server, [](const Request& req, const Caller&, Workspace& w) {
                     if (!emptyObjectBody(req))
                         return Response::error(400, "invalid_body", "expected a JSON object");
                     // Acknowledging twice is harmless, and an ended session can be acknowledged
                     // as well, since the status is not looked at.
                     w.needsAttention = false;
                     return ok();
                 }));
}

}  // namespace varnu::dev
