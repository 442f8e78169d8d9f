#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

// Organisations (accounts, on the wire), their members and roles, and team invitations.

// A member's role. Records carry roles as words; convert with `accountRoleFromWord`, which
// matches exactly and gives nothing for any other word (there is no fallback case).
enum class AccountRole { owner, admin, member };
inline constexpr AccountRole kAllAccountRoles[] = {AccountRole::owner, AccountRole::admin,
                                                   AccountRole::member};
QString accountRoleWord(AccountRole role);
std::optional<AccountRole> accountRoleFromWord(QStringView word);

// Body of POST "accounts".
struct CreateAccountRequest {
    QString name;

    bool operator==(const CreateAccountRequest&) const = default;
    static const JsonFields<CreateAccountRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// Body of PATCH "accounts/<id>".
struct UpdateAccountRequest {
    std::optional<QString> name;

    bool operator==(const UpdateAccountRequest&) const = default;
    static const JsonFields<UpdateAccountRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// An organisation as the service returns it after creation or rename.
struct CreatedAccount {
    QString id;
    QString name;
    std::optional<QDateTime> createdAt;
    QString role;  // a role word

    bool operator==(const CreatedAccount&) const = default;
    static const JsonFields<CreatedAccount> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// Answer of POST "accounts" and PATCH "accounts/<id>".
struct CreateAccountResponse {
    CreatedAccount account;

    bool operator==(const CreateAccountResponse&) const = default;
    static const JsonFields<CreateAccountResponse> json;
};

struct AccountMember {
    QString userId;
    QString email;
    std::optional<QString> displayName;
    QString role;  // a role word, kept as sent
    std::optional<QDateTime> joinedAt;
    bool isSelf = false;

    bool operator==(const AccountMember&) const = default;
    static const JsonFields<AccountMember> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// A team invitation sent and not yet accepted, as listed with the roster.
struct PendingInvitation {
    QString id;
    QString email;
    QString role;
    std::optional<QDateTime> expiresAt;

    bool operator==(const PendingInvitation&) const = default;
    static const JsonFields<PendingInvitation> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// Answer of GET "accounts/<id>/members".
struct AccountMembersResponse {
    std::vector<AccountMember> members;
    std::vector<PendingInvitation> pendingInvitations;

    bool operator==(const AccountMembersResponse&) const = default;
    static const JsonFields<AccountMembersResponse> json;
};

// Body of PATCH "accounts/<id>/memberships/<userId>".
struct SetMemberRoleRequest {
    QString role;

    bool operator==(const SetMemberRoleRequest&) const = default;
    static const JsonFields<SetMemberRoleRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

struct SetMemberRoleResponse {
    QString role;
    std::optional<bool> noChange;

    bool operator==(const SetMemberRoleResponse&) const = default;
    static const JsonFields<SetMemberRoleResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// Body of POST "accounts/<id>/invitations".
struct CreateInvitationRequest {
    QString email;
    QString role;  // raw value of an AccountRole

    bool operator==(const CreateInvitationRequest&) const = default;
    static const JsonFields<CreateInvitationRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

struct CreatedInvitation {
    QString id;
    QString email;
    QString role;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> acceptUrl;
    std::optional<bool> emailSent;
    std::optional<bool> emailDryrun;

    bool operator==(const CreatedInvitation&) const = default;
    static const JsonFields<CreatedInvitation> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct CreateInvitationResponse {
    CreatedInvitation invitation;

    bool operator==(const CreateInvitationResponse&) const = default;
    static const JsonFields<CreateInvitationResponse> json;
};

// What an invitation token stands for, shown before signing in.
struct InvitationPreview {
    QString accountName;
    QString invitedBy;
    QString email;
    QString role;
    QString status;  // "pending", "accepted", "revoked", "expired" or another word
    std::optional<QDateTime> expiresAt;
    bool expired = false;

    bool operator==(const InvitationPreview&) const = default;
    static const JsonFields<InvitationPreview> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// Answer of the guest call GET "invitations/<token>".
struct InvitationPreviewResponse {
    InvitationPreview invitation;

    bool operator==(const InvitationPreviewResponse&) const = default;
    static const JsonFields<InvitationPreviewResponse> json;
};

// Answer of POST "invitations/<token>/accept".
struct AcceptInvitationResponse {
    bool ok = true;  // missing or null means true
    std::optional<QString> accountId;

    bool operator==(const AcceptInvitationResponse&) const = default;
    static const JsonFields<AcceptInvitationResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

}  // namespace varnu
