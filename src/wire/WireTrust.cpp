#include "wire/WireTrust.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

HostPubkeyResponse HostPubkeyResponse::fromJson(const JsonReader& r) {
    HostPubkeyResponse k;
    k.agentHostId = r.required<QString>("agentHostId");
    k.ed25519 = r.required<QString>("ed25519");
    k.x25519 = r.optional<QString>("x25519");
    k.fingerprint = r.optional<QString>("fingerprint");
    return k;
}

QJsonObject HostPubkeyResponse::toJson() const {
    return JsonWriter()
        .set("agentHostId", agentHostId)
        .set("ed25519", ed25519)
        .setIfPresent("x25519", x25519)
        .setIfPresent("fingerprint", fingerprint)
        .object();
}

HostTrustResponse HostTrustResponse::fromJson(const JsonReader& r) {
    HostTrustResponse t;
    t.trusted = r.value<bool>("trusted", false);
    t.fingerprint = r.optional<QString>("fingerprint");
    t.confirmedAt = r.optional<QDateTime>("confirmedAt");
    return t;
}

QJsonObject HostTrustResponse::toJson() const {
    return JsonWriter()
        .set("trusted", trusted)
        .setIfPresent("fingerprint", fingerprint)
        .setIfPresent("confirmedAt", confirmedAt)
        .object();
}

QJsonObject TrustHostRequest::toJson() const {
    return JsonWriter().set("fingerprint", fingerprint).object();
}

TrustHostRequest TrustHostRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("fingerprint")};
}

TrustHostResponse TrustHostResponse::fromJson(const JsonReader& r) {
    TrustHostResponse t;
    t.ok = r.value<bool>("ok", false);
    t.fingerprint = r.optional<QString>("fingerprint");
    t.confirmedAt = r.optional<QDateTime>("confirmedAt");
    return t;
}

QJsonObject TrustHostResponse::toJson() const {
    return JsonWriter()
        .set("ok", ok)
        .setIfPresent("fingerprint", fingerprint)
        .setIfPresent("confirmedAt", confirmedAt)
        .object();
}

QCoro::Task<HostPubkeyResponse> hostPubkey(APIClient& api, QString hostId) {
    QCoro::Task<HostPubkeyResponse> read = api.get<HostPubkeyResponse>(
        Endpoints::url(QStringList{"agent", "hosts", hostId, "pubkey"}));
    co_return co_await std::move(read);
}

QCoro::Task<HostTrustResponse> hostTrust(APIClient& api, QString hostId) {
    QCoro::Task<HostTrustResponse> read =
        api.get<HostTrustResponse>(Endpoints::url(QStringList{"me", "hosts", hostId, "trust"}));
    co_return co_await std::move(read);
}

QCoro::Task<QByteArray> sendHostTrust(APIClient& api, QString hostId, QString fingerprint) {
    TrustHostRequest body{fingerprint.toLower()};
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"me", "hosts", hostId, "trust"}), body);
    co_return co_await std::move(send);
}

QCoro::Task<TrustHostResponse> trustHost(APIClient& api, QString hostId, QString fingerprint) {
    QCoro::Task<QByteArray> send = sendHostTrust(api, std::move(hostId), std::move(fingerprint));
    const QByteArray bytes = co_await std::move(send);
    // A confirmation counts only when the control plane says it stored it.
    TrustHostResponse answer = Wire::decode<TrustHostResponse>(bytes);
    if (!answer.ok)
        throw APIError(200, QStringLiteral("trust_not_stored"),
                       QStringLiteral("the control plane did not store the confirmation"));
    co_return answer;
}

}  // namespace varnu
