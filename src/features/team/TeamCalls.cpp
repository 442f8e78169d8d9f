/*
 * Binds the team and invites call tables to the wire functions. Each live() fills its struct with
 * lambdas that pass their arguments on to one client and return the task they get, so errors and
 * deadlines are left to the models that use them.
 */
#include "features/team/TeamCalls.h"

namespace varnu {

TeamCalls TeamCalls::live(APIClient& api) {
    // The lambdas copy this pointer, so the returned table refers to nothing local to live().
    APIClient* client = &api;
    TeamCalls calls;
    calls.members = [client](QString accountId) {
        return accountMembers(*client, std::move(accountId));
    };
    calls.invite = [client](QString accountId, CreateInvitationRequest request) {
        return createInvitation(*client, std::move(accountId), std::move(request));
    };
    calls.setRole = [client](QString accountId, QString userId, AccountRole role) {
        return setMemberRole(*client, std::move(accountId), std::move(userId), role);
    };
    // The varnu:: is needed here and for revokeInvitation: inside this struct the bare name finds
    // the std::function member, not the wire function.
    calls.removeMember = [client](QString accountId, QString userId) {
        return varnu::removeMember(*client, std::move(accountId), std::move(userId));
    };
    calls.revokeInvitation = [client](QString accountId, QString invitationId) {
        return varnu::revokeInvitation(*client, std::move(accountId), std::move(invitationId));
    };
    return calls;
}

InvitesCalls InvitesCalls::live(APIClient& api) {
    APIClient* client = &api;
    InvitesCalls calls;
    calls.mine = [client] { return myBetaInvites(*client); };
    calls.mint = [client](std::optional<QString> email, std::optional<QString> note) {
        return mintBetaInvite(*client, std::move(email), std::move(note));
    };
    calls.revoke = [client](QString inviteId) {
        return revokeBetaInvite(*client, std::move(inviteId));
    };
    return calls;
}

}  // namespace varnu
