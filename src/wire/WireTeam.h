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
    QJsonObject toJson() const;
    static CreateAccountRequest fromJson(const JsonReader& r);  // for the devserver
};

// Body of PATCH "accounts/<id>".
struct UpdateAccountRequest {
    std::optional<QString> name;

    bool operator==(const UpdateAccountRequest&) const = default;
    QJsonObject toJson() const;
    static UpdateAccountRequest fromJson(const JsonReader& r);  // for the devserver
};

// An organisation as the service returns it after creation or rename.
struct CreatedAccount {
    QString id;
    QString name;
    std::optional<QDateTime> createdAt;
    QString role;  // a role word

    bool operator==(const CreatedAccount&) const = default;
    static CreatedAccount fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

// Answer of POST "accounts" and PATCH "accounts/<id>".
struct CreateAccountResponse {
    CreatedAccount account;

    bool operator==(const CreateAccountResponse&) const = default;
    static CreateAccountResponse fromJson(const JsonReader& r);
};

struct AccountMember {
    QString userId;
    QString email;
    std::optional<QString> displayName;
    QString role;  // a role word, kept as sent
    std::optional<QDateTime> joinedAt;
    bool isSelf = false;

    bool operator==(const AccountMember&) const = default;
    static AccountMember fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

// A team invitation sent and not yet accepted, as listed with the roster.
struct PendingInvitation {
    QString id;
    QString email;
    QString role;
    std::optional<QDateTime> expiresAt;

    bool operator==(const PendingInvitation&) const = default;
    static PendingInvitation fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

// Answer of GET "accounts/<id>/members".
struct AccountMembersResponse {
    std::vector<AccountMember> members;
    std::vector<PendingInvitation> pendingInvitations;

    bool operator==(const AccountMembersResponse&) const = default;
    static AccountMembersResponse fromJson(const JsonReader& r);
};

// Body of PATCH "accounts/<id>/memberships/<userId>".
struct SetMemberRoleRequest {
    QString role;

    bool operator==(const SetMemberRoleRequest&) const = default;
    QJsonObject toJson() const;
    static SetMemberRoleRequest fromJson(const JsonReader& r);  // for the devserver
};

struct SetMemberRoleResponse {
    QString role;
    std::optional<bool> noChange;

    bool operator==(const SetMemberRoleResponse&) const = default;
    static SetMemberRoleResponse fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

// Body of POST "accounts/<id>/invitations".
struct CreateInvitationRequest {
    QString email;
    QString role;  // raw value of an AccountRole

    bool operator==(const CreateInvitationRequest&) const = default;
    QJsonObject toJson() const;
    static CreateInvitationRequest fromJson(const JsonReader& r);  // for the devserver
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
    static CreatedInvitation fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

struct CreateInvitationResponse {
    CreatedInvitation invitation;

    bool operator==(const CreateInvitationResponse&) const = default;
    static CreateInvitationResponse fromJson(const JsonReader& r);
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
    static InvitationPreview fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

// Answer of the guest call GET "invitations/<token>".
struct InvitationPreviewResponse {
    InvitationPreview invitation;

    bool operator==(const InvitationPreviewResponse&) const = default;
    static InvitationPreviewResponse fromJson(const JsonReader& r);
};

// Answer of POST "invitations/<token>/accept".
struct AcceptInvitationResponse {
    bool ok = true;  // missing or null means true
    std::optional<QString> accountId;

    bool operator==(const AcceptInvitationResponse&) const = default;
    static AcceptInvitationResponse fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

}  // namespace varnu
