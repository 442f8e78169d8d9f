/*
 * Builds the table of calls that the hosts store uses to reach the control plane. Its entries are
 * small lambdas that share a guarded pointer to the client, look the client up when they are
 * called and pass their arguments on to a wire function. Nothing is sent while the table is being
 * built. Requests whose answer carries nothing are wrapped so that they too produce a value.
 */
#include "features/hosts/HostsCalls.h"

#include <QPointer>

#include "features/hosts/HostsFailure.h"
#include "wire/APIClient.h"

namespace varnu {

namespace {
// The task is taken by value, so this coroutine's frame owns it until it has finished. An
// exception from the request passes straight through to whoever awaits the result.
QCoro::Task<HostsDone> hostsDoneAfter(QCoro::Task<> call) {
    co_await std::move(call);
    co_return HostsDone{};
}

// The lambdas below are not coroutines, so this throws while the call is being made, before there
// is a task. A caller must guard the call itself and not just the co_await.
APIClient& hostsClient(const QPointer<APIClient>& client) {
    if (!client)
        throw HostsFailure::notReady();
    return *client;
}
}  // namespace

HostsCalls HostsCalls::live(APIClient& api) {
    // QPointer turns null when the client is destroyed, which lets the table and its copies
    // outlive the client.
    const QPointer<APIClient> c(&api);
    HostsCalls calls;
    calls.hosts = [c] { return fetchAgentHosts(hostsClient(c)); };
    calls.myInvitations = [c] { return myAgentInvitations(hostsClient(c)); };
    calls.acceptInvitation = [c](QString token) {
        return hostsDoneAfter(acceptAgentInvitation(hostsClient(c), std::move(token)));
    };

    // The parameters end when the lambda returns, while the task may still be running; they are
    // therefore moved on, and nothing may keep a reference to them.
    calls.upgrade = [c](QString hostId, bool force) {
        return hostsDoneAfter(upgradeHost(hostsClient(c), std::move(hostId), force));
    };
    // Inside this class the plain name would find the field of the same name, so the namespace is
    // needed to reach the free function.
    calls.mintEnrollmentToken = [c] { return varnu::mintEnrollmentToken(hostsClient(c)); };
    calls.mintJoinToken = [c](QString hostId) {
        return varnu::mintJoinToken(hostsClient(c), std::move(hostId));
    };
    calls.remove = [c](QString hostId) {
        return hostsDoneAfter(deleteHost(hostsClient(c), std::move(hostId)));
    };
    calls.revoke = [c](QString hostId) {
        return hostsDoneAfter(revokeHost(hostsClient(c), std::move(hostId)));
    };
    // Leaving and pinging have answers that callers read, so they are passed on unwrapped.
    calls.leave = [c](QString hostId) { return leaveHost(hostsClient(c), std::move(hostId)); };
    calls.ping = [c](QString hostId) { return pingHost(hostsClient(c), std::move(hostId)); };
    calls.rename = [c](QString hostId, std::optional<QString> nickname) {
        return hostsDoneAfter(renameHost(hostsClient(c), std::move(hostId), std::move(nickname)));
    };
    calls.peekDeviceCode = [c](QString code) {
        return varnu::peekDeviceCode(hostsClient(c), std::move(code));
    };
    calls.approveDeviceCode = [c](QString code) {
        return varnu::approveDeviceCode(hostsClient(c), std::move(code));
    };

    calls.browseRoots = [c](QString hostId) {
        return varnu::browseRoots(hostsClient(c), std::move(hostId));
    };
    calls.saveRoots = [c](QString hostId, std::vector<QString> paths) {
        return hostsDoneAfter(setBrowseRoots(hostsClient(c), std::move(hostId), std::move(paths)));
    };
    calls.clis = [c](QString hostId, bool refresh) {
        return hostCLIs(hostsClient(c), std::move(hostId), refresh);
    };
    calls.orphans = [c](QString hostId) { return hostOrphans(hostsClient(c), std::move(hostId)); };
    calls.closeOrphan = [c](QString hostId, QString workspaceId) {
        return closeHostOrphan(hostsClient(c), std::move(hostId), std::move(workspaceId));
    };

    calls.users = [c](QString hostId) { return agentUsers(hostsClient(c), std::move(hostId)); };
    calls.candidates = [c](QString hostId) {
        return agentUserCandidates(hostsClient(c), std::move(hostId));
    };
    calls.setUserStatus = [c](QString hostId, QString userId, QString status) {
        return hostsDoneAfter(setAgentUserStatus(hostsClient(c), std::move(hostId),
                                                 std::move(userId), std::move(status)));
    };
    // This takes the id of a row where setUserStatus takes the id of a user. Both are plain
    // strings, so the compiler won't notice a swap.
    calls.removeUser = [c](QString hostId, QString rowId) {
        return hostsDoneAfter(removeAgentUser(hostsClient(c), std::move(hostId), std::move(rowId)));
    };
    calls.addUser = [c](QString hostId, AddAgentUserRequest request) {
        return addAgentUser(hostsClient(c), std::move(hostId), std::move(request));
    };
    calls.invitations = [c](QString hostId) {
        return agentInvitations(hostsClient(c), std::move(hostId));
    };
    calls.sendInvitation = [c](QString hostId, SendAgentInvitationRequest request) {
        return sendAgentInvitation(hostsClient(c), std::move(hostId), std::move(request));
    };
    calls.withdrawInvitation = [c](QString hostId, QString invitationId) {
        return hostsDoneAfter(
            withdrawAgentInvitation(hostsClient(c), std::move(hostId), std::move(invitationId)));
    };
    // A field without an assignment above would be an empty std::function, which throws
    // std::bad_function_call when called; a new field needs its line here.
    return calls;
}

}  // namespace varnu
