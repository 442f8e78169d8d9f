#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <optional>

#include "wire/WireAccount.h"

namespace varnu {

class APIClient;

// The control-plane calls of the team tab, and nothing else: the roster of an organisation,
// its invitations and its members' roles. `live` wraps the wire calls; tests play the
// control plane. Failures are thrown (APIError, or anything else). A task a call hands out
// refers to nothing of the function that made it.
struct TeamCalls {
    std::function<QCoro::Task<AccountMembersResponse>(QString accountId)> members;
    std::function<QCoro::Task<CreatedInvitation>(QString accountId, CreateInvitationRequest)>
        invite;
    std::function<QCoro::Task<SetMemberRoleResponse>(QString accountId, QString userId,
                                                     AccountRole role)>
        setRole;
    std::function<QCoro::Task<>(QString accountId, QString userId)> removeMember;
    std::function<QCoro::Task<>(QString accountId, QString invitationId)> revokeInvitation;

    // The calls over the app's client, which must outlive them.
    static TeamCalls live(APIClient& api);
};

// The calls of the invites tab: the person's invite codes, minting one and revoking one.
struct InvitesCalls {
    std::function<QCoro::Task<MyBetaInvitesResponse>()> mine;
    std::function<QCoro::Task<BetaInvite>(std::optional<QString> email,
                                          std::optional<QString> note)>
        mint;
    std::function<QCoro::Task<>(QString inviteId)> revoke;

    // The calls over the app's client, which must outlive them.
    static InvitesCalls live(APIClient& api);
};

}  // namespace varnu
