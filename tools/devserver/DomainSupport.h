#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "devserver/DevServer.h"

namespace varnu::dev {

// Helpers shared by the account, host, file, share, workspace and notification routes.

// The signed-in caller's user id, or the error answer to send (401) when the bearer token
// is missing or unknown.
struct Caller {
    QString userId;
    QString email;
    QString accountId;  // the caller's current organisation
};
std::variant<Caller, Response> callerOf(DevServer& server, const Request& req);

// Whether a host of that id is enrolled in the demo organisation.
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

// ISO-8601 with milliseconds in UTC, as the control plane writes dates.
QString isoDate(const QDateTime& t);

// Per-host state of the host routes that the file routes read too.
struct HostAreaState {
    QHash<QString, QStringList> browseRoots;  // host id -> absolute host paths
    QStringList rootsOf(const QString& hostId) const;
};

// A JSON string field of a request body, or nullopt when absent or not a string.
std::optional<QString> stringField(const QJsonObject& body, const QString& key);

}  // namespace varnu::dev
