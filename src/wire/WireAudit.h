#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JSONValue.h"
#include "wire/JsonReader.h"

namespace varnu {

// An organisation's audit trail, read in pages from the newest backwards:
// GET "accounts/<id>/audit" with "limit" and, for older pages, "before".

struct AuditEvent {
    QString id;
    QString actorType;  // "user", "agent", or the service itself for any other word
    std::optional<QString> actorId;
    QString action;
    std::optional<QString> resourceType;
    std::optional<QString> resourceId;
    std::optional<QString> ipAddress;
    std::optional<JSONValue> metadata;  // a JSON null here is absent, not a null value
    std::optional<QDateTime> occurredAt;

    bool operator==(const AuditEvent&) const = default;
    static const JsonFields<AuditEvent> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct AuditResponse {
    std::vector<AuditEvent> events;
    std::optional<QDateTime> nextBefore;  // absent on the last (oldest) page

    bool operator==(const AuditResponse&) const = default;
    static const JsonFields<AuditResponse> json;
};

}  // namespace varnu
