/*
 * Builds the account-area requests, awaits their answers and turns them into records. The reading
 * calls go through api.get, which yields the typed record; the changing calls await the raw bytes
 * and either decode them with Wire::decode or drop them. Nothing is kept between calls: each
 * coroutine owns its by-value arguments but holds the APIClient by reference, so the client must
 * stay alive while a call runs.
 */
#include "wire/WireAccount.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/Iso8601.h"

namespace varnu {

QString auditCursorText(const QDateTime& before) {
    return Iso8601::format(before);
}

// Needs only the token from the invitation, not an account id: the path is
// invitations/<token>/accept and no body is passed.
QCoro::Task<AcceptInvitationResponse> acceptInvitation(APIClient& api, QString token) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"invitations", token, "accept"}));
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<AcceptInvitationResponse>(bytes);
}

QCoro::Task<CreatedAccount> createAccount(APIClient& api, QString name) {
    QCoro::Task<QByteArray> send = api.post(Endpoints::url("accounts"), CreateAccountRequest{name});
    const QByteArray bytes = co_await std::move(send);
    // The answer wraps the account in an outer record; callers get only the inner one.
    co_return Wire::decode<CreateAccountResponse>(bytes).account;
}

QCoro::Task<CreatedAccount> renameAccount(APIClient& api, QString accountId, QString name) {
    UpdateAccountRequest body{name};
    QCoro::Task<QByteArray> send =
        api.patch(Endpoints::url(QStringList{"accounts", accountId}), body);
    const QByteArray bytes = co_await std::move(send);
    // A rename is answered in the same shape as a creation, hence the shared response type.
    co_return Wire::decode<CreateAccountResponse>(bytes).account;
}

QCoro::Task<> leaveAccount(APIClient& api, QString accountId) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"accounts", accountId, "leave"}));
    // The bytes are dropped undecoded, so the body of a successful answer can't fail the call; an
    // error still leaves through the await.
    co_await std::move(send);
}

QCoro::Task<> deleteAccount(APIClient& api, QString accountId) {
    QCoro::Task<QByteArray> send = api.del(Endpoints::url(QStringList{"accounts", accountId}));
    co_await std::move(send);
}

QCoro::Task<AuditResponse> audit(APIClient& api, QString accountId, qint64 limit,
                                 std::optional<QDateTime> before) {
    // With limit 50 and a cursor of 05:06:07.089 UTC on 4 March 2025, the query holds limit=50 and
    // before=2025-03-04T05:06:07.089Z. The limit is sent as given, with no range check here.
    Endpoints::Query query{{"limit", QString::number(limit)}};
    // Without a cursor the key is left out altogether, which asks for the newest page.
    if (before)
        query.insert("before", auditCursorText(*before));
    QCoro::Task<AuditResponse> read =
        api.get<AuditResponse>(Endpoints::url(QStringList{"accounts", accountId, "audit"}, query));
    co_return co_await std::move(read);
}

// The roster is read under "members", while changing or removing one person goes to "memberships"
// followed by the user's id.
QCoro::Task<AccountMembersResponse> accountMembers(APIClient& api, QString accountId) {
    QCoro::Task<AccountMembersResponse> read = api.get<AccountMembersResponse>(
        Endpoints::url(QStringList{"accounts", accountId, "members"}));
    co_return co_await std::move(read);
}

QCoro::Task<SetMemberRoleResponse> setMemberRole(APIClient& api, QString accountId, QString userId,
                                                 AccountRole role) {
    // The role travels as its wire word, not as the enum's number.
    SetMemberRoleRequest body{accountRoleWord(role)};
    QCoro::Task<QByteArray> send =
        api.patch(Endpoints::url(QStringList{"accounts", accountId, "memberships", userId}), body);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<SetMemberRoleResponse>(bytes);
}

QCoro::Task<> removeMember(APIClient& api, QString accountId, QString userId) {
    QCoro::Task<QByteArray> send =
        api.del(Endpoints::url(QStringList{"accounts", accountId, "memberships", userId}));
    co_await std::move(send);
}

QCoro::Task<CreatedInvitation> createInvitation(APIClient& api, QString accountId,
                                                CreateInvitationRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"accounts", accountId, "invitations"}), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<CreateInvitationResponse>(bytes).invitation;
}

QCoro::Task<> revokeInvitation(APIClient& api, QString accountId, QString invitationId) {
    QCoro::Task<QByteArray> send =
        api.del(Endpoints::url(QStringList{"accounts", accountId, "invitations", invitationId}));
    co_await std::move(send);
}

// A fixed path can be given as one text; revokeBetaInvite uses a list instead, so that the id
// stays a single segment.
QCoro::Task<MyBetaInvitesResponse> myBetaInvites(APIClient& api) {
    QCoro::Task<MyBetaInvitesResponse> read =
        api.get<MyBetaInvitesResponse>(Endpoints::url("me/beta-invites"));
    co_return co_await std::move(read);
}

QCoro::Task<BetaInvite> mintBetaInvite(APIClient& api, std::optional<QString> email,
                                       std::optional<QString> note) {
    // An absent email or note is handed on as absent, not as an empty text.
    MintBetaInviteRequest body{email, note};
    QCoro::Task<QByteArray> send = api.post(Endpoints::url("me/beta-invites"), body);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<MintBetaInviteResponse>(bytes).invite;
}

QCoro::Task<> revokeBetaInvite(APIClient& api, QString inviteId) {
    QCoro::Task<QByteArray> send =
        api.del(Endpoints::url(QStringList{"me", "beta-invites", inviteId}));
    co_await std::move(send);
}

}  // namespace varnu
