#include "wire/WireDevices.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

DevicePubkey DevicePubkey::fromJson(const JsonReader& r) {
    DevicePubkey d;
    d.id = r.required<QString>("id");
    d.label = r.required<QString>("label");
    d.platform = r.required<QString>("platform");
    d.fingerprint = r.required<QString>("fingerprint");
    d.createdAt = r.optional<QDateTime>("createdAt");
    d.lastUsedAt = r.optional<QDateTime>("lastUsedAt");
    d.revokedAt = r.optional<QDateTime>("revokedAt");
    return d;
}

QJsonObject DevicePubkey::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("label", label)
        .set("platform", platform)
        .set("fingerprint", fingerprint)
        .setIfPresent("createdAt", createdAt)
        .setIfPresent("lastUsedAt", lastUsedAt)
        .setIfPresent("revokedAt", revokedAt)
        .object();
}

DevicePubkeysResponse DevicePubkeysResponse::fromJson(const JsonReader& r) {
    return {r.required<std::vector<DevicePubkey>>("devices")};
}

QJsonObject RegisterDevicePubkeyRequest::toJson() const {
    return JsonWriter()
        .set("label", label)
        .set("platform", platform)
        .set("x25519PublicKey", x25519PublicKey)
        .object();
}

RegisterDevicePubkeyRequest RegisterDevicePubkeyRequest::fromJson(const JsonReader& r) {
    RegisterDevicePubkeyRequest q;
    q.label = r.required<QString>("label");
    q.platform = r.required<QString>("platform");
    q.x25519PublicKey = r.required<QString>("x25519PublicKey");
    return q;
}

QCoro::Task<DevicePubkeysResponse> devicePubkeys(APIClient& api, bool includeRevoked) {
    Endpoints::Query query;
    if (includeRevoked)
        query.insert("includeRevoked", "1");
    QCoro::Task<DevicePubkeysResponse> read =
        api.get<DevicePubkeysResponse>(Endpoints::url("me/devices/pubkey", query));
    co_return co_await std::move(read);
}

QCoro::Task<> registerDevicePubkey(APIClient& api, RegisterDevicePubkeyRequest request) {
    QCoro::Task<QByteArray> send = api.post(Endpoints::url("me/devices/pubkey"), request);
    co_await std::move(send);
}

QCoro::Task<> revokeDevicePubkey(APIClient& api, QString keyId) {
    QCoro::Task<QByteArray> send =
        api.del(Endpoints::url(QStringList{"me", "devices", "pubkey", keyId}));
    co_await std::move(send);
}

}  // namespace varnu
