/*
 * Ties the orphan session records to their JSON keys. Members listed with jsonMemberOr keep their
 * C++ default when the key is missing, so an empty OrphansResponse object decodes as not connected
 * with no orphans.
 */
#include "wire/WireOrphans.h"

#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<OrphanSession> kOrphanSessionFields[] = {
    jsonMemberOr<&OrphanSession::workspaceId>("workspaceId"),
    jsonMember<&OrphanSession::repositoryPath>("repositoryPath"),
    jsonMember<&OrphanSession::worktreeDir>("worktreeDir"),
    jsonMemberOr<&OrphanSession::worktree>("worktree"),
    jsonMember<&OrphanSession::firstSeenAt>("firstSeenAt"),
};

const JsonFields<OrphanSession> OrphanSession::json{kOrphanSessionFields};

constexpr JsonField<OrphansResponse> kOrphansResponseFields[] = {
    jsonMemberOr<&OrphansResponse::connected>("connected"),
    jsonMemberOr<&OrphansResponse::orphans>("orphans"),
};

const JsonFields<OrphansResponse> OrphansResponse::json{kOrphansResponseFields};

// All three members are optional, so an answer of {} still decodes. It leaves `closed` empty,
// which does not count as closed.
constexpr JsonField<CloseOrphanResponse> kCloseOrphanResponseFields[] = {
    jsonMember<&CloseOrphanResponse::ok>("ok"),
    jsonMember<&CloseOrphanResponse::closed>("closed"),
    jsonMember<&CloseOrphanResponse::hint>("hint"),
};

const JsonFields<CloseOrphanResponse> CloseOrphanResponse::json{kCloseOrphanResponseFields};

}  // namespace varnu
