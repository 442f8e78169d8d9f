#include "wire/WireStatus.h"

namespace varnu {

StatusDay StatusDay::fromJson(const JsonReader& r) {
    StatusDay d;
    d.day = r.required<QString>("day");
    d.ok = r.required<bool>("ok");
    d.checks = r.required<qint64>("checks");
    d.failures = r.required<qint64>("failures");
    return d;
}

QJsonObject StatusDay::toJson() const {
    return JsonWriter()
        .set("day", day)
        .set("ok", ok)
        .set("checks", checks)
        .set("failures", failures)
        .object();
}

StatusComponent StatusComponent::fromJson(const JsonReader& r) {
    StatusComponent c;
    c.key = r.required<QString>("key");
    c.label = r.required<QString>("label");
    c.currentStatus = r.required<QString>("currentStatus");
    c.uptime90d = r.required<double>("uptime90d");
    c.days = r.required<std::vector<StatusDay>>("days");
    return c;
}

QJsonObject StatusComponent::toJson() const {
    return JsonWriter()
        .set("key", key)
        .set("label", label)
        .set("currentStatus", currentStatus)
        .set("uptime90d", uptime90d)
        .set("days", days)
        .object();
}

StatusIncident StatusIncident::fromJson(const JsonReader& r) {
    StatusIncident i;
    i.id = r.required<QString>("id");
    i.title = r.required<QString>("title");
    i.body = r.required<QString>("body");
    i.severity = r.required<QString>("severity");
    i.components = r.required<std::vector<QString>>("components");
    i.startedAt = r.optional<QDateTime>("startedAt");
    i.resolvedAt = r.optional<QDateTime>("resolvedAt");
    return i;
}

QJsonObject StatusIncident::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("title", title)
        .set("body", body)
        .set("severity", severity)
        .set("components", components)
        .setIfPresent("startedAt", startedAt)
        .setIfPresent("resolvedAt", resolvedAt)
        .object();
}

PublicStatusResponse PublicStatusResponse::fromJson(const JsonReader& r) {
    PublicStatusResponse s;
    s.generatedAt = r.optional<QDateTime>("generatedAt");
    s.overall = r.value<QString>("overall", s.overall);
    s.components = r.value<std::vector<StatusComponent>>("components", {});
    s.incidents = r.value<std::vector<StatusIncident>>("incidents", {});
    return s;
}

QJsonObject PublicStatusResponse::toJson() const {
    return JsonWriter()
        .setIfPresent("generatedAt", generatedAt)
        .set("overall", overall)
        .set("components", components)
        .set("incidents", incidents)
        .object();
}

}  // namespace varnu
