/*
 * Declares plain value records for the requests and answers of sign-in, session renewal, sign-out,
 * single sign-on and sign-up. They hold data and compare member by member; most of their JSON work
 * goes through a static json object defined in the source file, which both directions share.
 * SsoProvidersResponse instead has its own reading and writing functions, because it filters and
 * completes rows. A std::optional member marks a value that a record can do without, and callers
 * must test it before use.
 */
#pragma once

// The sign-in, session and sign-up records.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

struct LoginRequest {
    QString email;
    QString password;
    bool operator==(const LoginRequest&) const = default;
    static const JsonFields<LoginRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

struct SessionUser {
    QString id;
    QString email;
    std::optional<QString> displayName;
    std::optional<bool> isPlatformAdmin;
    // An unset displayName differs from one set to an empty string, and an unset isPlatformAdmin
    // differs from false, so equality is stricter than what a user would see.
    bool operator==(const SessionUser&) const = default;
    static const JsonFields<SessionUser> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// A session grant: the answer of sign-in, single-sign-on exchange and completion.
struct LoginResponse {
    QString accessToken;
    qint64 expiresIn = 0;  // seconds from receipt
    QString refreshToken;
    // A point in time, unlike expiresIn, which is a length. With expiresIn 900 and receipt at
    // 12:00:00, the access token ends at 12:15:00, so the caller has to note the time of receipt.
    QDateTime refreshExpiresAt;
    SessionUser user;
    bool operator==(const LoginResponse&) const = default;
    static const JsonFields<LoginResponse> json;
    QJsonObject toJson() const { return json.write(*this); }
};

struct RefreshRequest {
    QString refreshToken;
    bool operator==(const RefreshRequest&) const = default;
    static const JsonFields<RefreshRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// Carries no user, so a caller that needs the SessionUser must keep the one from sign-in. The
// refresh token and its expiry come along with the access token and belong together with it.
struct RefreshResponse {
    QString accessToken;
    // A length of time as in LoginResponse, under the same key. The initial 0 means that a record
    // not yet filled in grants no time at all.
    qint64 expiresIn = 0;
    QString refreshToken;
    QDateTime refreshExpiresAt;
    bool operator==(const RefreshResponse&) const = default;
    static const JsonFields<RefreshResponse> json;
    QJsonObject toJson() const { return json.write(*this); }
};

struct LogoutRequest {
    QString refreshToken;
    // May be left unset, while the refresh token is a plain member of the request.
    std::optional<QString> deviceFingerprint;
    bool operator==(const LogoutRequest&) const = default;
    static const JsonFields<LogoutRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// Names what is to be kept, not what is to be ended. Both members are optional, so an empty
// request compiles and names nothing to keep.
struct RevokeOtherSessionsRequest {
    std::optional<QString> keepRefreshToken;
    std::optional<QString> keepFingerprint;
    bool operator==(const RevokeOtherSessionsRequest&) const = default;
    static const JsonFields<RevokeOtherSessionsRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

struct RevokeOtherSessionsResponse {
    // Test this before replacing a stored token, since an answer may come without one.
    std::optional<QString> accessToken;
    bool operator==(const RevokeOtherSessionsResponse&) const = default;
    static const JsonFields<RevokeOtherSessionsResponse> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// A single-sign-on provider; `id` is the provider segment of the start and link URLs.
struct SsoProvider {
    QString id;
    QString label;
    bool operator==(const SsoProvider&) const = default;
    static const JsonFields<SsoProvider> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// Rows are read leniently: a row without a usable id is skipped, a blank label falls back
// to the id; a value of the wrong type still fails the whole answer.
struct SsoProvidersResponse {
    std::vector<SsoProvider> providers;
    // Starts as true, so a record built without an answer also asks for an invite.
    bool inviteRequired = true;
    // The vector compares in order, so the same providers in another sequence count as a different
    // answer.
    bool operator==(const SsoProvidersResponse&) const = default;
    static SsoProvidersResponse fromJson(const JsonReader& r);
    QJsonObject toJson() const;
};

// The verifier travels under "code_verifier".
struct SsoExchangeRequest {
    QString code;
    QString codeVerifier;
    bool operator==(const SsoExchangeRequest&) const = default;
    static const JsonFields<SsoExchangeRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

struct SsoCompleteRequest {
    QString requestId;
    QString inviteCode;
    // Travels under "code_verifier", as in SsoExchangeRequest.
    QString codeVerifier;
    bool operator==(const SsoCompleteRequest&) const = default;
    static const JsonFields<SsoCompleteRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// Both members are optional, so a record with neither set is valid and says nothing about the
// outcome. LoginResponse is the record for a completion that grants a session.
struct SsoCompletePending {
    std::optional<QString> status;  // "email_verification_sent"
    std::optional<QString> email;
    bool operator==(const SsoCompletePending&) const = default;
    static const JsonFields<SsoCompletePending> json;
    QJsonObject toJson() const { return json.write(*this); }
};

struct SignupRequest {
    QString email;
    QString password;
    std::optional<QString> displayName;
    // Optional here, whereas SsoCompleteRequest holds its invite code as a plain string.
    std::optional<QString> inviteCode;
    bool operator==(const SignupRequest&) const = default;
    static const JsonFields<SignupRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

struct PasswordResetRequest {
    QString email;
    bool operator==(const PasswordResetRequest&) const = default;
    static const JsonFields<PasswordResetRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

struct ResendVerificationRequest {
    QString email;
    bool operator==(const ResendVerificationRequest&) const = default;
    static const JsonFields<ResendVerificationRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

}  // namespace varnu
