#include "wire/WireAgentUsers.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

AgentUserRow AgentUserRow::fromJson(const JsonReader& r) {
    AgentUserRow u;
    u.id = r.required<QString>("id");
    u.userId = r.required<QString>("userId");
    u.email = r.required<QString>("email");
    u.displayName = r.optional<QString>("displayName");
    u.unixUsername = r.required<QString>("unixUsername");
    u.unixUid = r.required<qint64>("unixUid");
    u.status = r.required<QString>("status");
    u.createdAt = r.optional<QDateTime>("createdAt");
    return u;
}

QJsonObject AgentUserRow::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("userId", userId)
        .set("email", email)
        .setIfPresent("displayName", displayName)
        .set("unixUsername", unixUsername)
        .set("unixUid", unixUid)
        .set("status", status)
        .setIfPresent("createdAt", createdAt)
        .object();
}

AgentUsersResponse AgentUsersResponse::fromJson(const JsonReader& r) {
    return {r.required<std::vector<AgentUserRow>>("users")};
}

AgentUserCandidate AgentUserCandidate::fromJson(const JsonReader& r) {
    return {r.required<QString>("userId"), r.required<QString>("email"),
            r.optional<QString>("displayName")};
}

QJsonObject AgentUserCandidate::toJson() const {
    return JsonWriter()
        .set("userId", userId)
        .set("email", email)
        .setIfPresent("displayName", displayName)
        .object();
}

AgentUserCandidatesResponse AgentUserCandidatesResponse::fromJson(const JsonReader& r) {
    return {r.required<std::vector<AgentUserCandidate>>("candidates")};
}

QJsonObject AddAgentUserRequest::toJson() const {
    return JsonWriter().set("userId", userId).set("unixUsername", unixUsername).object();
}

AddAgentUserRequest AddAgentUserRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("userId"), r.required<QString>("unixUsername")};
}

AddAgentUserResponse AddAgentUserResponse::fromJson(const JsonReader& r) {
    return {r.required<QString>("id"), r.required<qint64>("unixUid"),
            r.optional<QString>("warning")};
}

QJsonObject AddAgentUserResponse::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("unixUid", unixUid)
        .setIfPresent("warning", warning)
        .object();
}

QJsonObject SetAgentUserStatusRequest::toJson() const {
    return JsonWriter().set("status", status).object();
}

AgentInvitation AgentInvitation::fromJson(const JsonReader& r) {
    AgentInvitation i;
    i.id = r.required<QString>("id");
    i.email = r.required<QString>("email");
    i.unixUsername = r.required<QString>("unixUsername");
    i.unixUid = r.required<qint64>("unixUid");
    i.expired = r.required<bool>("expired");
    i.expiresAt = r.required<QString>("expiresAt");
    i.invitedBy = r.required<QString>("invitedBy");
    return i;
}

QJsonObject AgentInvitation::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("email", email)
        .set("unixUsername", unixUsername)
        .set("unixUid", unixUid)
        .set("expired", expired)
        .set("expiresAt", expiresAt)
        .set("invitedBy", invitedBy)
        .object();
}

AgentInvitationsResponse AgentInvitationsResponse::fromJson(const JsonReader& r) {
    return {r.required<std::vector<AgentInvitation>>("invitations")};
}

QJsonObject SendAgentInvitationRequest::toJson() const {
    return JsonWriter().set("email", email).set("unixUsername", unixUsername).object();
}

SendAgentInvitationRequest SendAgentInvitationRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("email"), r.required<QString>("unixUsername")};
}

SendAgentInvitationResponse SendAgentInvitationResponse::fromJson(const JsonReader& r) {
    SendAgentInvitationResponse s;
    s.id = r.required<QString>("id");
    s.email = r.required<QString>("email");
    s.unixUsername = r.required<QString>("unixUsername");
    s.emailSent = r.required<bool>("emailSent");
    s.acceptUrl = r.required<QString>("acceptUrl");
    return s;
}

QJsonObject SendAgentInvitationResponse::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("email", email)
        .set("unixUsername", unixUsername)
        .set("emailSent", emailSent)
        .set("acceptUrl", acceptUrl)
        .object();
}

IncomingInvitation IncomingInvitation::fromJson(const JsonReader& r) {
    IncomingInvitation i;
    i.token = r.required<QString>("token");
    i.hostName = r.required<QString>("hostName");
    i.hostname = r.required<QString>("hostname");
    i.unixUsername = r.required<QString>("unixUsername");
    i.invitedBy = r.required<QString>("invitedBy");
    i.expiresAt = r.required<QString>("expiresAt");
    return i;
}

QJsonObject IncomingInvitation::toJson() const {
    return JsonWriter()
        .set("token", token)
        .set("hostName", hostName)
        .set("hostname", hostname)
        .set("unixUsername", unixUsername)
        .set("invitedBy", invitedBy)
        .set("expiresAt", expiresAt)
        .object();
}

IncomingInvitationsResponse IncomingInvitationsResponse::fromJson(const JsonReader& r) {
    return {r.required<std::vector<IncomingInvitation>>("invitations")};
}

SetAgentUserStatusRequest SetAgentUserStatusRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("status")};
}
namespace {
QUrl usersUrl(const QString& hostId, const QString& tail = {}) {
    QStringList segments{"agent", "hosts", hostId, "users"};
    if (!tail.isNull())
        segments << tail;
    return Endpoints::url(segments);
}
QUrl invitationsUrl(const QString& hostId, const QString& tail = {}) {
    QStringList segments{"agent", "hosts", hostId, "invitations"};
    if (!tail.isNull())
        segments << tail;
    return Endpoints::url(segments);
}
}  // namespace

QCoro::Task<AgentUsersResponse> agentUsers(APIClient& api, QString hostId) {
    QCoro::Task<AgentUsersResponse> read = api.get<AgentUsersResponse>(usersUrl(hostId));
    co_return co_await std::move(read);
}

QCoro::Task<AgentUserCandidatesResponse> agentUserCandidates(APIClient& api, QString hostId) {
    QCoro::Task<AgentUserCandidatesResponse> read =
        api.get<AgentUserCandidatesResponse>(usersUrl(hostId, QStringLiteral("candidates")));
    co_return co_await std::move(read);
}

QCoro::Task<AddAgentUserResponse> addAgentUser(APIClient& api, QString hostId,
                                               AddAgentUserRequest request) {
    QCoro::Task<QByteArray> send = api.post(usersUrl(hostId), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<AddAgentUserResponse>(bytes);
}

QCoro::Task<> setAgentUserStatus(APIClient& api, QString hostId, QString userId, QString status) {
    SetAgentUserStatusRequest body{status};
    QCoro::Task<QByteArray> send = api.patch(usersUrl(hostId, userId), body);
    co_await std::move(send);
}

QCoro::Task<> removeAgentUser(APIClient& api, QString hostId, QString rowId) {
    QCoro::Task<QByteArray> send = api.del(usersUrl(hostId, rowId));
    co_await std::move(send);
}

QCoro::Task<AgentInvitationsResponse> agentInvitations(APIClient& api, QString hostId) {
    QCoro::Task<AgentInvitationsResponse> read =
        api.get<AgentInvitationsResponse>(invitationsUrl(hostId));
    co_return co_await std::move(read);
}

QCoro::Task<SendAgentInvitationResponse> sendAgentInvitation(APIClient& api, QString hostId,
                                                             SendAgentInvitationRequest request) {
    QCoro::Task<QByteArray> send = api.post(invitationsUrl(hostId), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<SendAgentInvitationResponse>(bytes);
}

QCoro::Task<> withdrawAgentInvitation(APIClient& api, QString hostId, QString invitationId) {
    QCoro::Task<QByteArray> send = api.del(invitationsUrl(hostId, invitationId));
    co_await std::move(send);
}

QCoro::Task<IncomingInvitationsResponse> myAgentInvitations(APIClient& api) {
    QCoro::Task<IncomingInvitationsResponse> read =
        api.get<IncomingInvitationsResponse>(Endpoints::url("agent/invitations/mine"));
    co_return co_await std::move(read);
}

QCoro::Task<> acceptAgentInvitation(APIClient& api, QString token) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "invitations", token, "accept"}));
    co_await std::move(send);
}

}  // namespace varnu
