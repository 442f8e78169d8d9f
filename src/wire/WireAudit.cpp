#include "wire/WireAudit.h"

namespace varnu {

AuditEvent AuditEvent::fromJson(const JsonReader& r) {
    AuditEvent e;
    e.id = r.required<QString>("id");
    e.actorType = r.required<QString>("actorType");
    e.actorId = r.optional<QString>("actorId");
    e.action = r.required<QString>("action");
    e.resourceType = r.optional<QString>("resourceType");
    e.resourceId = r.optional<QString>("resourceId");
    e.ipAddress = r.optional<QString>("ipAddress");
    e.metadata = r.optional<JSONValue>("metadata");
    e.occurredAt = r.optional<QDateTime>("occurredAt");
    return e;
}

QJsonObject AuditEvent::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("actorType", actorType)
        .setIfPresent("actorId", actorId)
        .set("action", action)
        .setIfPresent("resourceType", resourceType)
        .setIfPresent("resourceId", resourceId)
        .setIfPresent("ipAddress", ipAddress)
        .setIfPresent("metadata", metadata)
        .setIfPresent("occurredAt", occurredAt)
        .object();
}

AuditResponse AuditResponse::fromJson(const JsonReader& r) {
    AuditResponse a;
    a.events = r.required<std::vector<AuditEvent>>("events");
    a.nextBefore = r.optional<QDateTime>("nextBefore");
    return a;
}

}  // namespace varnu
