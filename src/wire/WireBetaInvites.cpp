#include "wire/WireBetaInvites.h"

namespace varnu {

BetaInviteRedeemer BetaInviteRedeemer::fromJson(const JsonReader& r) {
    return {r.required<QString>("email"), r.optional<QString>("displayName")};
}

QJsonObject BetaInviteRedeemer::toJson() const {
    return JsonWriter().set("email", email).setIfPresent("displayName", displayName).object();
}

BetaInvite BetaInvite::fromJson(const JsonReader& r) {
    BetaInvite b;
    b.id = r.required<QString>("id");
    b.code = r.required<QString>("code");
    b.email = r.optional<QString>("email");
    b.note = r.optional<QString>("note");
    b.status = r.optional<QString>("status");
    b.shareUrl = r.optional<QString>("shareUrl");
    b.createdAt = r.optional<QDateTime>("createdAt");
    b.redeemedAt = r.optional<QDateTime>("redeemedAt");
    b.redeemedBy = r.optional<BetaInviteRedeemer>("redeemedBy");
    b.emailSent = r.optional<bool>("emailSent");
    return b;
}

QJsonObject BetaInvite::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("code", code)
        .setIfPresent("email", email)
        .setIfPresent("note", note)
        .setIfPresent("status", status)
        .setIfPresent("shareUrl", shareUrl)
        .setIfPresent("createdAt", createdAt)
        .setIfPresent("redeemedAt", redeemedAt)
        .setIfPresent("redeemedBy", redeemedBy)
        .setIfPresent("emailSent", emailSent)
        .object();
}

BetaInviteStats BetaInviteStats::fromJson(const JsonReader& r) {
    return {r.required<qint64>("issued"), r.required<qint64>("redeemed"),
            r.required<qint64>("pending")};
}

QJsonObject BetaInviteStats::toJson() const {
    return JsonWriter()
        .set("issued", issued)
        .set("redeemed", redeemed)
        .set("pending", pending)
        .object();
}

MyBetaInvitesResponse MyBetaInvitesResponse::fromJson(const JsonReader& r) {
    MyBetaInvitesResponse m;
    m.quota = r.required<qint64>("quota");
    m.invites = r.required<std::vector<BetaInvite>>("invites");
    m.stats = r.optional<BetaInviteStats>("stats");
    return m;
}

QJsonObject MintBetaInviteRequest::toJson() const {
    return JsonWriter().setIfPresent("email", email).setIfPresent("note", note).object();
}

MintBetaInviteRequest MintBetaInviteRequest::fromJson(const JsonReader& r) {
    return {r.optional<QString>("email"), r.optional<QString>("note")};
}

MintBetaInviteResponse MintBetaInviteResponse::fromJson(const JsonReader& r) {
    return {r.required<BetaInvite>("invite")};
}

BetaInviteCheckResponse BetaInviteCheckResponse::fromJson(const JsonReader& r) {
    BetaInviteCheckResponse c;
    c.valid = r.required<bool>("valid");
    c.reason = r.optional<QString>("reason");
    c.email = r.optional<QString>("email");
    return c;
}

QJsonObject BetaInviteCheckResponse::toJson() const {
    return JsonWriter()
        .set("valid", valid)
        .setIfPresent("reason", reason)
        .setIfPresent("email", email)
        .object();
}

}  // namespace varnu
