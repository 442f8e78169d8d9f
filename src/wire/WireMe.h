#pragma once

// The signed-in user, the organisations and the user's own account-settings requests.

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

struct MeUser {
    QString id;
    QString email;
    std::optional<QString> displayName;
    std::optional<bool> isPlatformAdmin;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> companyName;
    std::optional<QString> jobRole;
    std::optional<QString> terminalTheme;  // raw TerminalTheme text
    std::optional<bool> profileComplete;   // only true counts as complete

    bool isProfileComplete() const { return profileComplete == true; }
    static const JsonFields<MeUser> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// One organisation of the user. Identified, compared and hashed by `id` alone.
struct AccountSummary {
    QString id;
    QString name = QStringLiteral("(unnamed)");
    QString role = QStringLiteral("member");
    QString status = QStringLiteral("active");  // "suspended" is the one special value
    std::optional<QDateTime> suspendedAt;
    std::optional<QString> suspendedReason;
    std::optional<QString> subscriptionStatus;
    std::optional<QDateTime> createdAt;
    bool needsAttention = false;

    bool operator==(const AccountSummary& other) const { return id == other.id; }
    static const JsonFields<AccountSummary> json;
    QJsonObject toJson() const { return json.write(*this); }
};

inline size_t qHash(const AccountSummary& a, size_t seed = 0) {
    return qHash(a.id, seed);
}

struct Broadcast {
    QString id;
    QString kind;
    QString severity;
    QString message;
    std::optional<QDateTime> endsAt;

    bool operator==(const Broadcast&) const = default;
    static const JsonFields<Broadcast> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// The answer of GET "me".
struct MeResponse {
    MeUser user;
    std::optional<AccountSummary> currentAccount;
    std::vector<AccountSummary> accounts;
    std::vector<Broadcast> broadcasts;
    std::map<QString, bool> featureFlags;

    static const JsonFields<MeResponse> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// The terminal colour preference. Only "dark" and "light" pin the terminal colours.
enum class TerminalTheme { autoTheme, dark, light, unknown };
// Exact, case-sensitive match of "auto", "dark", "light", "unknown"; nullopt otherwise.
std::optional<TerminalTheme> parseTerminalTheme(const std::optional<QString>& raw);
QString terminalThemeRaw(TerminalTheme theme);

// POST "me/current-account"
struct SwitchAccountRequest {
    QString accountId;
    static const JsonFields<SwitchAccountRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// PATCH "me". `displayName`: nullopt leaves it unchanged, an inner nullopt clears it
// (written as null), a text sets it.
struct UpdateMeRequest {
    std::optional<std::optional<QString>> displayName;
    std::optional<QString> terminalTheme;
    QJsonObject toJson() const;
    static UpdateMeRequest fromJson(const JsonReader& r);
};

// POST "me/password"
struct ChangePasswordRequest {
    QString currentPassword;
    QString newPassword;
    static const JsonFields<ChangePasswordRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// POST "me/profile"
struct CompleteProfileRequest {
    QString firstName;
    QString lastName;
    std::optional<QString> companyName;
    std::optional<QString> jobRole;
    QString surface = QStringLiteral("macos");
    bool acceptTos = true;
    bool acceptPrivacy = true;
    static const JsonFields<CompleteProfileRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// POST "me/delete-account"
struct DeleteAccountRequest {
    QString confirm = QStringLiteral("DELETE");
    static const JsonFields<DeleteAccountRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// PUT "me/cursor-api-key"; DELETE without a body clears the key.
struct SetCursorApiKeyRequest {
    QString apiKey;
    static const JsonFields<SetCursorApiKeyRequest> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// GET "me/cursor-api-key". The service never returns the key itself, only a hint.
struct CursorApiKeyStatus {
    bool set = false;
    std::optional<QString> hint;
    bool operator==(const CursorApiKeyStatus&) const = default;
    static const JsonFields<CursorApiKeyStatus> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// GET "me": the signed-in user, their organisations and broadcasts.
QCoro::Task<MeResponse> fetchMe(APIClient& api);
// POST "me/current-account": makes `accountId` the user's current organisation.
QCoro::Task<> switchAccount(APIClient& api, QString accountId);
// GET "me/cursor-api-key": whether the user has a Cursor API key stored, and its hint.
QCoro::Task<CursorApiKeyStatus> cursorApiKeyStatus(APIClient& api);
// PATCH "me": the display name and the terminal colours; the answer is not read.
QCoro::Task<> updateMe(APIClient& api, UpdateMeRequest request);
// POST "me/password": a 401 "invalid_current_password" comes back as it is, without a
// refresh of the session.
QCoro::Task<> changePassword(APIClient& api, ChangePasswordRequest request);
// POST "me/delete-account": deletes the signed-in user's account.
QCoro::Task<> deleteMe(APIClient& api);
// PUT and DELETE "me/cursor-api-key".
QCoro::Task<> setCursorApiKey(APIClient& api, QString apiKey);
QCoro::Task<> clearCursorApiKey(APIClient& api);

}  // namespace varnu
