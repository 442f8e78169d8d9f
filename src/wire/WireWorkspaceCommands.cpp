/*
 * Maps the bodies and answers of the workspace commands to JSON and sends the commands through an
 * APIClient. A constexpr table pairs struct members with their wire keys, and the struct's static
 * `json` is built on that table. A call builds its URL with Endpoints, creates the request task,
 * awaits it, and then decodes the answer or drops it when success alone matters. Failures leave as
 * exceptions from the await or the decode, not as return values. `api` is held by reference across
 * the await, so it must outlive the returned task; ids and request bodies are taken by value and
 * live in the coroutine frame.
 */
#include "wire/WireWorkspaceCommands.h"

#include "wire/JsonFields.h"

#include <QHashFunctions>

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

// `id` has no entry because it is computed from agentHostId and path. Those two keys therefore
// decide equality and hashing after a decode.
constexpr JsonField<RecentProject> kRecentProjectFields[] = {
    jsonMember<&RecentProject::agentHostId>("agentHostId"),
    jsonMember<&RecentProject::agentHostHostname>("agentHostHostname"),
    jsonMember<&RecentProject::path>("path"),
    jsonMember<&RecentProject::label>("label"),
    jsonMember<&RecentProject::isGit>("isGit"),
    jsonMember<&RecentProject::lastActivity>("lastActivity"),
    jsonMember<&RecentProject::hasLiveWorkspace>("hasLiveWorkspace"),
    jsonMember<&RecentProject::repositoryId>("repositoryId"),
};

const JsonFields<RecentProject> RecentProject::json{kRecentProjectFields};

// Hashes the same text that operator== compares, so equal projects get equal hashes, as Qt's hash
// containers require. Host "h1" with path "/src/api" hashes as "h1::/src/api", whatever its label
// or activity. Change this together with operator==.
size_t qHash(const RecentProject& project, size_t seed) {
    return ::qHash(project.id(), seed);
}

constexpr JsonField<RecentProjectsResponse> kRecentProjectsResponseFields[] = {
    jsonMember<&RecentProjectsResponse::projects>("projects"),
};

const JsonFields<RecentProjectsResponse> RecentProjectsResponse::json{
    kRecentProjectsResponseFields};

// repositoryId and cliAgent are plain strings and are written even when empty. The other members
// are optionals, so a caller can leave a choice open instead of sending false or "".
constexpr JsonField<SpawnWorkspaceRequest> kSpawnWorkspaceRequestFields[] = {
    jsonMember<&SpawnWorkspaceRequest::repositoryId>("repositoryId"),
    jsonMember<&SpawnWorkspaceRequest::branch>("branch"),
    jsonMember<&SpawnWorkspaceRequest::cliAgent>("cliAgent"),
    jsonMember<&SpawnWorkspaceRequest::name>("name"),
    jsonMember<&SpawnWorkspaceRequest::hooksEnabled>("hooksEnabled"),
    jsonMember<&SpawnWorkspaceRequest::mode>("mode"),
    jsonMember<&SpawnWorkspaceRequest::e2e>("e2e"),
    jsonMember<&SpawnWorkspaceRequest::cliArgs>("cliArgs"),
    jsonMember<&SpawnWorkspaceRequest::cursorApiKey>("cursorApiKey"),
    jsonMember<&SpawnWorkspaceRequest::terminalTheme>("terminalTheme"),
};

const JsonFields<SpawnWorkspaceRequest> SpawnWorkspaceRequest::json{kSpawnWorkspaceRequestFields};

constexpr JsonField<RespawnRequest> kRespawnRequestFields[] = {
    jsonMember<&RespawnRequest::terminalTheme>("terminalTheme"),
};

const JsonFields<RespawnRequest> RespawnRequest::json{kRespawnRequestFields};

constexpr JsonField<PatchWorkspaceRequest> kPatchWorkspaceRequestFields[] = {
    jsonMember<&PatchWorkspaceRequest::hooksEnabled>("hooksEnabled"),
    jsonMember<&PatchWorkspaceRequest::name>("name"),
};

const JsonFields<PatchWorkspaceRequest> PatchWorkspaceRequest::json{kPatchWorkspaceRequestFields};

// `ok` uses jsonMemberOr so that the struct's default of true stands in for an absent value. The
// other three are optionals, which keeps "not reported" apart from false or an empty name.
constexpr JsonField<PatchWorkspaceResponse> kPatchWorkspaceResponseFields[] = {
    jsonMemberOr<&PatchWorkspaceResponse::ok>("ok"),
    jsonMember<&PatchWorkspaceResponse::hooksEnabled>("hooksEnabled"),
    jsonMember<&PatchWorkspaceResponse::name>("name"),
    jsonMember<&PatchWorkspaceResponse::noChange>("noChange"),
};

const JsonFields<PatchWorkspaceResponse> PatchWorkspaceResponse::json{
    kPatchWorkspaceResponseFields};

constexpr JsonField<ShellSpawnResponse> kShellSpawnResponseFields[] = {
    jsonMember<&ShellSpawnResponse::ok>("ok"),
};

const JsonFields<ShellSpawnResponse> ShellSpawnResponse::json{kShellSpawnResponseFields};

QCoro::Task<std::vector<RecentProject>> recentProjects(APIClient& api) {
    QCoro::Task<RecentProjectsResponse> read =
        api.get<RecentProjectsResponse>(Endpoints::url("projects/recent"));
    RecentProjectsResponse answer = co_await std::move(read);
    // `projects` is a member of a local, so co_return would copy the vector without the explicit
    // move. That is also why `answer` is not const.
    co_return std::move(answer.projects);
}

// The request is awaited before anything is decoded, so a failed request throws without touching
// the envelope.
QCoro::Task<Workspace> spawnWorkspace(APIClient& api, SpawnWorkspaceRequest request) {
    QCoro::Task<QByteArray> send = api.post(Endpoints::url("workspaces"), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<WorkspaceEnvelope>(bytes).workspace;
}

// The id is passed as its own list element, leaving the joining of path segments to Endpoints: id
// "w1" gives "workspaces/w1/resume". The answer bytes are dropped undecoded, so their content
// cannot make a resume fail.
QCoro::Task<> resumeWorkspace(APIClient& api, QString workspaceId, RespawnRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"workspaces", workspaceId, "resume"}), request);
    co_await std::move(send);
}

// Takes the same body as resumeWorkspace but decodes the answer, because the caller has to switch
// to the returned workspace's id.
QCoro::Task<Workspace> restartWorkspace(APIClient& api, QString workspaceId,
                                        RespawnRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"workspaces", workspaceId, "restart"}), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<WorkspaceEnvelope>(bytes).workspace;
}

QCoro::Task<> terminateWorkspace(APIClient& api, QString workspaceId) {
    // Passes an explicit empty JSON object as the body, whereas spawnShell calls post with no body
    // argument.
    QCoro::Task<QByteArray> send = api.post(
        Endpoints::url(QStringList{"workspaces", workspaceId, "terminate"}), QJsonObject());
    co_await std::move(send);
}

QCoro::Task<> deleteWorkspace(APIClient& api, QString workspaceId, DeleteWorkspaceOptions options) {
    // The two flags are independent, and a false one is left out rather than sent as "false". With
    // `force` alone the query is "force=true"; with neither flag it stays empty.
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
    // Filled by position: hooksEnabled first, then name. The empty hooksEnabled keeps that setting
    // out of a rename, while the name is set even when it is an empty string.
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
    // decodeStrict, unlike the decode used by the other calls here, lets DecodeError reach the
    // caller, who can then tell an unreadable answer from a failed request.
    co_return Wire::decodeStrict<ShellSpawnResponse>(bytes);
}

}  // namespace varnu
