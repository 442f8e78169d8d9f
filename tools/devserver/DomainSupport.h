#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "wire/Wire.h"
#include "wire/WireRepositories.h"

namespace varnu::dev {

// Helpers shared by the account, host, file, share, workspace and notification routes,
// over the server's demo state.

// The signed-in caller, or the 401 answer when the bearer token is missing or unknown.
struct Caller {
    QString userId;
    QString email;
    QString accountId;  // the caller's current organisation ("" when none)
};
std::variant<Caller, Response> callerOf(DevServer& server, const Request& req);

// Whether a host of that id exists and belongs to the caller's current organisation.
bool hostVisible(DevServer& server, const Caller& caller, const QString& hostId);
// Kept for routes that only know a host id.
bool hostExists(DevServer& server, const QString& hostId);

// The folder (host path) and host of a workspace, when it exists.
struct WorkspaceFacts {
    QString id;
    QString name;
    QString hostId;
    QString path;
    QString status;
    QString cliAgent;
};
std::optional<WorkspaceFacts> workspaceFacts(DevServer& server, const QString& workspaceId);
// The workspace when the caller may see it.
Workspace* visibleWorkspace(DevServer& server, const Caller& caller, const QString& workspaceId);

// 404 host_not_found.
Response hostNotFound();

// The agent ends the workspace's session: its shell goes, its terminals close (each told
// "session_gone"), and the record keeps what the shell last showed.
void endAgentSession(DevServer& server, Workspace& workspace);

// A registered repository (the host routes keep them).
std::optional<Repository> repositoryById(DevServer& server, const QString& id);

// The prologue every signed-in route shares. Each wraps a route body and answers for it
// when the caller or the thing the path names does not check out:
//   signedInCaller  body(req, caller)          401 when the bearer token is missing or unknown
//   signedInUser    body(req, DemoUser&)       401, as above; the caller's own record
//   onVisibleHostId body(req, caller, hostId)  401, or 404 host_not_found for path {id}
//   onHost          body(req, caller, host&)   401, or 404 host_not_found for path {id}
//   onWorkspace     body(req, caller, w&)      401, or 404 workspace_not_found for path {id}
template <typename F>
Handler signedInCaller(DevServer& server, F body) {
    return [&server, body](const Request& req) -> Response {
        auto caller = callerOf(server, req);
        if (auto* denied = std::get_if<Response>(&caller))
            return *denied;
        return body(req, std::get<Caller>(caller));
    };
}

template <typename F>
Handler signedInUser(DevServer& server, F body) {
    return signedInCaller(server, [&server, body](const Request& req, const Caller& me) {
        DemoUser* user = demo(server).user(me.userId);
        if (!user)
            return unauthenticated();
        return body(req, *user);
    });
}

// Only visibility is checked: a host the organisation no longer lists but still owns
// passes here (its files stay reachable), while onHost needs the host's record.
template <typename F>
Handler onVisibleHostId(DevServer& server, F body) {
    return signedInCaller(server, [&server, body](const Request& req, const Caller& me) {
        const QString hostId = req.param("id");
        if (!hostVisible(server, me, hostId))
            return hostNotFound();
        return body(req, me, hostId);
    });
}

template <typename F>
Handler onHost(DevServer& server, F body) {
    return onVisibleHostId(
        server, [&server, body](const Request& req, const Caller& me, const QString& hostId) {
            AgentHost* host = demo(server).host(hostId);
            if (!host)
                return hostNotFound();
            return body(req, me, *host);
        });
}

template <typename F>
Handler onWorkspace(DevServer& server, F body) {
    return signedInCaller(server, [&server, body](const Request& req, const Caller& me) {
        Workspace* w = visibleWorkspace(server, me, req.param("id"));
        if (!w)
            return Response::error(404, "workspace_not_found", "no such workspace");
        return body(req, me, *w);
    });
}

// ISO-8601 with milliseconds in UTC, as the control plane writes dates.
QString isoDate(const QDateTime& t);

// Per-host state of the host routes that the file routes read too.
struct HostAreaState {
    QHash<QString, QStringList> browseRoots;  // host id -> absolute host paths
    QStringList rootsOf(const QString& hostId) const;
};

// The request body as a record, or the 400 answer when it does not fit.
template <typename T>
std::variant<T, Response> bodyOf(const Request& req) {
    try {
        return Wire::decodeStrict<T>(req.body);
    } catch (const DecodeError& e) {
        return Response::error(400, "invalid_body", e.description());
    }
}
template <typename T>
Response answer(const T& record, int status = 200) {
    return Response::json(record.toJson(), status);
}
// A new identifier with a prefix ("acc_3f9c...").
QString newId(const QString& prefix);

// A JSON string field of a request body, or nullopt when absent or not a string.
std::optional<QString> stringField(const QJsonObject& body, const QString& key);

}  // namespace varnu::dev
