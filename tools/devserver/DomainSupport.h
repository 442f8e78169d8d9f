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

// A registered repository (the host routes keep them).
std::optional<Repository> repositoryById(DevServer& server, const QString& id);

// Runs `body(req, caller)` for a signed-in caller, else answers 401.
template <typename F>
Handler signedInCaller(DevServer& server, F body) {
    return [&server, body](const Request& req) -> Response {
        auto caller = callerOf(server, req);
        if (auto* denied = std::get_if<Response>(&caller))
            return *denied;
        return body(req, std::get<Caller>(caller));
    };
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
