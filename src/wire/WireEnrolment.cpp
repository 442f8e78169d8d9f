#include "wire/WireEnrolment.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

AgentTokenResponse AgentTokenResponse::fromJson(const JsonReader& r) {
    AgentTokenResponse t;
    t.token = r.required<QString>("token");
    t.expiresAt = r.required<QDateTime>("expiresAt");
    t.command = r.required<QString>("command");
    t.installCommand = r.optional<QString>("installCommand");
    return t;
}

QJsonObject AgentTokenResponse::toJson() const {
    return JsonWriter()
        .set("token", token)
        .set("expiresAt", expiresAt)
        .set("command", command)
        .setIfPresent("installCommand", installCommand)
        .object();
}

DeviceCodeJoinHost DeviceCodeJoinHost::fromJson(const JsonReader& r) {
    return {r.required<QString>("id"), r.required<QString>("hostname"),
            r.optional<QString>("nickname")};
}

QJsonObject DeviceCodeJoinHost::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("hostname", hostname)
        .setIfPresent("nickname", nickname)
        .object();
}

DeviceCodeViewer DeviceCodeViewer::fromJson(const JsonReader& r) {
    return {r.optional<QString>("email"), r.optional<QString>("account")};
}

QJsonObject DeviceCodeViewer::toJson() const {
    return JsonWriter().setIfPresent("email", email).setIfPresent("account", account).object();
}

DeviceCodePeekResponse DeviceCodePeekResponse::fromJson(const JsonReader& r) {
    DeviceCodePeekResponse p;
    p.hostname = r.required<QString>("hostname");
    p.expiresAt = r.required<QDateTime>("expiresAt");
    p.kind = r.value<DeviceCodeKind>("kind", DeviceCodeKind::unknown);
    p.unixUsername = r.optional<QString>("unixUsername");
    p.joinHost = r.optional<DeviceCodeJoinHost>("joinHost");
    p.viewer = r.optional<DeviceCodeViewer>("viewer");
    return p;
}

QJsonObject DeviceCodePeekResponse::toJson() const {
    return JsonWriter()
        .set("hostname", hostname)
        .set("expiresAt", expiresAt)
        .set("kind", kind)
        .setIfPresent("unixUsername", unixUsername)
        .setIfPresent("joinHost", joinHost)
        .setIfPresent("viewer", viewer)
        .object();
}

QJsonObject ApproveDeviceRequest::toJson() const {
    return JsonWriter().set("userCode", userCode).object();
}

ApproveDeviceRequest ApproveDeviceRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("userCode")};
}

ApproveDeviceResponse ApproveDeviceResponse::fromJson(const JsonReader& r) {
    ApproveDeviceResponse a;
    a.ok = r.required<bool>("ok");
    a.agentHostId = r.optional<QString>("agentHostId");
    a.joined = r.optional<bool>("joined");
    a.hostId = r.optional<QString>("hostId");
    a.unixUsername = r.optional<QString>("unixUsername");
    a.status = r.optional<QString>("status");
    a.pendingApproval = r.optional<bool>("pendingApproval");
    return a;
}

QJsonObject ApproveDeviceResponse::toJson() const {
    return JsonWriter()
        .set("ok", ok)
        .setIfPresent("agentHostId", agentHostId)
        .setIfPresent("joined", joined)
        .setIfPresent("hostId", hostId)
        .setIfPresent("unixUsername", unixUsername)
        .setIfPresent("status", status)
        .setIfPresent("pendingApproval", pendingApproval)
        .object();
}

QCoro::Task<AgentTokenResponse> mintEnrollmentToken(APIClient& api) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url("agent/enrollment-token"), QJsonObject{});
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<AgentTokenResponse>(bytes);
}

QCoro::Task<AgentTokenResponse> mintJoinToken(APIClient& api, QString hostId) {
    QCoro::Task<QByteArray> send = api.post(
        Endpoints::url(QStringList{"agent", "hosts", hostId, "join-token"}), QJsonObject{});
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<AgentTokenResponse>(bytes);
}

QCoro::Task<DeviceCodePeekResponse> peekDeviceCode(APIClient& api, QString code) {
    QCoro::Task<DeviceCodePeekResponse> read = api.get<DeviceCodePeekResponse>(
        Endpoints::url("agent/device/peek", Endpoints::Query{{"code", code}}));
    co_return co_await std::move(read);
}

QCoro::Task<ApproveDeviceResponse> approveDeviceCode(APIClient& api, QString userCode) {
    ApproveDeviceRequest body{userCode};
    QCoro::Task<QByteArray> send = api.post(Endpoints::url("agent/device/approve"), body);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<ApproveDeviceResponse>(bytes);
}

}  // namespace varnu
