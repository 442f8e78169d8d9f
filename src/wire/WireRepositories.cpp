/*
 * Maps repository records to JSON, lists the registered repositories and registers a new one on a
 * host. A list answer is returned whole, in its response struct, while a registration answer
 * arrives inside an envelope that is removed before the caller sees it. Both calls hold the
 * APIClient by reference, so it must outlive the task.
 */
#include "wire/WireRepositories.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<RepositoryHostRef> kRepositoryHostRefFields[] = {
    jsonMember<&RepositoryHostRef::id>("id"),
    jsonMember<&RepositoryHostRef::hostname>("hostname"),
    jsonMember<&RepositoryHostRef::status>("status"),
};

const JsonFields<RepositoryHostRef> RepositoryHostRef::json{kRepositoryHostRefFields};

constexpr JsonField<RepositoryProjectRef> kRepositoryProjectRefFields[] = {
    jsonMember<&RepositoryProjectRef::id>("id"),
    jsonMember<&RepositoryProjectRef::name>("name"),
    jsonMember<&RepositoryProjectRef::slug>("slug"),
};

const JsonFields<RepositoryProjectRef> RepositoryProjectRef::json{kRepositoryProjectRefFields};

// agentHost and project are nested objects decoded through their own tables, and neither is
// optional: a repository without a project does not decode. Only defaultBranch and createdAt may
// be missing at this level.
constexpr JsonField<Repository> kRepositoryFields[] = {
    jsonMember<&Repository::id>("id"),
    jsonMember<&Repository::name>("name"),
    jsonMember<&Repository::defaultBranch>("defaultBranch"),
    jsonMember<&Repository::path>("path"),
    jsonMember<&Repository::agentHost>("agentHost"),
    jsonMember<&Repository::project>("project"),
    jsonMember<&Repository::createdAt>("createdAt"),
};

const JsonFields<Repository> Repository::json{kRepositoryFields};

constexpr JsonField<RepositoriesResponse> kRepositoriesResponseFields[] = {
    jsonMember<&RepositoriesResponse::repositories>("repositories"),
};

const JsonFields<RepositoriesResponse> RepositoriesResponse::json{kRepositoriesResponseFields};

constexpr JsonField<RepositoryEnvelope> kRepositoryEnvelopeFields[] = {
    jsonMember<&RepositoryEnvelope::repository>("repository"),
};

const JsonFields<RepositoryEnvelope> RepositoryEnvelope::json{kRepositoryEnvelopeFields};

// Nothing here ties `mode` to the other members: a "clone" request without remoteUrl is encoded
// like any other, so the caller must fill in what the mode needs.
constexpr JsonField<RegisterRepositoryRequest> kRegisterRepositoryRequestFields[] = {
    jsonMember<&RegisterRepositoryRequest::name>("name"),
    jsonMember<&RegisterRepositoryRequest::path>("path"),
    jsonMember<&RegisterRepositoryRequest::mode>("mode"),
    jsonMember<&RegisterRepositoryRequest::remoteUrl>("remoteUrl"),
    jsonMember<&RegisterRepositoryRequest::gitPat>("gitPat"),
    jsonMember<&RegisterRepositoryRequest::projectId>("projectId"),
};

const JsonFields<RegisterRepositoryRequest> RegisterRepositoryRequest::json{
    kRegisterRepositoryRequestFields};

QCoro::Task<RepositoriesResponse> repositories(APIClient& api) {
    QCoro::Task<RepositoriesResponse> read =
        api.get<RepositoriesResponse>(Endpoints::url("repositories"));
    co_return co_await std::move(read);
}

QCoro::Task<Repository> registerRepository(APIClient& api, QString hostId,
                                           RegisterRepositoryRequest request) {
    // The host id is its own list element: "h1" gives the path agent/hosts/h1/repositories.
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "hosts", hostId, "repositories"}), request);
    const QByteArray bytes = co_await std::move(send);
    // The envelope is a temporary, so its repository is moved out rather than copied.
    co_return Wire::decode<RepositoryEnvelope>(bytes).repository;
}

}  // namespace varnu
