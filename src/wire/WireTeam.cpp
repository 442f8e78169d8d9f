#include "wire/WireTeam.h"

namespace varnu {

QString accountRoleWord(AccountRole role) {
    switch (role) {
        case AccountRole::owner:
            return QStringLiteral("owner");
        case AccountRole::admin:
            return QStringLiteral("admin");
        case AccountRole::member:
            return QStringLiteral("member");
    }
    return {};
}

std::optional<AccountRole> accountRoleFromWord(QStringView word) {
    for (AccountRole role : kAllAccountRoles)
        if (word == accountRoleWord(role))
            return role;
    return std::nullopt;
}

QJsonObject CreateAccountRequest::toJson() const {
    return JsonWriter().set("name", name).object();
}

QJsonObject UpdateAccountRequest::toJson() const {
    return JsonWriter().setIfPresent("name", name).object();
}

CreatedAccount CreatedAccount::fromJson(const JsonReader& r) {
    CreatedAccount a;
    a.id = r.required<QString>("id");
    a.name = r.required<QString>("name");
    a.createdAt = r.optional<QDateTime>("createdAt");
    a.role = r.required<QString>("role");
    return a;
}

QJsonObject CreatedAccount::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("name", name)
        .setIfPresent("createdAt", createdAt)
        .set("role", role)
        .object();
}

CreateAccountResponse CreateAccountResponse::fromJson(const JsonReader& r) {
    return {r.required<CreatedAccount>("account")};
}

AccountMember AccountMember::fromJson(const JsonReader& r) {
    AccountMember m;
    m.userId = r.required<QString>("userId");
    m.email = r.required<QString>("email");
    m.displayName = r.optional<QString>("displayName");
    m.role = r.required<QString>("role");
    m.joinedAt = r.optional<QDateTime>("joinedAt");
    m.isSelf = r.required<bool>("isSelf");
    return m;
}

QJsonObject AccountMember::toJson() const {
    return JsonWriter()
        .set("userId", userId)
        .set("email", email)
        .setIfPresent("displayName", displayName)
        .set("role", role)
        .setIfPresent("joinedAt", joinedAt)
        .set("isSelf", isSelf)
        .object();
}

PendingInvitation PendingInvitation::fromJson(const JsonReader& r) {
    PendingInvitation p;
    p.id = r.required<QString>("id");
    p.email = r.required<QString>("email");
    p.role = r.required<QString>("role");
    p.expiresAt = r.optional<QDateTime>("expiresAt");
    return p;
}

QJsonObject PendingInvitation::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("email", email)
        .set("role", role)
        .setIfPresent("expiresAt", expiresAt)
        .object();
}

AccountMembersResponse AccountMembersResponse::fromJson(const JsonReader& r) {
    AccountMembersResponse a;
    a.members = r.required<std::vector<AccountMember>>("members");
    a.pendingInvitations = r.required<std::vector<PendingInvitation>>("pendingInvitations");
    return a;
}

QJsonObject SetMemberRoleRequest::toJson() const {
    return JsonWriter().set("role", role).object();
}

SetMemberRoleResponse SetMemberRoleResponse::fromJson(const JsonReader& r) {
    SetMemberRoleResponse s;
    s.role = r.required<QString>("role");
    s.noChange = r.optional<bool>("noChange");
    return s;
}

QJsonObject CreateInvitationRequest::toJson() const {
    return JsonWriter().set("email", email).set("role", role).object();
}

CreatedInvitation CreatedInvitation::fromJson(const JsonReader& r) {
    CreatedInvitation c;
    c.id = r.required<QString>("id");
    c.email = r.required<QString>("email");
    c.role = r.required<QString>("role");
    c.expiresAt = r.optional<QDateTime>("expiresAt");
    c.acceptUrl = r.optional<QString>("acceptUrl");
    c.emailSent = r.optional<bool>("emailSent");
    c.emailDryrun = r.optional<bool>("emailDryrun");
    return c;
}

QJsonObject CreatedInvitation::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("email", email)
        .set("role", role)
        .setIfPresent("expiresAt", expiresAt)
        .setIfPresent("acceptUrl", acceptUrl)
        .setIfPresent("emailSent", emailSent)
        .setIfPresent("emailDryrun", emailDryrun)
        .object();
}

CreateInvitationResponse CreateInvitationResponse::fromJson(const JsonReader& r) {
    return {r.required<CreatedInvitation>("invitation")};
}

InvitationPreview InvitationPreview::fromJson(const JsonReader& r) {
    InvitationPreview p;
    p.accountName = r.required<QString>("accountName");
    p.invitedBy = r.required<QString>("invitedBy");
    p.email = r.required<QString>("email");
    p.role = r.required<QString>("role");
    p.status = r.required<QString>("status");
    p.expiresAt = r.optional<QDateTime>("expiresAt");
    p.expired = r.required<bool>("expired");
    return p;
}

QJsonObject InvitationPreview::toJson() const {
    return JsonWriter()
        .set("accountName", accountName)
        .set("invitedBy", invitedBy)
        .set("email", email)
        .set("role", role)
        .set("status", status)
        .setIfPresent("expiresAt", expiresAt)
        .set("expired", expired)
        .object();
}

InvitationPreviewResponse InvitationPreviewResponse::fromJson(const JsonReader& r) {
    return {r.required<InvitationPreview>("invitation")};
}

AcceptInvitationResponse AcceptInvitationResponse::fromJson(const JsonReader& r) {
    AcceptInvitationResponse a;
    a.ok = r.value<bool>("ok", true);
    a.accountId = r.optional<QString>("accountId");
    return a;
}

CreateAccountRequest CreateAccountRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("name")};
}

UpdateAccountRequest UpdateAccountRequest::fromJson(const JsonReader& r) {
    return {r.optional<QString>("name")};
}

SetMemberRoleRequest SetMemberRoleRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("role")};
}

CreateInvitationRequest CreateInvitationRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("email"), r.required<QString>("role")};
}
QJsonObject SetMemberRoleResponse::toJson() const {
    return JsonWriter().set("role", role).setIfPresent("noChange", noChange).object();
}

QJsonObject AcceptInvitationResponse::toJson() const {
    return JsonWriter().set("ok", ok).setIfPresent("accountId", accountId).object();
}

}  // namespace varnu
