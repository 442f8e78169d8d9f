#include "wire/WireMe.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

MeUser MeUser::fromJson(const JsonReader& r) {
    MeUser u;
    u.id = r.required<QString>("id");
    u.email = r.required<QString>("email");
    u.displayName = r.optional<QString>("displayName");
    u.isPlatformAdmin = r.optional<bool>("isPlatformAdmin");
    u.firstName = r.optional<QString>("firstName");
    u.lastName = r.optional<QString>("lastName");
    u.companyName = r.optional<QString>("companyName");
    u.jobRole = r.optional<QString>("jobRole");
    u.terminalTheme = r.optional<QString>("terminalTheme");
    u.profileComplete = r.optional<bool>("profileComplete");
    return u;
}

QJsonObject MeUser::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("email", email)
        .setIfPresent("displayName", displayName)
        .setIfPresent("isPlatformAdmin", isPlatformAdmin)
        .setIfPresent("firstName", firstName)
        .setIfPresent("lastName", lastName)
        .setIfPresent("companyName", companyName)
        .setIfPresent("jobRole", jobRole)
        .setIfPresent("terminalTheme", terminalTheme)
        .setIfPresent("profileComplete", profileComplete)
        .object();
}

AccountSummary AccountSummary::fromJson(const JsonReader& r) {
    AccountSummary a;
    a.id = r.required<QString>("id");
    a.name = r.value<QString>("name", a.name);
    a.role = r.value<QString>("role", a.role);
    a.status = r.value<QString>("status", a.status);
    a.suspendedAt = r.optional<QDateTime>("suspendedAt");
    a.suspendedReason = r.optional<QString>("suspendedReason");
    a.subscriptionStatus = r.optional<QString>("subscriptionStatus");
    a.createdAt = r.optional<QDateTime>("createdAt");
    a.needsAttention = r.value<bool>("needsAttention", false);
    return a;
}

QJsonObject AccountSummary::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("name", name)
        .set("role", role)
        .set("status", status)
        .setIfPresent("suspendedAt", suspendedAt)
        .setIfPresent("suspendedReason", suspendedReason)
        .setIfPresent("subscriptionStatus", subscriptionStatus)
        .setIfPresent("createdAt", createdAt)
        .set("needsAttention", needsAttention)
        .object();
}

Broadcast Broadcast::fromJson(const JsonReader& r) {
    return {r.required<QString>("id"), r.required<QString>("kind"), r.required<QString>("severity"),
            r.required<QString>("message"), r.optional<QDateTime>("endsAt")};
}

QJsonObject Broadcast::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("kind", kind)
        .set("severity", severity)
        .set("message", message)
        .setIfPresent("endsAt", endsAt)
        .object();
}

MeResponse MeResponse::fromJson(const JsonReader& r) {
    MeResponse m;
    m.user = r.required<MeUser>("user");
    m.currentAccount = r.optional<AccountSummary>("currentAccount");
    m.accounts = r.value<std::vector<AccountSummary>>("accounts", {});
    m.broadcasts = r.value<std::vector<Broadcast>>("broadcasts", {});
    m.featureFlags = r.value<std::map<QString, bool>>("featureFlags", {});
    return m;
}

QJsonObject MeResponse::toJson() const {
    return JsonWriter()
        .set("user", user)
        .setIfPresent("currentAccount", currentAccount)
        .set("accounts", accounts)
        .set("broadcasts", broadcasts)
        .set("featureFlags", featureFlags)
        .object();
}

std::optional<TerminalTheme> parseTerminalTheme(const std::optional<QString>& raw) {
    if (!raw)
        return std::nullopt;
    for (TerminalTheme t : {TerminalTheme::autoTheme, TerminalTheme::dark, TerminalTheme::light,
                            TerminalTheme::unknown})
        if (*raw == terminalThemeRaw(t))
            return t;
    return std::nullopt;
}

QString terminalThemeRaw(TerminalTheme theme) {
    switch (theme) {
        case TerminalTheme::autoTheme:
            return QStringLiteral("auto");
        case TerminalTheme::dark:
            return QStringLiteral("dark");
        case TerminalTheme::light:
            return QStringLiteral("light");
        case TerminalTheme::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

QJsonObject SwitchAccountRequest::toJson() const {
    return JsonWriter().set("accountId", accountId).object();
}
SwitchAccountRequest SwitchAccountRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("accountId")};
}

QJsonObject UpdateMeRequest::toJson() const {
    JsonWriter w;
    if (displayName) {
        if (*displayName)
            w.set("displayName", **displayName);
        else
            w.setNull("displayName");
    }
    w.setIfPresent("terminalTheme", terminalTheme);
    return w.object();
}
UpdateMeRequest UpdateMeRequest::fromJson(const JsonReader& r) {
    UpdateMeRequest u;
    if (r.object().contains(QLatin1StringView("displayName")))
        u.displayName = r.optional<QString>("displayName");
    u.terminalTheme = r.optional<QString>("terminalTheme");
    return u;
}

QJsonObject ChangePasswordRequest::toJson() const {
    return JsonWriter()
        .set("currentPassword", currentPassword)
        .set("newPassword", newPassword)
        .object();
}
ChangePasswordRequest ChangePasswordRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("currentPassword"), r.required<QString>("newPassword")};
}

QJsonObject CompleteProfileRequest::toJson() const {
    return JsonWriter()
        .set("firstName", firstName)
        .set("lastName", lastName)
        .setIfPresent("companyName", companyName)
        .setIfPresent("jobRole", jobRole)
        .set("surface", surface)
        .set("acceptTos", acceptTos)
        .set("acceptPrivacy", acceptPrivacy)
        .object();
}
CompleteProfileRequest CompleteProfileRequest::fromJson(const JsonReader& r) {
    CompleteProfileRequest c;
    c.firstName = r.required<QString>("firstName");
    c.lastName = r.required<QString>("lastName");
    c.companyName = r.optional<QString>("companyName");
    c.jobRole = r.optional<QString>("jobRole");
    c.surface = r.required<QString>("surface");
    c.acceptTos = r.required<bool>("acceptTos");
    c.acceptPrivacy = r.required<bool>("acceptPrivacy");
    return c;
}

QJsonObject DeleteAccountRequest::toJson() const {
    return JsonWriter().set("confirm", confirm).object();
}
DeleteAccountRequest DeleteAccountRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("confirm")};
}

QJsonObject SetCursorApiKeyRequest::toJson() const {
    return JsonWriter().set("apiKey", apiKey).object();
}
SetCursorApiKeyRequest SetCursorApiKeyRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("apiKey")};
}

CursorApiKeyStatus CursorApiKeyStatus::fromJson(const JsonReader& r) {
    return {r.required<bool>("set"), r.optional<QString>("hint")};
}
QJsonObject CursorApiKeyStatus::toJson() const {
    return JsonWriter().set("set", set).setIfPresent("hint", hint).object();
}

QCoro::Task<MeResponse> fetchMe(APIClient& api) {
    QCoro::Task<MeResponse> read = api.get<MeResponse>(Endpoints::url(QStringLiteral("me")));
    co_return co_await std::move(read);
}

QCoro::Task<> switchAccount(APIClient& api, QString accountId) {
    QCoro::Task<QByteArray> send = api.post(Endpoints::url(QStringLiteral("me/current-account")),
                                            SwitchAccountRequest{std::move(accountId)});
    co_await std::move(send);
}

QCoro::Task<CursorApiKeyStatus> cursorApiKeyStatus(APIClient& api) {
    QCoro::Task<CursorApiKeyStatus> read =
        api.get<CursorApiKeyStatus>(Endpoints::url(QStringLiteral("me/cursor-api-key")));
    co_return co_await std::move(read);
}

QCoro::Task<> updateMe(APIClient& api, UpdateMeRequest request) {
    QCoro::Task<QByteArray> send = api.patch(Endpoints::url(QStringLiteral("me")), request);
    co_await std::move(send);
}

QCoro::Task<> changePassword(APIClient& api, ChangePasswordRequest request) {
    QCoro::Task<QByteArray> send = api.post(Endpoints::url(QStringLiteral("me/password")), request);
    co_await std::move(send);
}

QCoro::Task<> deleteMe(APIClient& api) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringLiteral("me/delete-account")), DeleteAccountRequest{});
    co_await std::move(send);
}

QCoro::Task<> setCursorApiKey(APIClient& api, QString apiKey) {
    QCoro::Task<QByteArray> send = api.put(Endpoints::url(QStringLiteral("me/cursor-api-key")),
                                           SetCursorApiKeyRequest{std::move(apiKey)});
    co_await std::move(send);
}

QCoro::Task<> clearCursorApiKey(APIClient& api) {
    QCoro::Task<QByteArray> send = api.del(Endpoints::url(QStringLiteral("me/cursor-api-key")));
    co_await std::move(send);
}

}  // namespace varnu
