#include "wire/WireWorkspaceCommands.h"

#include <QHashFunctions>

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

RecentProject RecentProject::fromJson(const JsonReader& r) {
    RecentProject p;
    p.agentHostId = r.required<QString>("agentHostId");
    p.agentHostHostname = r.required<QString>("agentHostHostname");
    p.path = r.required<QString>("path");
    p.label = r.required<QString>("label");
    p.isGit = r.required<bool>("isGit");
    p.lastActivity = r.optional<QDateTime>("lastActivity");
    p.hasLiveWorkspace = r.required<bool>("hasLiveWorkspace");
    p.repositoryId = r.optional<QString>("repositoryId");
    return p;
}

QJsonObject RecentProject::toJson() const {
    return JsonWriter()
        .set("agentHostId", agentHostId)
        .set("agentHostHostname", agentHostHostname)
        .set("path", path)
        .set("label", label)
        .set("isGit", isGit)
        .setIfPresent("lastActivity", lastActivity)
        .set("hasLiveWorkspace", hasLiveWorkspace)
        .setIfPresent("repositoryId", repositoryId)
        .object();
}

size_t qHash(const RecentProject& project, size_t seed) {
    return ::qHash(project.id(), seed);
}

RecentProjectsResponse RecentProjectsResponse::fromJson(const JsonReader& r) {
    return {r.required<std::vector<RecentProject>>("projects")};
}

QJsonObject SpawnWorkspaceRequest::toJson() const {
    return JsonWriter()
        .set("repositoryId", repositoryId)
        .setIfPresent("branch", branch)
        .set("cliAgent", cliAgent)
        .setIfPresent("name", name)
        .setIfPresent("hooksEnabled", hooksEnabled)
        .setIfPresent("mode", mode)
        .setIfPresent("e2e", e2e)
        .setIfPresent("cliArgs", cliArgs)
        .setIfPresent("cursorApiKey", cursorApiKey)
        .setIfPresent("terminalTheme", terminalTheme)
        .object();
}

SpawnWorkspaceRequest SpawnWorkspaceRequest::fromJson(const JsonReader& r) {
    SpawnWorkspaceRequest s;
    s.repositoryId = r.required<QString>("repositoryId");
    s.branch = r.optional<QString>("branch");
    s.cliAgent = r.required<QString>("cliAgent");
    s.name = r.optional<QString>("name");
    s.hooksEnabled = r.optional<bool>("hooksEnabled");
    s.mode = r.optional<QString>("mode");
    s.e2e = r.optional<bool>("e2e");
    s.cliArgs = r.optional<std::vector<QString>>("cliArgs");
    s.cursorApiKey = r.optional<QString>("cursorApiKey");
    s.terminalTheme = r.optional<QString>("terminalTheme");
    return s;
}

QJsonObject RespawnRequest::toJson() const {
    return JsonWriter().setIfPresent("terminalTheme", terminalTheme).object();
}

RespawnRequest RespawnRequest::fromJson(const JsonReader& r) {
    return {r.optional<QString>("terminalTheme")};
}

QJsonObject PatchWorkspaceRequest::toJson() const {
    return JsonWriter()
        .setIfPresent("hooksEnabled", hooksEnabled)
        .setIfPresent("name", name)
        .object();
}

PatchWorkspaceRequest PatchWorkspaceRequest::fromJson(const JsonReader& r) {
    return {r.optional<bool>("hooksEnabled"), r.optional<QString>("name")};
}

PatchWorkspaceResponse PatchWorkspaceResponse::fromJson(const JsonReader& r) {
    PatchWorkspaceResponse p;
    p.ok = r.value<bool>("ok", true);
    p.hooksEnabled = r.optional<bool>("hooksEnabled");
    p.name = r.optional<QString>("name");
    p.noChange = r.optional<bool>("noChange");
    return p;
}

QJsonObject PatchWorkspaceResponse::toJson() const {
    return JsonWriter()
        .set("ok", ok)
        .setIfPresent("hooksEnabled", hooksEnabled)
        .setIfPresent("name", name)
        .setIfPresent("noChange", noChange)
        .object();
}

ShellSpawnResponse ShellSpawnResponse::fromJson(const JsonReader& r) {
    return {r.required<bool>("ok")};
}

QJsonObject ShellSpawnResponse::toJson() const {
    return JsonWriter().set("ok", ok).object();
}

QCoro::Task<std::vector<RecentProject>> recentProjects(APIClient& api) {
    QCoro::Task<RecentProjectsResponse> read =
        api.get<RecentProjectsResponse>(Endpoints::url("projects/recent"));
    RecentProjectsResponse answer = co_await std::move(read);
    co_return std::move(answer.projects);
}

QCoro::Task<Workspace> spawnWorkspace(APIClient& api, SpawnWorkspaceRequest request) {
    QCoro::Task<QByteArray> send = api.post(Endpoints::url("workspaces"), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<WorkspaceEnvelope>(bytes).workspace;
}

QCoro::Task<> resumeWorkspace(APIClient& api, QString workspaceId, RespawnRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"workspaces", workspaceId, "resume"}), request);
    co_await std::move(send);
}

QCoro::Task<Workspace> restartWorkspace(APIClient& api, QString workspaceId,
                                        RespawnRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"workspaces", workspaceId, "restart"}), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<WorkspaceEnvelope>(bytes).workspace;
}

QCoro::Task<> terminateWorkspace(APIClient& api, QString workspaceId) {
    QCoro::Task<QByteArray> send = api.post(
        Endpoints::url(QStringList{"workspaces", workspaceId, "terminate"}), QJsonObject());
    co_await std::move(send);
}

QCoro::Task<> deleteWorkspace(APIClient& api, QString workspaceId, DeleteWorkspaceOptions options) {
    Endpoints::Query query;
    if (options.force)
        query.insert(QStringLiteral("force"), QStringLiteral("true"));
    if (options.keepFiles)
        query.insert(QStringLiteral("keepFiles"), QStringLiteral("true"));
    QCoro::Task<QByteArray> send =
        api.del(Endpoints::url(QStringList{"workspaces", workspaceId}, query));
    co_await std::move(send);
}

QCoro::Task<> acknowledgeAttention(APIClient& api, QString workspaceId) {
    QCoro::Task<QByteArray> send = api.post(
        Endpoints::url(QStringList{"workspaces", workspaceId, "ack-attention"}), QJsonObject());
    co_await std::move(send);
}

QCoro::Task<PatchWorkspaceResponse> renameWorkspace(APIClient& api, QString workspaceId,
                                                    QString name) {
    PatchWorkspaceRequest body{std::nullopt, name};
    QCoro::Task<QByteArray> send =
        api.patch(Endpoints::url(QStringList{"workspaces", workspaceId}), body);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<PatchWorkspaceResponse>(bytes);
}

QCoro::Task<ShellSpawnResponse> spawnShell(APIClient& api, QString workspaceId) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"workspaces", workspaceId, "shell"}));
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<ShellSpawnResponse>(bytes);
}

}  // namespace varnu
