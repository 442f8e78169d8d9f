#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// Registered repositories (folders of a host where workspaces start): GET "repositories",
// POST "agent/hosts/<id>/repositories".

struct RepositoryHostRef {
    QString id;
    QString hostname;
    std::optional<QString> status;

    bool operator==(const RepositoryHostRef&) const = default;
    static const JsonFields<RepositoryHostRef> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct RepositoryProjectRef {
    QString id;
    QString name;
    std::optional<QString> slug;

    bool operator==(const RepositoryProjectRef&) const = default;
    static const JsonFields<RepositoryProjectRef> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct Repository {
    QString id;
    QString name;
    std::optional<QString> defaultBranch;
    QString path;  // absolute, on its host
    RepositoryHostRef agentHost;
    RepositoryProjectRef project;
    std::optional<QDateTime> createdAt;

    bool operator==(const Repository&) const = default;
    static const JsonFields<Repository> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct RepositoriesResponse {
    std::vector<Repository> repositories;

    bool operator==(const RepositoriesResponse&) const = default;
    static const JsonFields<RepositoriesResponse> json;
};

struct RepositoryEnvelope {
    Repository repository;

    bool operator==(const RepositoryEnvelope&) const = default;
    static const JsonFields<RepositoryEnvelope> json;
};

// Body of the registration. `mode` is "clone" (the host clones `remoteUrl` into the
// folder) or "use" (the folder is used as it is).
struct RegisterRepositoryRequest {
    QString name;
    QString path;
    QString mode;
    std::optional<QString> remoteUrl;
    std::optional<QString> gitPat;
    std::optional<QString> projectId;

    bool operator==(const RegisterRepositoryRequest&) const = default;
    static const JsonFields<RegisterRepositoryRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// The calls. Failures are APIError; an answer that does not decode is 200 "decode_failed".
QCoro::Task<RepositoriesResponse> repositories(APIClient& api);
// The registered repository.
QCoro::Task<Repository> registerRepository(APIClient& api, QString hostId,
                                           RegisterRepositoryRequest request);

}  // namespace varnu
