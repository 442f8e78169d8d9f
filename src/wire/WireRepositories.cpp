#include "wire/WireRepositories.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

RepositoryHostRef RepositoryHostRef::fromJson(const JsonReader& r) {
    return {r.required<QString>("id"), r.required<QString>("hostname"),
            r.optional<QString>("status")};
}

QJsonObject RepositoryHostRef::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("hostname", hostname)
        .setIfPresent("status", status)
        .object();
}

RepositoryProjectRef RepositoryProjectRef::fromJson(const JsonReader& r) {
    return {r.required<QString>("id"), r.required<QString>("name"), r.optional<QString>("slug")};
}

QJsonObject RepositoryProjectRef::toJson() const {
    return JsonWriter().set("id", id).set("name", name).setIfPresent("slug", slug).object();
}

Repository Repository::fromJson(const JsonReader& r) {
    Repository p;
    p.id = r.required<QString>("id");
    p.name = r.required<QString>("name");
    p.defaultBranch = r.optional<QString>("defaultBranch");
    p.path = r.required<QString>("path");
    p.agentHost = r.required<RepositoryHostRef>("agentHost");
    p.project = r.required<RepositoryProjectRef>("project");
    p.createdAt = r.optional<QDateTime>("createdAt");
    return p;
}

QJsonObject Repository::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("name", name)
        .setIfPresent("defaultBranch", defaultBranch)
        .set("path", path)
        .set("agentHost", agentHost)
        .set("project", project)
        .setIfPresent("createdAt", createdAt)
        .object();
}

RepositoriesResponse RepositoriesResponse::fromJson(const JsonReader& r) {
    return {r.required<std::vector<Repository>>("repositories")};
}

RepositoryEnvelope RepositoryEnvelope::fromJson(const JsonReader& r) {
    return {r.required<Repository>("repository")};
}

QJsonObject RegisterRepositoryRequest::toJson() const {
    return JsonWriter()
        .set("name", name)
        .set("path", path)
        .set("mode", mode)
        .setIfPresent("remoteUrl", remoteUrl)
        .setIfPresent("gitPat", gitPat)
        .setIfPresent("projectId", projectId)
        .object();
}

RegisterRepositoryRequest RegisterRepositoryRequest::fromJson(const JsonReader& r) {
    RegisterRepositoryRequest q;
    q.name = r.required<QString>("name");
    q.path = r.required<QString>("path");
    q.mode = r.required<QString>("mode");
    q.remoteUrl = r.optional<QString>("remoteUrl");
    q.gitPat = r.optional<QString>("gitPat");
    q.projectId = r.optional<QString>("projectId");
    return q;
}

QCoro::Task<RepositoriesResponse> repositories(APIClient& api) {
    QCoro::Task<RepositoriesResponse> read =
        api.get<RepositoriesResponse>(Endpoints::url("repositories"));
    co_return co_await std::move(read);
}

QCoro::Task<Repository> registerRepository(APIClient& api, QString hostId,
                                           RegisterRepositoryRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "hosts", hostId, "repositories"}), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<RepositoryEnvelope>(bytes).repository;
}

}  // namespace varnu
