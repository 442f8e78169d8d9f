#include "wire/WireErrorBody.h"

namespace varnu {

WireErrorBody WireErrorBody::fromJson(const JsonReader& r) {
    WireErrorBody b;
    b.error = r.optional<QString>("error");
    b.code = r.optional<QString>("code");
    b.detail = r.optional<QString>("detail");
    b.message = r.optional<QString>("message");
    b.reason = r.optional<QString>("reason");
    b.email = r.optional<QString>("email");
    b.hint = r.optional<QString>("hint");
    b.guidance = r.optional<QString>("guidance");
    b.status = r.optional<QString>("status");
    b.retryAfter = r.optional<qint64>("retryAfter");
    b.count = r.optional<qint64>("count");
    b.repoCount = r.optional<qint64>("repoCount");
    b.repositoryId = r.optional<QString>("repositoryId");
    b.accountName = r.optional<QString>("accountName");
    b.memberCount = r.optional<qint64>("memberCount");
    b.suspendedAt = r.optional<QString>("suspendedAt");
    b.suspendedReason = r.optional<QString>("suspendedReason");
    b.expected = r.optional<QString>("expected");
    b.submitted = r.optional<QString>("submitted");
    b.details = r.optional<JSONValue>("details");
    return b;
}

QJsonObject WireErrorBody::toJson() const {
    return JsonWriter()
        .setIfPresent("error", error)
        .setIfPresent("code", code)
        .setIfPresent("detail", detail)
        .setIfPresent("message", message)
        .setIfPresent("reason", reason)
        .setIfPresent("email", email)
        .setIfPresent("hint", hint)
        .setIfPresent("guidance", guidance)
        .setIfPresent("status", status)
        .setIfPresent("retryAfter", retryAfter)
        .setIfPresent("count", count)
        .setIfPresent("repoCount", repoCount)
        .setIfPresent("repositoryId", repositoryId)
        .setIfPresent("accountName", accountName)
        .setIfPresent("memberCount", memberCount)
        .setIfPresent("suspendedAt", suspendedAt)
        .setIfPresent("suspendedReason", suspendedReason)
        .setIfPresent("expected", expected)
        .setIfPresent("submitted", submitted)
        .setIfPresent("details", details)
        .object();
}

}  // namespace varnu
