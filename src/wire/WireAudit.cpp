/*
 * Binds the members of the audit records to their JSON keys, one table per record. Each table
 * feeds the record's static json object, and an answer nests its AuditEvent records under
 * "events".
 */
#include "wire/WireAudit.h"

#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<AuditEvent> kAuditEventFields[] = {
    jsonMember<&AuditEvent::id>("id"),
    jsonMember<&AuditEvent::actorType>("actorType"),
    jsonMember<&AuditEvent::actorId>("actorId"),
    jsonMember<&AuditEvent::action>("action"),
    jsonMember<&AuditEvent::resourceType>("resourceType"),
    jsonMember<&AuditEvent::resourceId>("resourceId"),
    jsonMember<&AuditEvent::ipAddress>("ipAddress"),
    jsonMember<&AuditEvent::metadata>("metadata"),
    jsonMember<&AuditEvent::occurredAt>("occurredAt"),
};

const JsonFields<AuditEvent> AuditEvent::json{kAuditEventFields};

// The nextBefore of one answer is what a caller sends as "before" to get the next older page.
constexpr JsonField<AuditResponse> kAuditResponseFields[] = {
    jsonMember<&AuditResponse::events>("events"),
    jsonMember<&AuditResponse::nextBefore>("nextBefore"),
};

const JsonFields<AuditResponse> AuditResponse::json{kAuditResponseFields};

}  // namespace varnu
