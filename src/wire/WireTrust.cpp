#include "wire/WireTrust.h"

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

}  // namespace varnu
