/*
 * Supplies the JSON side of the sign-in, session and sign-up records. All but one of the public
 * records have a constexpr table that pairs members with keys and is handed to the record's static
 * json object, through which toJson in the header writes. The list of sign-on providers is the
 * exception: its rows are first read into a private type with optional members, then trimmed,
 * filtered and turned into SsoProvider records. No state is kept between calls.
 */
#include "wire/WireAuth.h"

#include "wire/JsonFields.h"

namespace varnu {

namespace {
// Trims Unicode white space and line breaks at both ends.
QString trimmed(const QString& s) {
    // Inner spaces stay, so " a b " becomes "a b", and a string of white space alone becomes
    // empty, which the provider reading below relies on.
    return s.trimmed();
}
}  // namespace

// The template argument names a real member, so renaming the member breaks the build until the row
// follows, while a misspelt key still compiles. A member added to the struct needs a row here as
// well, or json does not know of it.
constexpr JsonField<LoginRequest> kLoginRequestFields[] = {
    jsonMember<&LoginRequest::email>("email"),
    jsonMember<&LoginRequest::password>("password"),
};

const JsonFields<LoginRequest> LoginRequest::json{kLoginRequestFields};

constexpr JsonField<SessionUser> kSessionUserFields[] = {
    jsonMember<&SessionUser::id>("id"),
    jsonMember<&SessionUser::email>("email"),
    jsonMember<&SessionUser::displayName>("displayName"),
    jsonMember<&SessionUser::isPlatformAdmin>("isPlatformAdmin"),
};

const JsonFields<SessionUser> SessionUser::json{kSessionUserFields};

// The user is a nested object under "user", described by the SessionUser table above, not a set of
// keys beside the tokens.
constexpr JsonField<LoginResponse> kLoginResponseFields[] = {
    jsonMember<&LoginResponse::accessToken>("accessToken"),
    jsonMember<&LoginResponse::expiresIn>("expiresIn"),
    jsonMember<&LoginResponse::refreshToken>("refreshToken"),
    jsonMember<&LoginResponse::refreshExpiresAt>("refreshExpiresAt"),
    jsonMember<&LoginResponse::user>("user"),
};

const JsonFields<LoginResponse> LoginResponse::json{kLoginResponseFields};

constexpr JsonField<RefreshRequest> kRefreshRequestFields[] = {
    jsonMember<&RefreshRequest::refreshToken>("refreshToken"),
};

const JsonFields<RefreshRequest> RefreshRequest::json{kRefreshRequestFields};

constexpr JsonField<RefreshResponse> kRefreshResponseFields[] = {
    jsonMember<&RefreshResponse::accessToken>("accessToken"),
    jsonMember<&RefreshResponse::expiresIn>("expiresIn"),
    jsonMember<&RefreshResponse::refreshToken>("refreshToken"),
    jsonMember<&RefreshResponse::refreshExpiresAt>("refreshExpiresAt"),
};

const JsonFields<RefreshResponse> RefreshResponse::json{kRefreshResponseFields};

constexpr JsonField<LogoutRequest> kLogoutRequestFields[] = {
    jsonMember<&LogoutRequest::refreshToken>("refreshToken"),
    jsonMember<&LogoutRequest::deviceFingerprint>("deviceFingerprint"),
};

const JsonFields<LogoutRequest> LogoutRequest::json{kLogoutRequestFields};

constexpr JsonField<RevokeOtherSessionsRequest> kRevokeOtherSessionsRequestFields[] = {
    jsonMember<&RevokeOtherSessionsRequest::keepRefreshToken>("keepRefreshToken"),
    jsonMember<&RevokeOtherSessionsRequest::keepFingerprint>("keepFingerprint"),
};

const JsonFields<RevokeOtherSessionsRequest> RevokeOtherSessionsRequest::json{
    kRevokeOtherSessionsRequestFields};

constexpr JsonField<RevokeOtherSessionsResponse> kRevokeOtherSessionsResponseFields[] = {
    jsonMember<&RevokeOtherSessionsResponse::accessToken>("accessToken"),
};

const JsonFields<RevokeOtherSessionsResponse> RevokeOtherSessionsResponse::json{
    kRevokeOtherSessionsResponseFields};

constexpr JsonField<SsoProvider> kSsoProviderFields[] = {
    jsonMember<&SsoProvider::id>("id"),
    jsonMember<&SsoProvider::label>("label"),
};

const JsonFields<SsoProvider> SsoProvider::json{kSsoProviderFields};

namespace {
// One row of the providers answer, read before the lenient rule applies.
struct ProviderRow {
    // Optional here, though plain strings in SsoProvider, so that a row lacking one of them can be
    // skipped or completed instead of failing the whole list.
    std::optional<QString> id;
    std::optional<QString> label;
    static ProviderRow fromJson(const JsonReader& r) {
        // The values must stay in the order of the members: both have the same type, so a swap
        // would still compile.
        return {r.optional<QString>("id"), r.optional<QString>("label")};
    }
};
}  // namespace

// Turns raw rows into usable providers in the order received. For example, a row with id " corp "
// and label "  " becomes {"corp", "corp"}, while a row with id "  " is dropped. Rows that share an
// id are all kept.
SsoProvidersResponse SsoProvidersResponse::fromJson(const JsonReader& r) {
    SsoProvidersResponse out;
    // The fallback is an empty list, for which the loop does nothing and providers stays empty.
    for (const ProviderRow& row : r.value<std::vector<ProviderRow>>("providers", {})) {
        if (!row.id)
            continue;
        const QString id = trimmed(*row.id);
        // Tested after trimming, so that an id made of spaces counts as missing, just like an
        // absent one.
        if (id.isEmpty())
            continue;
        // An absent label and a blank one both end up empty here, so the single test below covers
        // both.
        const QString label = row.label ? trimmed(*row.label) : QString();
        out.providers.push_back({id, label.isEmpty() ? id : label});
    }
    // The fallback is true, the same as the member's initial value, so an answer that does not say
    // is taken as needing an invite.
    out.inviteRequired = r.value<bool>("inviteRequired", true);
    return out;
}
QJsonObject SsoProvidersResponse::toJson() const {
    // Uses the same two keys as fromJson, so the two must change together. The providers written
    // are the cleaned records, not the rows as they were received.
    return JsonWriter().set("providers", providers).set("inviteRequired", inviteRequired).object();
}

constexpr JsonField<SsoExchangeRequest> kSsoExchangeRequestFields[] = {
    jsonMember<&SsoExchangeRequest::code>("code"),
    jsonMember<&SsoExchangeRequest::codeVerifier>("code_verifier"),
};

const JsonFields<SsoExchangeRequest> SsoExchangeRequest::json{kSsoExchangeRequestFields};

// The key spelling is mixed: "code_verifier" has an underscore while the other two keys match
// their member names. Making them uniform would change what is sent.
constexpr JsonField<SsoCompleteRequest> kSsoCompleteRequestFields[] = {
    jsonMember<&SsoCompleteRequest::requestId>("requestId"),
    jsonMember<&SsoCompleteRequest::inviteCode>("inviteCode"),
    jsonMember<&SsoCompleteRequest::codeVerifier>("code_verifier"),
};

const JsonFields<SsoCompleteRequest> SsoCompleteRequest::json{kSsoCompleteRequestFields};

constexpr JsonField<SsoCompletePending> kSsoCompletePendingFields[] = {
    jsonMember<&SsoCompletePending::status>("status"),
    jsonMember<&SsoCompletePending::email>("email"),
};

const JsonFields<SsoCompletePending> SsoCompletePending::json{kSsoCompletePendingFields};

constexpr JsonField<SignupRequest> kSignupRequestFields[] = {
    jsonMember<&SignupRequest::email>("email"),
    jsonMember<&SignupRequest::password>("password"),
    jsonMember<&SignupRequest::displayName>("displayName"),
    jsonMember<&SignupRequest::inviteCode>("inviteCode"),
};

const JsonFields<SignupRequest> SignupRequest::json{kSignupRequestFields};

constexpr JsonField<PasswordResetRequest> kPasswordResetRequestFields[] = {
    jsonMember<&PasswordResetRequest::email>("email"),
};

const JsonFields<PasswordResetRequest> PasswordResetRequest::json{kPasswordResetRequestFields};

constexpr JsonField<ResendVerificationRequest> kResendVerificationRequestFields[] = {
    jsonMember<&ResendVerificationRequest::email>("email"),
};

const JsonFields<ResendVerificationRequest> ResendVerificationRequest::json{
    kResendVerificationRequestFields};

}  // namespace varnu
