#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "wire/WireAgentHosts.h"
#include "wire/WireAgentUsers.h"
#include "wire/WireEnrolment.h"
#include "wire/WireHostLifecycle.h"
#include "wire/WireHosts.h"
#include "wire/WireOrphans.h"

namespace varnu {

class APIClient;

// The answer of a request whose answer body says nothing.
struct HostsDone {};

// The control-plane calls of the hosts store, and nothing else: the host list and the
// invitations addressed to the person, each host's lifecycle (updates, tokens, removing,
// leaving, ping, nickname, device codes), its details (browse roots, coding agents, orphan
// sessions) and its people (mappings and e-mail invitations). `live` wraps the wire calls;
// tests play the control plane. Failures are thrown (APIError, HostsFailure, or anything
// else). A task a call hands out refers to nothing of the function that made it.
struct HostsCalls {
    template <typename T>
    using Call = std::function<QCoro::Task<T>(QString hostId)>;

    std::function<QCoro::Task<AgentHostsResponse>()> hosts;
    std::function<QCoro::Task<IncomingInvitationsResponse>()> myInvitations;
    std::function<QCoro::Task<HostsDone>(QString token)> acceptInvitation;

    std::function<QCoro::Task<HostsDone>(QString hostId, bool force)> upgrade;
    std::function<QCoro::Task<AgentTokenResponse>()> mintEnrollmentToken;
    Call<AgentTokenResponse> mintJoinToken;
    Call<HostsDone> remove;
    Call<HostsDone> revoke;
    Call<std::optional<LeaveHostResponse>> leave;
    Call<HostPingResponse> ping;
    std::function<QCoro::Task<HostsDone>(QString hostId, std::optional<QString> nickname)> rename;
    std::function<QCoro::Task<DeviceCodePeekResponse>(QString code)> peekDeviceCode;
    std::function<QCoro::Task<ApproveDeviceResponse>(QString code)> approveDeviceCode;

    Call<BrowseRootsResponse> browseRoots;
    std::function<QCoro::Task<HostsDone>(QString hostId, std::vector<QString> paths)> saveRoots;
    std::function<QCoro::Task<HostCLIsResponse>(QString hostId, bool refresh)> clis;
    Call<OrphansResponse> orphans;
    std::function<QCoro::Task<CloseOrphanResponse>(QString hostId, QString workspaceId)>
        closeOrphan;

    Call<AgentUsersResponse> users;
    Call<AgentUserCandidatesResponse> candidates;
    std::function<QCoro::Task<HostsDone>(QString hostId, QString userId, QString status)>
        setUserStatus;
    std::function<QCoro::Task<HostsDone>(QString hostId, QString rowId)> removeUser;
    std::function<QCoro::Task<AddAgentUserResponse>(QString hostId, AddAgentUserRequest)> addUser;
    Call<AgentInvitationsResponse> invitations;
    std::function<QCoro::Task<SendAgentInvitationResponse>(QString hostId,
                                                           SendAgentInvitationRequest)>
        sendInvitation;
    std::function<QCoro::Task<HostsDone>(QString hostId, QString invitationId)> withdrawInvitation;

    // The calls over the app's client; once the client is gone each fails as not ready.
    static HostsCalls live(APIClient& api);
};

}  // namespace varnu
