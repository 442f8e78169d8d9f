/*
 * Maps the personal invite records and the guest check of a code to JSON, with one key table per
 * record and a static json object built from it. The records nest: a redeemer sits inside an
 * invite, and invites sit inside both the list answer and the answer to creating one. A changed
 * key in the invite table therefore affects both answers.
 */
#include "wire/WireBetaInvites.h"

#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<BetaInviteRedeemer> kBetaInviteRedeemerFields[] = {
    jsonMember<&BetaInviteRedeemer::email>("email"),
    jsonMember<&BetaInviteRedeemer::displayName>("displayName"),
};

const JsonFields<BetaInviteRedeemer> BetaInviteRedeemer::json{kBetaInviteRedeemerFields};

// The same record serves pending and redeemed invites. redeemedAt and redeemedBy are separate
// optional members, so code that uses one must not assume the other is set.
constexpr JsonField<BetaInvite> kBetaInviteFields[] = {
    jsonMember<&BetaInvite::id>("id"),
    jsonMember<&BetaInvite::code>("code"),
    jsonMember<&BetaInvite::email>("email"),
    jsonMember<&BetaInvite::note>("note"),
    jsonMember<&BetaInvite::status>("status"),
    jsonMember<&BetaInvite::shareUrl>("shareUrl"),
    jsonMember<&BetaInvite::createdAt>("createdAt"),
    jsonMember<&BetaInvite::redeemedAt>("redeemedAt"),
    jsonMember<&BetaInvite::redeemedBy>("redeemedBy"),
    jsonMember<&BetaInvite::emailSent>("emailSent"),
};

const JsonFields<BetaInvite> BetaInvite::json{kBetaInviteFields};

constexpr JsonField<BetaInviteStats> kBetaInviteStatsFields[] = {
    jsonMember<&BetaInviteStats::issued>("issued"),
    jsonMember<&BetaInviteStats::redeemed>("redeemed"),
    jsonMember<&BetaInviteStats::pending>("pending"),
};

const JsonFields<BetaInviteStats> BetaInviteStats::json{kBetaInviteStatsFields};

// The quota is taken from the answer as it stands and is not worked out from the stats, which may
// be absent.
constexpr JsonField<MyBetaInvitesResponse> kMyBetaInvitesResponseFields[] = {
    jsonMember<&MyBetaInvitesResponse::quota>("quota"),
    jsonMember<&MyBetaInvitesResponse::invites>("invites"),
    jsonMember<&MyBetaInvitesResponse::stats>("stats"),
};

const JsonFields<MyBetaInvitesResponse> MyBetaInvitesResponse::json{kMyBetaInvitesResponseFields};

constexpr JsonField<MintBetaInviteRequest> kMintBetaInviteRequestFields[] = {
    jsonMember<&MintBetaInviteRequest::email>("email"),
    jsonMember<&MintBetaInviteRequest::note>("note"),
};

const JsonFields<MintBetaInviteRequest> MintBetaInviteRequest::json{kMintBetaInviteRequestFields};

// The invite is wrapped, as in {"invite": {"id": ...}}, and does not sit at the top level.
constexpr JsonField<MintBetaInviteResponse> kMintBetaInviteResponseFields[] = {
    jsonMember<&MintBetaInviteResponse::invite>("invite"),
};

const JsonFields<MintBetaInviteResponse> MintBetaInviteResponse::json{
    kMintBetaInviteResponseFields};

// The verdict is in "valid"; "reason" is optional, so a refusal has to be handled without one too.
constexpr JsonField<BetaInviteCheckResponse> kBetaInviteCheckResponseFields[] = {
    jsonMember<&BetaInviteCheckResponse::valid>("valid"),
    jsonMember<&BetaInviteCheckResponse::reason>("reason"),
    jsonMember<&BetaInviteCheckResponse::email>("email"),
};

const JsonFields<BetaInviteCheckResponse> BetaInviteCheckResponse::json{
    kBetaInviteCheckResponseFields};

}  // namespace varnu
