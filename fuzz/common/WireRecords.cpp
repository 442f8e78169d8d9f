// Decoding one control-plane answer as any of the wire records, for the wire fuzz targets.
// The first input byte picks the record; the rest is the body. Instantiating the checks for
// every record is a minute of compiling: done once here, for both targets.

#include "common/WireRecords.h"

#include <QJsonDocument>
#include <cmath>
#include <concepts>
#include <utility>

#include "common/FuzzCheck.h"
#include "wire/Iso8601.h"
#include "wire/JSONValue.h"
#include "wire/Wire.h"
#include "wire/WireAccount.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireAgentUsers.h"
#include "wire/WireAudit.h"
#include "wire/WireAuth.h"
#include "wire/WireBetaInvites.h"
#include "wire/WireDevices.h"
#include "wire/WireDiff.h"
#include "wire/WireEnrolment.h"
#include "wire/WireErrorBody.h"
#include "wire/WireErrorCode.h"
#include "wire/WireFiles.h"
#include "wire/WireHostLifecycle.h"
#include "wire/WireHosts.h"
#include "wire/WireMe.h"
#include "wire/WireNews.h"
#include "wire/WireNotifications.h"
#include "wire/WireOrphans.h"
#include "wire/WireRepositories.h"
#include "wire/WireStatus.h"
#include "wire/WireTeam.h"
#include "wire/WireTranscriptShares.h"
#include "wire/WireTrust.h"
#include "wire/WireUploads.h"
#include "wire/WireWorkspaceCommands.h"
#include "wire/WireWorkspaces.h"

namespace varnu::fuzz {

// Turns one runtime byte into a choice among many compile-time record types and checks the decoder
// for the chosen one. checkWireInput splits the input into a selector and a body, checkRecordAt
// finds the type at that position in WireRecords, and checkRecord<T> does the decoding and
// comparing. A record's position in the list is its selector, so inserting or reordering entries
// changes which record an already saved input reaches. A broken property aborts through
// FUZZ_CHECK, while a DecodeError is an accepted outcome.
template <typename... T>
struct RecordList {
    // The bound for the selector: it keeps the chosen index inside the list. One byte has 256
    // values, so entries past index 255 could not be reached.
    static constexpr size_t size = sizeof...(T);
};

using WireRecords = RecordList<
    JSONValue, HostCapabilities, YouAre, AgentHost, AgentHostsResponse, HostCLIUser, HostCLI,
    HostCLIsResponse, AgentUserRow, AgentUsersResponse, AgentUserCandidate,
    AgentUserCandidatesResponse, AddAgentUserRequest, AddAgentUserResponse,
    SetAgentUserStatusRequest, AgentInvitation, AgentInvitationsResponse,
    SendAgentInvitationRequest, SendAgentInvitationResponse, IncomingInvitation,
    IncomingInvitationsResponse, AuditEvent, AuditResponse, LoginRequest, SessionUser,
    LoginResponse, RefreshRequest, RefreshResponse, LogoutRequest, RevokeOtherSessionsRequest,
    RevokeOtherSessionsResponse, SsoProvider, SsoProvidersResponse, SsoExchangeRequest,
    SsoCompleteRequest, SsoCompletePending, SignupRequest, PasswordResetRequest,
    ResendVerificationRequest, BetaInviteRedeemer, BetaInvite, BetaInviteStats,
    MyBetaInvitesResponse, MintBetaInviteRequest, MintBetaInviteResponse, BetaInviteCheckResponse,
    DevicePubkey, DevicePubkeysResponse, RegisterDevicePubkeyRequest, ChangedFile,
    WorkspaceDiffResponse, AgentTokenResponse, DeviceCodeJoinHost, DeviceCodeViewer,
    DeviceCodePeekResponse, ApproveDeviceRequest, ApproveDeviceResponse, WireErrorBody, FSEntry,
    FSBrowseResponse, FSFileResponse, FSPathResponse, MkdirRequest, DuplicateRequest,
    RenameHostRequest, UpgradeHostRequest, HostPingResponse, BrowseRootsResponse,
    SetBrowseRootsRequest, MeUser, AccountSummary, Broadcast, MeResponse, SwitchAccountRequest,
    UpdateMeRequest, ChangePasswordRequest, CompleteProfileRequest, DeleteAccountRequest,
    SetCursorApiKeyRequest, CursorApiKeyStatus, NewsItem, NewsResponse, SubmitFeedbackRequest,
    SubmitFeedbackResponse, FeedbackItem, MyFeedbackResponse, NotificationSub,
    NotificationSubsResponse, NotificationSubRequest, OrphanSession, OrphansResponse,
    CloseOrphanResponse, LeaveHostResponse, RepositoryHostRef, RepositoryProjectRef, Repository,
    RepositoriesResponse, RepositoryEnvelope, RegisterRepositoryRequest, StatusDay, StatusComponent,
    StatusIncident, PublicStatusResponse, CreateAccountRequest, UpdateAccountRequest,
    CreatedAccount, CreateAccountResponse, AccountMember, PendingInvitation, AccountMembersResponse,
    SetMemberRoleRequest, SetMemberRoleResponse, CreateInvitationRequest, CreatedInvitation,
    CreateInvitationResponse, InvitationPreview, InvitationPreviewResponse,
    AcceptInvitationResponse, TranscriptSharePerson, SharedConversationFacts, TranscriptShare,
    TranscriptSharesResponse, TranscriptShareEnvelope, GrantTranscriptShareRequest,
    HostPubkeyResponse, HostTrustResponse, TrustHostRequest, TrustHostResponse, UploadAck,
    WorkspaceUploadsListing, RecentProject, RecentProjectsResponse, SpawnWorkspaceRequest,
    RespawnRequest, PatchWorkspaceRequest, PatchWorkspaceResponse, ShellSpawnResponse, Workspace,
    WorkspaceEnvelope, WorkspaceListResponse>;

// Decodes twice (the second time through the member layouts the first one learned) and
// as a list, and checks the answers agree; a record that also writes itself must read its
// own JSON back to an equal value.
template <typename T>
void checkRecord(const QByteArray& body) {
    // Stays empty when the first decode throws, so has_value() later stands for "the first decode
    // succeeded".
    std::optional<T> first;
    QString firstError;
    try {
        // Only DecodeError is caught here; an exception of another type leaves the function and
        // ends the run.
        first = Wire::decodeStrict<T>(body);
    } catch (const DecodeError& e) {
        firstError = e.description();
    }
    try {
        const T second = Wire::decodeStrict<T>(body);
        // FUZZ_CHECK aborts instead of throwing, so the catch below cannot swallow a failed check.
        FUZZ_CHECK(first.has_value());
        // Records without == are compared only on whether both decodes succeed or fail.
        if constexpr (std::equality_comparable<T>)
            FUZZ_CHECK(second == *first);
    } catch (const DecodeError& e) {
        FUZZ_CHECK(!first.has_value());
        // Repeating a refusal must also give the same description, not just another refusal.
        FUZZ_CHECK(e.description() == firstError);
    }
    // The list result is dropped and compared with nothing; this step only shows that reading the
    // body as an array ends in a value or a DecodeError.
    try {
        (void)Wire::decodeStrict<std::vector<T>>(body);
    } catch (const DecodeError&) {
    }
    // Decided at compile time, so encode is not instantiated for records that cannot write
    // themselves.
    if constexpr (JsonWritableRecord<T> && std::equality_comparable<T>) {
        if (first) {
            const QByteArray written = Wire::encode(*first);
            std::optional<T> reread;
            try {
                reread = Wire::decodeStrict<T>(written);
            } catch (const DecodeError& e) {
                // Printed before the check below aborts, so the log gives the decoder's reason.
                std::fprintf(stderr, "own JSON refused: %s\n", e.what());
            }
            // first holds a value here, so an empty reread after a refusal compares unequal and
            // fails too.
            FUZZ_CHECK(reread == first);
        }
    }
}

// Both packs are deduced from the arguments and expand in step, pairing each type with its index.
// The comma fold compares which with every index in turn, and only the match runs checkRecord; the
// others evaluate void(). With three types and which = 1, only the second is decoded. A which at
// or beyond the list's size would silently check nothing.
template <typename... T, size_t... I>
void checkRecordAt(RecordList<T...>, std::index_sequence<I...>, size_t which,
                   const QByteArray& body) {
    ((which == I ? checkRecord<T>(body) : void()), ...);
}

void checkWireInput(const uint8_t* data, size_t size) {
    // Without this, data[0] would read past an empty input.
    if (size == 0)
        return;
    // The remainder maps every byte to a valid index: with 100 entries, byte 203 would pick index
    // 3.
    const size_t which = data[0] % WireRecords::size;
    // A one-byte input leaves an empty body, which is still decoded.
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // The list and sequence objects carry no data; they are passed so their template arguments can
    // be deduced.
    checkRecordAt(WireRecords{}, std::make_index_sequence<WireRecords::size>{}, which, body);
}

}  // namespace varnu::fuzz
