/*
 * Converts account roles to and from their wire words and ties the organisation, member and
 * invitation records to their JSON keys. The records hold roles as plain strings, so a word this
 * client does not know still decodes; it shows up only when accountRoleFromWord returns nothing.
 * The requests themselves are not made here, only the shapes of their bodies and answers.
 */
#include "wire/WireTeam.h"

#include "wire/JsonFields.h"

namespace varnu {

// The one place where the role words are spelled; accountRoleFromWord compares against its
// results. A new role needs a case here and an entry in kAllAccountRoles, or its word will not
// convert back.
QString accountRoleWord(AccountRole role) {
    switch (role) {
        case AccountRole::owner:
            return QStringLiteral("owner");
        case AccountRole::admin:
            return QStringLiteral("admin");
        case AccountRole::member:
            return QStringLiteral("member");
    }
    // Reached only for a value outside the three cases. With no default label in the switch,
    // compilers can warn when a new enumerator is not handled.
    return {};
}

// Tries each role in turn: "admin" fails against "owner", then matches and returns
// AccountRole::admin. The comparison is case-sensitive, so "Admin" runs through all three and
// gives nullopt. Callers must handle that result rather than assume a role.
std::optional<AccountRole> accountRoleFromWord(QStringView word) {
    for (AccountRole role : kAllAccountRoles)
        if (word == accountRoleWord(role))
            return role;
    return std::nullopt;
}

constexpr JsonField<CreateAccountRequest> kCreateAccountRequestFields[] = {
    jsonMember<&CreateAccountRequest::name>("name"),
};

const JsonFields<CreateAccountRequest> CreateAccountRequest::json{kCreateAccountRequestFields};

// Unlike at creation, the name is optional, so a body without it decodes as well.
constexpr JsonField<UpdateAccountRequest> kUpdateAccountRequestFields[] = {
    jsonMember<&UpdateAccountRequest::name>("name"),
};

const JsonFields<UpdateAccountRequest> UpdateAccountRequest::json{kUpdateAccountRequestFields};

constexpr JsonField<CreatedAccount> kCreatedAccountFields[] = {
    jsonMember<&CreatedAccount::id>("id"),
    jsonMember<&CreatedAccount::name>("name"),
    jsonMember<&CreatedAccount::createdAt>("createdAt"),
    jsonMember<&CreatedAccount::role>("role"),
};

const JsonFields<CreatedAccount> CreatedAccount::json{kCreatedAccountFields};

constexpr JsonField<CreateAccountResponse> kCreateAccountResponseFields[] = {
    jsonMember<&CreateAccountResponse::account>("account"),
};

const JsonFields<CreateAccountResponse> CreateAccountResponse::json{kCreateAccountResponseFields};

// Only displayName and joinedAt may be missing. isSelf is required: its C++ default of false does
// not stand in for an absent key, because jsonMember is used and not jsonMemberOr.
constexpr JsonField<AccountMember> kAccountMemberFields[] = {
    jsonMember<&AccountMember::userId>("userId"),
    jsonMember<&AccountMember::email>("email"),
    jsonMember<&AccountMember::displayName>("displayName"),
    jsonMember<&AccountMember::role>("role"),
    jsonMember<&AccountMember::joinedAt>("joinedAt"),
    jsonMember<&AccountMember::isSelf>("isSelf"),
};

const JsonFields<AccountMember> AccountMember::json{kAccountMemberFields};

constexpr JsonField<PendingInvitation> kPendingInvitationFields[] = {
    jsonMember<&PendingInvitation::id>("id"),
    jsonMember<&PendingInvitation::email>("email"),
    jsonMember<&PendingInvitation::role>("role"),
    jsonMember<&PendingInvitation::expiresAt>("expiresAt"),
};

const JsonFields<PendingInvitation> PendingInvitation::json{kPendingInvitationFields};

// Both lists are required, so an account with no open invitations must still send
// pendingInvitations as an empty array.
constexpr JsonField<AccountMembersResponse> kAccountMembersResponseFields[] = {
    jsonMember<&AccountMembersResponse::members>("members"),
    jsonMember<&AccountMembersResponse::pendingInvitations>("pendingInvitations"),
};

const JsonFields<AccountMembersResponse> AccountMembersResponse::json{
    kAccountMembersResponseFields};

constexpr JsonField<SetMemberRoleRequest> kSetMemberRoleRequestFields[] = {
    jsonMember<&SetMemberRoleRequest::role>("role"),
};

const JsonFields<SetMemberRoleRequest> SetMemberRoleRequest::json{kSetMemberRoleRequestFields};

// noChange is optional, which keeps a missing key apart from an explicit false.
constexpr JsonField<SetMemberRoleResponse> kSetMemberRoleResponseFields[] = {
    jsonMember<&SetMemberRoleResponse::role>("role"),
    jsonMember<&SetMemberRoleResponse::noChange>("noChange"),
};

const JsonFields<SetMemberRoleResponse> SetMemberRoleResponse::json{kSetMemberRoleResponseFields};

constexpr JsonField<CreateInvitationRequest> kCreateInvitationRequestFields[] = {
    jsonMember<&CreateInvitationRequest::email>("email"),
    jsonMember<&CreateInvitationRequest::role>("role"),
};

const JsonFields<CreateInvitationRequest> CreateInvitationRequest::json{
    kCreateInvitationRequestFields};

// Only id, email and role are required. emailSent and emailDryrun have three states each, so test
// for a value before reading them: an empty emailSent means the service did not say, not that
// sending failed.
constexpr JsonField<CreatedInvitation> kCreatedInvitationFields[] = {
    jsonMember<&CreatedInvitation::id>("id"),
    jsonMember<&CreatedInvitation::email>("email"),
    jsonMember<&CreatedInvitation::role>("role"),
    jsonMember<&CreatedInvitation::expiresAt>("expiresAt"),
    jsonMember<&CreatedInvitation::acceptUrl>("acceptUrl"),
    jsonMember<&CreatedInvitation::emailSent>("emailSent"),
    jsonMember<&CreatedInvitation::emailDryrun>("emailDryrun"),
};

const JsonFields<CreatedInvitation> CreatedInvitation::json{kCreatedInvitationFields};

constexpr JsonField<CreateInvitationResponse> kCreateInvitationResponseFields[] = {
    jsonMember<&CreateInvitationResponse::invitation>("invitation"),
};

const JsonFields<CreateInvitationResponse> CreateInvitationResponse::json{
    kCreateInvitationResponseFields};

// `expired` is read as sent and is not worked out from expiresAt or `status`; nothing here checks
// that the three agree.
constexpr JsonField<InvitationPreview> kInvitationPreviewFields[] = {
    jsonMember<&InvitationPreview::accountName>("accountName"),
    jsonMember<&InvitationPreview::invitedBy>("invitedBy"),
    jsonMember<&InvitationPreview::email>("email"),
    jsonMember<&InvitationPreview::role>("role"),
    jsonMember<&InvitationPreview::status>("status"),
    jsonMember<&InvitationPreview::expiresAt>("expiresAt"),
    jsonMember<&InvitationPreview::expired>("expired"),
};

const JsonFields<InvitationPreview> InvitationPreview::json{kInvitationPreviewFields};

constexpr JsonField<InvitationPreviewResponse> kInvitationPreviewResponseFields[] = {
    jsonMember<&InvitationPreviewResponse::invitation>("invitation"),
};

const JsonFields<InvitationPreviewResponse> InvitationPreviewResponse::json{
    kInvitationPreviewResponseFields};

// `ok` is the only member in these tables that falls back to its default. An answer of {}
// therefore decodes as accepted with an empty accountId, so a caller must not count on having the
// account's id after a success.
constexpr JsonField<AcceptInvitationResponse> kAcceptInvitationResponseFields[] = {
    jsonMemberOr<&AcceptInvitationResponse::ok>("ok"),
    jsonMember<&AcceptInvitationResponse::accountId>("accountId"),
};

const JsonFields<AcceptInvitationResponse> AcceptInvitationResponse::json{
    kAcceptInvitationResponseFields};

}  // namespace varnu
