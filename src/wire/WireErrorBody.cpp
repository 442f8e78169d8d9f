/*
 * Ties the members of WireErrorBody to their JSON keys in one constant table and builds the static
 * `json` object from it, so reading a body and writing one in toJson() rely on the same rows.
 */
#include "wire/WireErrorBody.h"

#include "wire/JsonFields.h"

namespace varnu {

// A member added to the struct needs a row here too. Without it the field stays out of reading and
// writing, while the defaulted operator== still compares it.
constexpr JsonField<WireErrorBody> kWireErrorBodyFields[] = {
    jsonMember<&WireErrorBody::error>("error"),
    jsonMember<&WireErrorBody::code>("code"),
    jsonMember<&WireErrorBody::detail>("detail"),
    jsonMember<&WireErrorBody::message>("message"),
    jsonMember<&WireErrorBody::reason>("reason"),
    jsonMember<&WireErrorBody::email>("email"),
    jsonMember<&WireErrorBody::hint>("hint"),
    jsonMember<&WireErrorBody::guidance>("guidance"),
    jsonMember<&WireErrorBody::status>("status"),
    jsonMember<&WireErrorBody::retryAfter>("retryAfter"),
    jsonMember<&WireErrorBody::count>("count"),
    jsonMember<&WireErrorBody::repoCount>("repoCount"),
    jsonMember<&WireErrorBody::repositoryId>("repositoryId"),
    jsonMember<&WireErrorBody::accountName>("accountName"),
    jsonMember<&WireErrorBody::memberCount>("memberCount"),
    jsonMember<&WireErrorBody::suspendedAt>("suspendedAt"),
    jsonMember<&WireErrorBody::suspendedReason>("suspendedReason"),
    jsonMember<&WireErrorBody::expected>("expected"),
    jsonMember<&WireErrorBody::submitted>("submitted"),
    jsonMember<&WireErrorBody::details>("details"),
};

const JsonFields<WireErrorBody> WireErrorBody::json{kWireErrorBodyFields};

}  // namespace varnu
