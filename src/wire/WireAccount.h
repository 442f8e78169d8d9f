#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QString>
#include <optional>

#include "wire/WireAudit.h"
#include "wire/WireBetaInvites.h"
#include "wire/WireTeam.h"

namespace varnu {

class APIClient;

// The account-area calls: organisations (accounts, on the wire), their roster, roles, team
// invitations, the audit trail and the signed-in user's invite codes. Identifiers go into
// the path as one segment each; "", "." and ".." are refused before anything is sent.
// Failures are APIError; a 2xx answer that is not the expected record is 200
// "decode_failed". The calls that return nothing accept any 2xx answer, empty or not.

QCoro::Task<AcceptInvitationResponse> acceptInvitation(APIClient& api, QString token);
QCoro::Task<CreatedAccount> createAccount(APIClient& api, QString name);
QCoro::Task<CreatedAccount> renameAccount(APIClient& api, QString accountId, QString name);
QCoro::Task<> leaveAccount(APIClient& api, QString accountId);
QCoro::Task<> deleteAccount(APIClient& api, QString accountId);
// One page, newest first: "limit" always, "before" (UTC with milliseconds) for older ones.
QCoro::Task<AuditResponse> audit(APIClient& api, QString accountId, qint64 limit,
                                 std::optional<QDateTime> before);
QCoro::Task<AccountMembersResponse> accountMembers(APIClient& api, QString accountId);
QCoro::Task<SetMemberRoleResponse> setMemberRole(APIClient& api, QString accountId, QString userId,
                                                 AccountRole role);
QCoro::Task<> removeMember(APIClient& api, QString accountId, QString userId);
QCoro::Task<CreatedInvitation> createInvitation(APIClient& api, QString accountId,
                                                CreateInvitationRequest request);
QCoro::Task<> revokeInvitation(APIClient& api, QString accountId, QString invitationId);

QCoro::Task<MyBetaInvitesResponse> myBetaInvites(APIClient& api);
QCoro::Task<BetaInvite> mintBetaInvite(APIClient& api, std::optional<QString> email,
                                       std::optional<QString> note);
QCoro::Task<> revokeBetaInvite(APIClient& api, QString inviteId);

// The audit cursor as it travels: "2025-03-04T05:06:07.089Z".
QString auditCursorText(const QDateTime& before);

}  // namespace varnu
