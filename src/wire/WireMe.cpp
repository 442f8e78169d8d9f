/*
 * Maps the signed-in user's account data and settings requests to JSON members, and sends most of
 * those requests. Each record except UpdateMeRequest has a constexpr table pairing a JSON name
 * with a struct field; its static json object is built from that table, and the header's toJson
 * writes through it. UpdateMeRequest is converted by hand, because it must tell an absent member
 * from a null one. The coroutines at the end get a task from the caller's APIClient and await it,
 * so the client must outlive them.
 */
#include "wire/WireMe.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

// The theme stays plain text in this record, so a value without an enumerator is still held as
// text; parseTerminalTheme converts it when the enum is needed.
constexpr JsonField<MeUser> kMeUserFields[] = {
    jsonMember<&MeUser::id>("id"),
    jsonMember<&MeUser::email>("email"),
    jsonMember<&MeUser::displayName>("displayName"),
    jsonMember<&MeUser::isPlatformAdmin>("isPlatformAdmin"),
    jsonMember<&MeUser::firstName>("firstName"),
    jsonMember<&MeUser::lastName>("lastName"),
    jsonMember<&MeUser::companyName>("companyName"),
    jsonMember<&MeUser::jobRole>("jobRole"),
    jsonMember<&MeUser::terminalTheme>("terminalTheme"),
    jsonMember<&MeUser::profileComplete>("profileComplete"),
};

const JsonFields<MeUser> MeUser::json{kMeUserFields};

// The fields going through jsonMemberOr are the plain ones with a default in the struct, such as
// "member" for role; id and the optional fields go through jsonMember.
constexpr JsonField<AccountSummary> kAccountSummaryFields[] = {
    jsonMember<&AccountSummary::id>("id"),
    jsonMemberOr<&AccountSummary::name>("name"),
    jsonMemberOr<&AccountSummary::role>("role"),
    jsonMemberOr<&AccountSummary::status>("status"),
    jsonMember<&AccountSummary::suspendedAt>("suspendedAt"),
    jsonMember<&AccountSummary::suspendedReason>("suspendedReason"),
    jsonMember<&AccountSummary::subscriptionStatus>("subscriptionStatus"),
    jsonMember<&AccountSummary::createdAt>("createdAt"),
    jsonMemberOr<&AccountSummary::needsAttention>("needsAttention"),
};

const JsonFields<AccountSummary> AccountSummary::json{kAccountSummaryFields};

constexpr JsonField<Broadcast> kBroadcastFields[] = {
    jsonMember<&Broadcast::id>("id"),
    jsonMember<&Broadcast::kind>("kind"),
    jsonMember<&Broadcast::severity>("severity"),
    jsonMember<&Broadcast::message>("message"),
    jsonMember<&Broadcast::endsAt>("endsAt"),
};

const JsonFields<Broadcast> Broadcast::json{kBroadcastFields};

constexpr JsonField<MeResponse> kMeResponseFields[] = {
    jsonMember<&MeResponse::user>("user"),
    jsonMember<&MeResponse::currentAccount>("currentAccount"),
    jsonMemberOr<&MeResponse::accounts>("accounts"),
    jsonMemberOr<&MeResponse::broadcasts>("broadcasts"),
    jsonMemberOr<&MeResponse::featureFlags>("featureFlags"),
};

const JsonFields<MeResponse> MeResponse::json{kMeResponseFields};

// Compares the text with what terminalThemeRaw gives for each listed enumerator, so the spellings
// live in one place. "dark" gives TerminalTheme::dark and "Dark" gives nullopt, while the text
// "unknown" gives TerminalTheme::unknown, so a caller has to handle nullopt and unknown
// separately.
std::optional<TerminalTheme> parseTerminalTheme(const std::optional<QString>& raw) {
    if (!raw)
        return std::nullopt;
    // A new enumerator must be added to this list as well as to the switch in terminalThemeRaw;
    // left out here, its own text would parse to nullopt.
    for (TerminalTheme t : {TerminalTheme::autoTheme, TerminalTheme::dark, TerminalTheme::light,
                            TerminalTheme::unknown})
        if (*raw == terminalThemeRaw(t))
            return t;
    return std::nullopt;
}

QString terminalThemeRaw(TerminalTheme theme) {
    // Without a default label, a compiler that checks enum switches can point out an enumerator
    // that has no case. A value outside the enum falls through to the same final text as unknown.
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

constexpr JsonField<SwitchAccountRequest> kSwitchAccountRequestFields[] = {
    jsonMember<&SwitchAccountRequest::accountId>("accountId"),
};

const JsonFields<SwitchAccountRequest> SwitchAccountRequest::json{kSwitchAccountRequestFields};

// Keeps the three states of displayName apart: an outer nullopt writes no member, an inner nullopt
// writes "displayName": null, and the text Ann writes "displayName": "Ann". Folding the first two
// together would clear the name on a request that changes just the theme.
QJsonObject UpdateMeRequest::toJson() const {
    JsonWriter w;
    if (displayName) {
        if (*displayName)
            w.set("displayName", **displayName);
        else
            w.setNull("displayName");
    }
    // This field has a single optional, so unlike displayName it has no separate state that asks
    // for clearing.
    w.setIfPresent("terminalTheme", terminalTheme);
    return w.object();
}
UpdateMeRequest UpdateMeRequest::fromJson(const JsonReader& r) {
    UpdateMeRequest u;
    // An absent member must leave the outer optional empty, so presence is tested before reading.
    // Assigning the inner optional engages the outer one even when the inner is nullopt, which is
    // how null comes back as "clear the name" and toJson writes it as null again.
    if (r.object().contains(QLatin1StringView("displayName")))
        u.displayName = r.optional<QString>("displayName");
    u.terminalTheme = r.optional<QString>("terminalTheme");
    return u;
}

constexpr JsonField<ChangePasswordRequest> kChangePasswordRequestFields[] = {
    jsonMember<&ChangePasswordRequest::currentPassword>("currentPassword"),
    jsonMember<&ChangePasswordRequest::newPassword>("newPassword"),
};

const JsonFields<ChangePasswordRequest> ChangePasswordRequest::json{kChangePasswordRequestFields};

constexpr JsonField<CompleteProfileRequest> kCompleteProfileRequestFields[] = {
    jsonMember<&CompleteProfileRequest::firstName>("firstName"),
    jsonMember<&CompleteProfileRequest::lastName>("lastName"),
    jsonMember<&CompleteProfileRequest::companyName>("companyName"),
    jsonMember<&CompleteProfileRequest::jobRole>("jobRole"),
    jsonMember<&CompleteProfileRequest::surface>("surface"),
    jsonMember<&CompleteProfileRequest::acceptTos>("acceptTos"),
    jsonMember<&CompleteProfileRequest::acceptPrivacy>("acceptPrivacy"),
};

const JsonFields<CompleteProfileRequest> CompleteProfileRequest::json{
    kCompleteProfileRequestFields};

constexpr JsonField<DeleteAccountRequest> kDeleteAccountRequestFields[] = {
    jsonMember<&DeleteAccountRequest::confirm>("confirm"),
};

const JsonFields<DeleteAccountRequest> DeleteAccountRequest::json{kDeleteAccountRequestFields};

constexpr JsonField<SetCursorApiKeyRequest> kSetCursorApiKeyRequestFields[] = {
    jsonMember<&SetCursorApiKeyRequest::apiKey>("apiKey"),
};

const JsonFields<SetCursorApiKeyRequest> SetCursorApiKeyRequest::json{
    kSetCursorApiKeyRequestFields};

constexpr JsonField<CursorApiKeyStatus> kCursorApiKeyStatusFields[] = {
    jsonMember<&CursorApiKeyStatus::set>("set"),
    jsonMember<&CursorApiKeyStatus::hint>("hint"),
};

const JsonFields<CursorApiKeyStatus> CursorApiKeyStatus::json{kCursorApiKeyStatusFields};

QCoro::Task<MeResponse> fetchMe(APIClient& api) {
    QCoro::Task<MeResponse> read = api.get<MeResponse>(Endpoints::url(QStringLiteral("me")));
    co_return co_await std::move(read);
}

QCoro::Task<> switchAccount(APIClient& api, QString accountId) {
    // The request object is a temporary that dies at the end of this statement, before the await,
    // so nothing may refer to it after that.
    QCoro::Task<QByteArray> send = api.post(Endpoints::url(QStringLiteral("me/current-account")),
                                            SwitchAccountRequest{std::move(accountId)});
    co_await std::move(send);
}

QCoro::Task<CursorApiKeyStatus> cursorApiKeyStatus(APIClient& api) {
    QCoro::Task<CursorApiKeyStatus> read =
        api.get<CursorApiKeyStatus>(Endpoints::url(QStringLiteral("me/cursor-api-key")));
    co_return co_await std::move(read);
}

// The request is taken by value, so the coroutine frame owns it for as long as the call is
// suspended; a reference could dangle once the caller moves on.
QCoro::Task<> updateMe(APIClient& api, UpdateMeRequest request) {
    QCoro::Task<QByteArray> send = api.patch(Endpoints::url(QStringLiteral("me")), request);
    co_await std::move(send);
}

QCoro::Task<> changePassword(APIClient& api, ChangePasswordRequest request) {
    QCoro::Task<QByteArray> send = api.post(Endpoints::url(QStringLiteral("me/password")), request);
    co_await std::move(send);
}

QCoro::Task<> deleteMe(APIClient& api) {
    // The default-built body carries the confirm text "DELETE" from the struct, so asking the user
    // for confirmation is up to the caller.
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
    // Same address as reading and storing the key; the HTTP method alone tells the three apart.
    QCoro::Task<QByteArray> send = api.del(Endpoints::url(QStringLiteral("me/cursor-api-key")));
    co_await std::move(send);
}

}  // namespace varnu
