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
    QJsonObject toJson() const;
    static LoginRequest fromJson(const JsonReader& r);
};

struct SessionUser {
    QString id;
    QString email;
    std::optional<QString> displayName;
    std::optional<bool> isPlatformAdmin;
    bool operator==(const SessionUser&) const = default;
    static SessionUser fromJson(const JsonReader& r);
    QJsonObject toJson() const;
};

// A session grant: the answer of sign-in, single-sign-on exchange and completion.
struct LoginResponse {
    QString accessToken;
    qint64 expiresIn = 0;  // seconds from receipt
    QString refreshToken;
    QDateTime refreshExpiresAt;
    SessionUser user;
    bool operator==(const LoginResponse&) const = default;
    static LoginResponse fromJson(const JsonReader& r);
    QJsonObject toJson() const;
};

struct RefreshRequest {
    QString refreshToken;
    bool operator==(const RefreshRequest&) const = default;
    QJsonObject toJson() const;
    static RefreshRequest fromJson(const JsonReader& r);
};

struct RefreshResponse {
    QString accessToken;
    qint64 expiresIn = 0;
    QString refreshToken;
    QDateTime refreshExpiresAt;
    bool operator==(const RefreshResponse&) const = default;
    static RefreshResponse fromJson(const JsonReader& r);
    QJsonObject toJson() const;
};

struct LogoutRequest {
    QString refreshToken;
    std::optional<QString> deviceFingerprint;
    bool operator==(const LogoutRequest&) const = default;
    QJsonObject toJson() const;
    static LogoutRequest fromJson(const JsonReader& r);
};

struct RevokeOtherSessionsRequest {
    std::optional<QString> keepRefreshToken;
    std::optional<QString> keepFingerprint;
    bool operator==(const RevokeOtherSessionsRequest&) const = default;
    QJsonObject toJson() const;
    static RevokeOtherSessionsRequest fromJson(const JsonReader& r);
};

struct RevokeOtherSessionsResponse {
    std::optional<QString> accessToken;
    bool operator==(const RevokeOtherSessionsResponse&) const = default;
    static RevokeOtherSessionsResponse fromJson(const JsonReader& r);
    QJsonObject toJson() const;
};

// A single-sign-on provider; `id` is the provider segment of the start and link URLs.
struct SsoProvider {
    QString id;
    QString label;
    bool operator==(const SsoProvider&) const = default;
    static SsoProvider fromJson(const JsonReader& r);
    QJsonObject toJson() const;
};

// Rows are read leniently: a row without a usable id is skipped, a blank label falls back
// to the id; a value of the wrong type still fails the whole answer.
struct SsoProvidersResponse {
    std::vector<SsoProvider> providers;
    bool inviteRequired = true;
    bool operator==(const SsoProvidersResponse&) const = default;
    static SsoProvidersResponse fromJson(const JsonReader& r);
    QJsonObject toJson() const;
};

// The verifier travels under "code_verifier".
struct SsoExchangeRequest {
    QString code;
    QString codeVerifier;
    bool operator==(const SsoExchangeRequest&) const = default;
    QJsonObject toJson() const;
    static SsoExchangeRequest fromJson(const JsonReader& r);
};

struct SsoCompleteRequest {
    QString requestId;
    QString inviteCode;
    QString codeVerifier;
    bool operator==(const SsoCompleteRequest&) const = default;
    QJsonObject toJson() const;
    static SsoCompleteRequest fromJson(const JsonReader& r);
};

struct SsoCompletePending {
    std::optional<QString> status;  // "email_verification_sent"
    std::optional<QString> email;
    bool operator==(const SsoCompletePending&) const = default;
    static SsoCompletePending fromJson(const JsonReader& r);
    QJsonObject toJson() const;
};

struct SignupRequest {
    QString email;
    QString password;
    std::optional<QString> displayName;
    std::optional<QString> inviteCode;
    bool operator==(const SignupRequest&) const = default;
    QJsonObject toJson() const;
    static SignupRequest fromJson(const JsonReader& r);
};

struct PasswordResetRequest {
    QString email;
    bool operator==(const PasswordResetRequest&) const = default;
    QJsonObject toJson() const;
    static PasswordResetRequest fromJson(const JsonReader& r);
};

struct ResendVerificationRequest {
    QString email;
    bool operator==(const ResendVerificationRequest&) const = default;
    QJsonObject toJson() const;
    static ResendVerificationRequest fromJson(const JsonReader& r);
};

}  // namespace varnu
