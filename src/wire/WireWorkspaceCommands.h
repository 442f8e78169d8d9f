#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class APIClient;

// Starting, resuming, restarting, stopping, deleting and renaming workspaces, recently used
// project folders and the plain shell: GET "projects/recent", POST "workspaces", POST
// "workspaces/<id>/resume", ".../restart", ".../terminate" and ".../ack-attention", DELETE
// and PATCH "workspaces/<id>", POST "workspaces/<id>/shell".

// A recently used folder on one host. Identity, equality and hashing go by `id` alone
// ("<agentHostId>::<path>"), so a set keeps one per host and folder.
struct RecentProject {
    QString agentHostId;
    QString agentHostHostname;
    QString path;
    QString label;
    bool isGit = false;
    std::optional<QDateTime> lastActivity;
    bool hasLiveWorkspace = false;
    std::optional<QString> repositoryId;

    QString id() const { return agentHostId + QStringLiteral("::") + path; }
    bool operator==(const RecentProject& other) const { return id() == other.id(); }

    static const JsonFields<RecentProject> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};
size_t qHash(const RecentProject& project, size_t seed = 0);

struct RecentProjectsResponse {
    std::vector<RecentProject> projects;
    static const JsonFields<RecentProjectsResponse> json;
};

struct SpawnWorkspaceRequest {
    QString repositoryId;
    std::optional<QString> branch;
    QString cliAgent;  // a CLIAgent raw value
    std::optional<QString> name;
    std::optional<bool> hooksEnabled;
    std::optional<QString> mode;  // "direct" or "worktree"
    std::optional<bool> e2e;
    std::optional<std::vector<QString>> cliArgs;
    std::optional<QString> cursorApiKey;
    std::optional<QString> terminalTheme;  // "dark" or "light"

    bool operator==(const SpawnWorkspaceRequest&) const = default;
    static const JsonFields<SpawnWorkspaceRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// Body of resume and restart; without a theme it is the empty object.
struct RespawnRequest {
    std::optional<QString> terminalTheme;

    bool operator==(const RespawnRequest&) const = default;
    static const JsonFields<RespawnRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// The query of DELETE "workspaces/<id>": `force` ends a live session first (a kill);
// `keepFiles` takes the workspace off the list and leaves its folder on the host as it is.
struct DeleteWorkspaceOptions {
    bool force = false;
    bool keepFiles = false;
    bool operator==(const DeleteWorkspaceOptions&) const = default;
};

struct PatchWorkspaceRequest {
    std::optional<bool> hooksEnabled;
    std::optional<QString> name;

    bool operator==(const PatchWorkspaceRequest&) const = default;
    static const JsonFields<PatchWorkspaceRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

struct PatchWorkspaceResponse {
    bool ok = true;  // missing or null means true
    std::optional<bool> hooksEnabled;
    std::optional<QString> name;
    std::optional<bool> noChange;

    bool operator==(const PatchWorkspaceResponse&) const = default;
    static const JsonFields<PatchWorkspaceResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct ShellSpawnResponse {
    bool ok = false;

    bool operator==(const ShellSpawnResponse&) const = default;
    static const JsonFields<ShellSpawnResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// The calls. Failures are APIError; an answer that does not decode is 200 "decode_failed",
// except where noted.
QCoro::Task<std::vector<RecentProject>> recentProjects(APIClient& api);
// The new workspace.
QCoro::Task<Workspace> spawnWorkspace(APIClient& api, SpawnWorkspaceRequest request);
// Any successful answer counts.
QCoro::Task<> resumeWorkspace(APIClient& api, QString workspaceId, RespawnRequest request);
// The restarted workspace, under a new id.
QCoro::Task<Workspace> restartWorkspace(APIClient& api, QString workspaceId,
                                        RespawnRequest request);
// Asks the agent to end the session gracefully; any successful answer counts.
QCoro::Task<> terminateWorkspace(APIClient& api, QString workspaceId);
// Sends "force=true" and "keepFiles=true" only when set, and no body; any successful answer
// counts.
QCoro::Task<> deleteWorkspace(APIClient& api, QString workspaceId, DeleteWorkspaceOptions options);
// Tells the control plane the person has seen the workspace's latest activity.
QCoro::Task<> acknowledgeAttention(APIClient& api, QString workspaceId);
// Sends only the name, as given.
QCoro::Task<PatchWorkspaceResponse> renameWorkspace(APIClient& api, QString workspaceId,
                                                    QString name);
// The answer as read; one that does not decode throws DecodeError, which the plain shell
// treats as "go on and connect".
QCoro::Task<ShellSpawnResponse> spawnShell(APIClient& api, QString workspaceId);

}  // namespace varnu
