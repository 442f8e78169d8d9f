/*
 * Ties the public status report to its JSON keys, from the response down through components to
 * their single days, with incidents beside them. The inner records demand nearly all their keys,
 * while the outer response tolerates missing ones.
 */
#include "wire/WireStatus.h"

#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<StatusDay> kStatusDayFields[] = {
    jsonMember<&StatusDay::day>("day"),
    jsonMember<&StatusDay::ok>("ok"),
    jsonMember<&StatusDay::checks>("checks"),
    jsonMember<&StatusDay::failures>("failures"),
};

const JsonFields<StatusDay> StatusDay::json{kStatusDayFields};

constexpr JsonField<StatusComponent> kStatusComponentFields[] = {
    jsonMember<&StatusComponent::key>("key"),
    jsonMember<&StatusComponent::label>("label"),
    jsonMember<&StatusComponent::currentStatus>("currentStatus"),
    jsonMember<&StatusComponent::uptime90d>("uptime90d"),
    jsonMember<&StatusComponent::days>("days"),
};

const JsonFields<StatusComponent> StatusComponent::json{kStatusComponentFields};

// The two times are optional. A missing resolvedAt is meaningful: it leaves the member empty, and
// isOpen() then returns true.
constexpr JsonField<StatusIncident> kStatusIncidentFields[] = {
    jsonMember<&StatusIncident::id>("id"),
    jsonMember<&StatusIncident::title>("title"),
    jsonMember<&StatusIncident::body>("body"),
    jsonMember<&StatusIncident::severity>("severity"),
    jsonMember<&StatusIncident::components>("components"),
    jsonMember<&StatusIncident::startedAt>("startedAt"),
    jsonMember<&StatusIncident::resolvedAt>("resolvedAt"),
};

const JsonFields<StatusIncident> StatusIncident::json{kStatusIncidentFields};

// No key is required here. An answer of {} decodes to overall "unknown", no generatedAt and two
// empty lists, so a caller should not read an empty incident list alone as good health.
constexpr JsonField<PublicStatusResponse> kPublicStatusResponseFields[] = {
    jsonMember<&PublicStatusResponse::generatedAt>("generatedAt"),
    jsonMemberOr<&PublicStatusResponse::overall>("overall"),
    jsonMemberOr<&PublicStatusResponse::components>("components"),
    jsonMemberOr<&PublicStatusResponse::incidents>("incidents"),
};

const JsonFields<PublicStatusResponse> PublicStatusResponse::json{kPublicStatusResponseFields};

}  // namespace varnu
