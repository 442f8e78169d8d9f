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

// The people mapped to UNIX users on a host, and invitations to work on a host.
// H = "agent/hosts/<id>": GET H/users, GET H/users/candidates, POST H/users,
// PATCH H/users/<row.userId>, DELETE H/users/<row.id>; GET, POST H/invitations,
// DELETE H/invitations/<id>; GET "agent/invitations/mine",
// POST "agent/invitations/<token>/accept".

// One person mapped to a UNIX user on one host. `status` is a status word, read with
// `AgentUserStatus` (an exact match; other words build none).
struct AgentUserRow {
    QString id;      // the row: a removal addresses it
    QString userId;  // the person: a status change addresses it
    QString email;
    std::optional<QString> displayName;
    QString unixUsername;
    qint64 unixUid = 0;
    QString status;
    std::optional<QDateTime> createdAt;

    bool operator==(const AgentUserRow&) const = default;
    static const JsonFields<AgentUserRow> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct AgentUsersResponse {
    std::vector<AgentUserRow> users;
    static const JsonFields<AgentUsersResponse> json;
};

// An organisation member with no row on the host yet.
struct AgentUserCandidate {
    QString userId;
    QString email;
    std::optional<QString> displayName;

    static const JsonFields<AgentUserCandidate> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct AgentUserCandidatesResponse {
    std::vector<AgentUserCandidate> candidates;
    static const JsonFields<AgentUserCandidatesResponse> json;
};

struct AddAgentUserRequest {
    QString userId;
    QString unixUsername;

    static const JsonFields<AddAgentUserRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

struct AddAgentUserResponse {
    QString id;
    qint64 unixUid = 0;
    std::optional<QString> warning;

    static const JsonFields<AddAgentUserResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// The new status: "active" (approve, restore) or "disabled" (suspend).
struct SetAgentUserStatusRequest {
    QString status;

    static const JsonFields<SetAgentUserStatusRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// An open invitation to work on one host as a UNIX user.
struct AgentInvitation {
    QString id;
    QString email;
    QString unixUsername;
    qint64 unixUid = 0;
    bool expired = false;
    QString expiresAt;  // text as the control plane writes it; never parsed
    QString invitedBy;

    static const JsonFields<AgentInvitation> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct AgentInvitationsResponse {
    std::vector<AgentInvitation> invitations;
    static const JsonFields<AgentInvitationsResponse> json;
};

struct SendAgentInvitationRequest {
    QString email;
    QString unixUsername;

    static const JsonFields<SendAgentInvitationRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

struct SendAgentInvitationResponse {
    QString id;
    QString email;
    QString unixUsername;
    bool emailSent = false;
    QString acceptUrl;

    static const JsonFields<SendAgentInvitationResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// An invitation addressed to the signed-in user. `hostName` (shown) and `hostname` (the
// machine name) are two keys that differ in one letter; both are required.
struct IncomingInvitation {
    QString token;
    QString hostName;
    QString hostname;
    QString unixUsername;
    QString invitedBy;
    QString expiresAt;  // text

    const QString& id() const { return token; }
    static const JsonFields<IncomingInvitation> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct IncomingInvitationsResponse {
    std::vector<IncomingInvitation> invitations;
    static const JsonFields<IncomingInvitationsResponse> json;
};

// The calls. Lists that do not decode are APIError 200 "decode_failed"; the answers of
// adding a mapping and sending an invitation that do not decode throw DecodeError (the
// mapping or invitation may exist by then). A status change addresses the row by its
// `userId`, a removal by its `id`.
QCoro::Task<AgentUsersResponse> agentUsers(APIClient& api, QString hostId);
QCoro::Task<AgentUserCandidatesResponse> agentUserCandidates(APIClient& api, QString hostId);
QCoro::Task<AddAgentUserResponse> addAgentUser(APIClient& api, QString hostId,
                                               AddAgentUserRequest request);
QCoro::Task<> setAgentUserStatus(APIClient& api, QString hostId, QString userId, QString status);
QCoro::Task<> removeAgentUser(APIClient& api, QString hostId, QString rowId);
QCoro::Task<AgentInvitationsResponse> agentInvitations(APIClient& api, QString hostId);
QCoro::Task<SendAgentInvitationResponse> sendAgentInvitation(APIClient& api, QString hostId,
                                                             SendAgentInvitationRequest request);
QCoro::Task<> withdrawAgentInvitation(APIClient& api, QString hostId, QString invitationId);
QCoro::Task<IncomingInvitationsResponse> myAgentInvitations(APIClient& api);
QCoro::Task<> acceptAgentInvitation(APIClient& api, QString token);

}  // namespace varnu
