#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

// The service's public health, read without a session: GET "public/status".

struct StatusDay {
    QString day;  // the calendar day as sent; never parsed as a date
    bool ok = false;
    qint64 checks = 0;
    qint64 failures = 0;

    bool operator==(const StatusDay&) const = default;
    static const JsonFields<StatusDay> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct StatusComponent {
    QString key;
    QString label;
    QString currentStatus;  // "ok", "degraded", "down" or another word
    double uptime90d = 0;   // per cent
    std::vector<StatusDay> days;

    bool operator==(const StatusComponent&) const = default;
    static const JsonFields<StatusComponent> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct StatusIncident {
    QString id;
    QString title;
    QString body;
    QString severity;                 // "minor", "major", "critical" or another word
    std::vector<QString> components;  // keys of the affected components
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> resolvedAt;

    // Open exactly while no resolution time is known (a future one counts as resolved).
    bool isOpen() const { return !resolvedAt.has_value(); }

    bool operator==(const StatusIncident&) const = default;
    static const JsonFields<StatusIncident> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct PublicStatusResponse {
    std::optional<QDateTime> generatedAt;
    QString overall = QStringLiteral("unknown");  // "ok", "degraded", "down" or another word
    std::vector<StatusComponent> components;
    std::vector<StatusIncident> incidents;

    bool operator==(const PublicStatusResponse&) const = default;
    static const JsonFields<PublicStatusResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

}  // namespace varnu
