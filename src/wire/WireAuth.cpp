#include "wire/WireAuth.h"

namespace varnu {

namespace {
// Trims Unicode white space and line breaks at both ends.
QString trimmed(const QString& s) {
    return s.trimmed();
}
}  // namespace

QJsonObject LoginRequest::toJson() const {
    return JsonWriter().set("email", email).set("password", password).object();
}
LoginRequest LoginRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("email"), r.required<QString>("password")};
}

SessionUser SessionUser::fromJson(const JsonReader& r) {
    return {r.required<QString>("id"), r.required<QString>("email"),
            r.optional<QString>("displayName"), r.optional<bool>("isPlatformAdmin")};
}
QJsonObject SessionUser::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("email", email)
        .setIfPresent("displayName", displayName)
        .setIfPresent("isPlatformAdmin", isPlatformAdmin)
        .object();
}

LoginResponse LoginResponse::fromJson(const JsonReader& r) {
    LoginResponse l;
    l.accessToken = r.required<QString>("accessToken");
    l.expiresIn = r.required<qint64>("expiresIn");
    l.refreshToken = r.required<QString>("refreshToken");
    l.refreshExpiresAt = r.required<QDateTime>("refreshExpiresAt");
    l.user = r.required<SessionUser>("user");
    return l;
}
QJsonObject LoginResponse::toJson() const {
    return JsonWriter()
        .set("accessToken", accessToken)
        .set("expiresIn", expiresIn)
        .set("refreshToken", refreshToken)
        .set("refreshExpiresAt", refreshExpiresAt)
        .set("user", user)
        .object();
}

QJsonObject RefreshRequest::toJson() const {
    return JsonWriter().set("refreshToken", refreshToken).object();
}
RefreshRequest RefreshRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("refreshToken")};
}

RefreshResponse RefreshResponse::fromJson(const JsonReader& r) {
    RefreshResponse l;
    l.accessToken = r.required<QString>("accessToken");
    l.expiresIn = r.required<qint64>("expiresIn");
    l.refreshToken = r.required<QString>("refreshToken");
    l.refreshExpiresAt = r.required<QDateTime>("refreshExpiresAt");
    return l;
}
QJsonObject RefreshResponse::toJson() const {
    return JsonWriter()
        .set("accessToken", accessToken)
        .set("expiresIn", expiresIn)
        .set("refreshToken", refreshToken)
        .set("refreshExpiresAt", refreshExpiresAt)
        .object();
}

QJsonObject LogoutRequest::toJson() const {
    return JsonWriter()
        .set("refreshToken", refreshToken)
        .setIfPresent("deviceFingerprint", deviceFingerprint)
        .object();
}
LogoutRequest LogoutRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("refreshToken"), r.optional<QString>("deviceFingerprint")};
}

QJsonObject RevokeOtherSessionsRequest::toJson() const {
    return JsonWriter()
        .setIfPresent("keepRefreshToken", keepRefreshToken)
        .setIfPresent("keepFingerprint", keepFingerprint)
        .object();
}
RevokeOtherSessionsRequest RevokeOtherSessionsRequest::fromJson(const JsonReader& r) {
    return {r.optional<QString>("keepRefreshToken"), r.optional<QString>("keepFingerprint")};
}

RevokeOtherSessionsResponse RevokeOtherSessionsResponse::fromJson(const JsonReader& r) {
    return {r.optional<QString>("accessToken")};
}
QJsonObject RevokeOtherSessionsResponse::toJson() const {
    return JsonWriter().setIfPresent("accessToken", accessToken).object();
}

SsoProvider SsoProvider::fromJson(const JsonReader& r) {
    return {r.required<QString>("id"), r.required<QString>("label")};
}
QJsonObject SsoProvider::toJson() const {
    return JsonWriter().set("id", id).set("label", label).object();
}

namespace {
// One row of the providers answer, read before the lenient rule applies.
struct ProviderRow {
    std::optional<QString> id;
    std::optional<QString> label;
    static ProviderRow fromJson(const JsonReader& r) {
        return {r.optional<QString>("id"), r.optional<QString>("label")};
    }
};
}  // namespace

SsoProvidersResponse SsoProvidersResponse::fromJson(const JsonReader& r) {
    SsoProvidersResponse out;
    for (const ProviderRow& row : r.value<std::vector<ProviderRow>>("providers", {})) {
        if (!row.id)
            continue;
        const QString id = trimmed(*row.id);
        if (id.isEmpty())
            continue;
        const QString label = row.label ? trimmed(*row.label) : QString();
        out.providers.push_back({id, label.isEmpty() ? id : label});
    }
    out.inviteRequired = r.value<bool>("inviteRequired", true);
    return out;
}
QJsonObject SsoProvidersResponse::toJson() const {
    return JsonWriter().set("providers", providers).set("inviteRequired", inviteRequired).object();
}

QJsonObject SsoExchangeRequest::toJson() const {
    return JsonWriter().set("code", code).set("code_verifier", codeVerifier).object();
}
SsoExchangeRequest SsoExchangeRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("code"), r.required<QString>("code_verifier")};
}

QJsonObject SsoCompleteRequest::toJson() const {
    return JsonWriter()
        .set("requestId", requestId)
        .set("inviteCode", inviteCode)
        .set("code_verifier", codeVerifier)
        .object();
}
SsoCompleteRequest SsoCompleteRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("requestId"), r.required<QString>("inviteCode"),
            r.required<QString>("code_verifier")};
}

SsoCompletePending SsoCompletePending::fromJson(const JsonReader& r) {
    return {r.optional<QString>("status"), r.optional<QString>("email")};
}
QJsonObject SsoCompletePending::toJson() const {
    return JsonWriter().setIfPresent("status", status).setIfPresent("email", email).object();
}

QJsonObject SignupRequest::toJson() const {
    return JsonWriter()
        .set("email", email)
        .set("password", password)
        .setIfPresent("displayName", displayName)
        .setIfPresent("inviteCode", inviteCode)
        .object();
}
SignupRequest SignupRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("email"), r.required<QString>("password"),
            r.optional<QString>("displayName"), r.optional<QString>("inviteCode")};
}

QJsonObject PasswordResetRequest::toJson() const {
    return JsonWriter().set("email", email).object();
}
PasswordResetRequest PasswordResetRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("email")};
}

QJsonObject ResendVerificationRequest::toJson() const {
    return JsonWriter().set("email", email).object();
}
ResendVerificationRequest ResendVerificationRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("email")};
}

}  // namespace varnu
