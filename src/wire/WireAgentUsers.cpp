/*
 * Maps the records about a host's UNIX users and invitations to JSON, and makes the calls that
 * read and change them. Lists come back decoded from api.get, while changes await raw bytes first.
 * Adding a user and sending an invitation decode those bytes strictly; the other changes ignore
 * them. The calls feed one another: ids and tokens read from a list are what the later changes put
 * into their paths, and usersUrl and invitationsUrl build the paths that belong to one host.
 */
#include "wire/WireAgentUsers.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

// All fields use plain jsonMember, so a row without unixUid is refused rather than read as 0. Only
// displayName and createdAt, optional in the struct, may be missing.
constexpr JsonField<AgentUserRow> kAgentUserRowFields[] = {
    jsonMember<&AgentUserRow::id>("id"),
    jsonMember<&AgentUserRow::userId>("userId"),
    jsonMember<&AgentUserRow::email>("email"),
    jsonMember<&AgentUserRow::displayName>("displayName"),
    jsonMember<&AgentUserRow::unixUsername>("unixUsername"),
    jsonMember<&AgentUserRow::unixUid>("unixUid"),
    jsonMember<&AgentUserRow::status>("status"),
    jsonMember<&AgentUserRow::createdAt>("createdAt"),
};

const JsonFields<AgentUserRow> AgentUserRow::json{kAgentUserRowFields};

// The list wrapper has no toJson, unlike its rows, so this table serves reading.
constexpr JsonField<AgentUsersResponse> kAgentUsersResponseFields[] = {
    jsonMember<&AgentUsersResponse::users>("users"),
};

const JsonFields<AgentUsersResponse> AgentUsersResponse::json{kAgentUsersResponseFields};

// There is no row id here because the person has no row yet; userId is what AddAgentUserRequest
// takes over.
constexpr JsonField<AgentUserCandidate> kAgentUserCandidateFields[] = {
    jsonMember<&AgentUserCandidate::userId>("userId"),
    jsonMember<&AgentUserCandidate::email>("email"),
    jsonMember<&AgentUserCandidate::displayName>("displayName"),
};

const JsonFields<AgentUserCandidate> AgentUserCandidate::json{kAgentUserCandidateFields};

constexpr JsonField<AgentUserCandidatesResponse> kAgentUserCandidatesResponseFields[] = {
    jsonMember<&AgentUserCandidatesResponse::candidates>("candidates"),
};

const JsonFields<AgentUserCandidatesResponse> AgentUserCandidatesResponse::json{
    kAgentUserCandidatesResponseFields};

// The caller chooses the UNIX name but not the number: unixUid comes back in AddAgentUserResponse.
constexpr JsonField<AddAgentUserRequest> kAddAgentUserRequestFields[] = {
    jsonMember<&AddAgentUserRequest::userId>("userId"),
    jsonMember<&AddAgentUserRequest::unixUsername>("unixUsername"),
};

const JsonFields<AddAgentUserRequest> AddAgentUserRequest::json{kAddAgentUserRequestFields};

// A warning is part of a successful answer, so addAgentUser returns normally and the caller has to
// look at this field to notice it.
constexpr JsonField<AddAgentUserResponse> kAddAgentUserResponseFields[] = {
    jsonMember<&AddAgentUserResponse::id>("id"),
    jsonMember<&AddAgentUserResponse::unixUid>("unixUid"),
    jsonMember<&AddAgentUserResponse::warning>("warning"),
};

const JsonFields<AddAgentUserResponse> AddAgentUserResponse::json{kAddAgentUserResponseFields};

// The status is plain text on the way out as well; no step here checks that it is one of the known
// words.
constexpr JsonField<SetAgentUserStatusRequest> kSetAgentUserStatusRequestFields[] = {
    jsonMember<&SetAgentUserStatusRequest::status>("status"),
};

const JsonFields<SetAgentUserStatusRequest> SetAgentUserStatusRequest::json{
    kSetAgentUserStatusRequestFields};

// expiresAt is read into a QString, so an odd date text can't fail the list. Whether the
// invitation has run out comes separately, in expired.
constexpr JsonField<AgentInvitation> kAgentInvitationFields[] = {
    jsonMember<&AgentInvitation::id>("id"),
    jsonMember<&AgentInvitation::email>("email"),
    jsonMember<&AgentInvitation::unixUsername>("unixUsername"),
    jsonMember<&AgentInvitation::unixUid>("unixUid"),
    jsonMember<&AgentInvitation::expired>("expired"),
    jsonMember<&AgentInvitation::expiresAt>("expiresAt"),
    jsonMember<&AgentInvitation::invitedBy>("invitedBy"),
};

const JsonFields<AgentInvitation> AgentInvitation::json{kAgentInvitationFields};

constexpr JsonField<AgentInvitationsResponse> kAgentInvitationsResponseFields[] = {
    jsonMember<&AgentInvitationsResponse::invitations>("invitations"),
};

const JsonFields<AgentInvitationsResponse> AgentInvitationsResponse::json{
    kAgentInvitationsResponseFields};

constexpr JsonField<SendAgentInvitationRequest> kSendAgentInvitationRequestFields[] = {
    jsonMember<&SendAgentInvitationRequest::email>("email"),
    jsonMember<&SendAgentInvitationRequest::unixUsername>("unixUsername"),
};

const JsonFields<SendAgentInvitationRequest> SendAgentInvitationRequest::json{
    kSendAgentInvitationRequestFields};

// emailSent being false is an ordinary answer, not an error. acceptUrl is required in both cases,
// so the link is there even when no email went out.
constexpr JsonField<SendAgentInvitationResponse> kSendAgentInvitationResponseFields[] = {
    jsonMember<&SendAgentInvitationResponse::id>("id"),
    jsonMember<&SendAgentInvitationResponse::email>("email"),
    jsonMember<&SendAgentInvitationResponse::unixUsername>("unixUsername"),
    jsonMember<&SendAgentInvitationResponse::emailSent>("emailSent"),
    jsonMember<&SendAgentInvitationResponse::acceptUrl>("acceptUrl"),
};

const JsonFields<SendAgentInvitationResponse> SendAgentInvitationResponse::json{
    kSendAgentInvitationResponseFields};

// The token doubles as the entry's id() and is the value acceptAgentInvitation puts into its path.
constexpr JsonField<IncomingInvitation> kIncomingInvitationFields[] = {
    jsonMember<&IncomingInvitation::token>("token"),
    jsonMember<&IncomingInvitation::hostName>("hostName"),
    jsonMember<&IncomingInvitation::hostname>("hostname"),
    jsonMember<&IncomingInvitation::unixUsername>("unixUsername"),
    jsonMember<&IncomingInvitation::invitedBy>("invitedBy"),
    jsonMember<&IncomingInvitation::expiresAt>("expiresAt"),
};

const JsonFields<IncomingInvitation> IncomingInvitation::json{kIncomingInvitationFields};

constexpr JsonField<IncomingInvitationsResponse> kIncomingInvitationsResponseFields[] = {
    jsonMember<&IncomingInvitationsResponse::invitations>("invitations"),
};

const JsonFields<IncomingInvitationsResponse> IncomingInvitationsResponse::json{
    kIncomingInvitationsResponseFields};

namespace {
// A null tail, the default, addresses the whole collection; a non-null one is added as a segment,
// even when it is empty. So usersUrl("h1") gives agent/hosts/h1/users and usersUrl("h1", "r7")
// gives agent/hosts/h1/users/r7. Testing isEmpty instead would make an empty id address the
// collection.
QUrl usersUrl(const QString& hostId, const QString& tail = {}) {
    QStringList segments{"agent", "hosts", hostId, "users"};
    if (!tail.isNull())
        segments << tail;
    return Endpoints::url(segments);
}
// Follows the same null rule as usersUrl: listing and sending use the bare collection, withdrawing
// adds the invitation's id.
QUrl invitationsUrl(const QString& hostId, const QString& tail = {}) {
    QStringList segments{"agent", "hosts", hostId, "invitations"};
    if (!tail.isNull())
        segments << tail;
    return Endpoints::url(segments);
}
}  // namespace

QCoro::Task<AgentUsersResponse> agentUsers(APIClient& api, QString hostId) {
    QCoro::Task<AgentUsersResponse> read = api.get<AgentUsersResponse>(usersUrl(hostId));
    co_return co_await std::move(read);
}

QCoro::Task<AgentUserCandidatesResponse> agentUserCandidates(APIClient& api, QString hostId) {
    // "candidates" is a fixed word standing where other calls put an id.
    QCoro::Task<AgentUserCandidatesResponse> read =
        api.get<AgentUserCandidatesResponse>(usersUrl(hostId, QStringLiteral("candidates")));
    co_return co_await std::move(read);
}

QCoro::Task<AddAgentUserResponse> addAgentUser(APIClient& api, QString hostId,
                                               AddAgentUserRequest request) {
    QCoro::Task<QByteArray> send = api.post(usersUrl(hostId), request);
    const QByteArray bytes = co_await std::move(send);
    // Reached only once the post has succeeded. Strict decoding keeps an unreadable answer apart
    // from an APIError, so a caller can reload the list instead of sending the same mapping again.
    co_return Wire::decodeStrict<AddAgentUserResponse>(bytes);
}

// Takes AgentUserRow::userId for the path, whereas removeAgentUser takes AgentUserRow::id. Both
// are QStrings, so the compiler won't notice a mix-up.
QCoro::Task<> setAgentUserStatus(APIClient& api, QString hostId, QString userId, QString status) {
    SetAgentUserStatusRequest body{status};
    QCoro::Task<QByteArray> send = api.patch(usersUrl(hostId, userId), body);
    co_await std::move(send);
}

QCoro::Task<> removeAgentUser(APIClient& api, QString hostId, QString rowId) {
    QCoro::Task<QByteArray> send = api.del(usersUrl(hostId, rowId));
    // Nothing is returned about the remaining rows; a caller that shows them has to call
    // agentUsers again.
    co_await std::move(send);
}

QCoro::Task<AgentInvitationsResponse> agentInvitations(APIClient& api, QString hostId) {
    QCoro::Task<AgentInvitationsResponse> read =
        api.get<AgentInvitationsResponse>(invitationsUrl(hostId));
    co_return co_await std::move(read);
}

QCoro::Task<SendAgentInvitationResponse> sendAgentInvitation(APIClient& api, QString hostId,
                                                             SendAgentInvitationRequest request) {
    QCoro::Task<QByteArray> send = api.post(invitationsUrl(hostId), request);
    const QByteArray bytes = co_await std::move(send);
    // Strict for the same reason as in addAgentUser: by now the request has been answered, and
    // repeating it could invite twice.
    co_return Wire::decodeStrict<SendAgentInvitationResponse>(bytes);
}

// Expects AgentInvitation::id, which the sender's list and the answer to sending both carry, not
// the token the invited person holds.
QCoro::Task<> withdrawAgentInvitation(APIClient& api, QString hostId, QString invitationId) {
    QCoro::Task<QByteArray> send = api.del(invitationsUrl(hostId, invitationId));
    co_await std::move(send);
}

// No host id is needed, since each entry names its own host.
QCoro::Task<IncomingInvitationsResponse> myAgentInvitations(APIClient& api) {
    QCoro::Task<IncomingInvitationsResponse> read =
        api.get<IncomingInvitationsResponse>(Endpoints::url("agent/invitations/mine"));
    co_return co_await std::move(read);
}

// The token alone identifies the invitation, so no host id is passed. The answer is dropped, and
// the caller learns nothing here about the resulting mapping.
QCoro::Task<> acceptAgentInvitation(APIClient& api, QString token) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "invitations", token, "accept"}));
    co_await std::move(send);
}

}  // namespace varnu
