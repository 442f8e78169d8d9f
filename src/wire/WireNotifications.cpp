#include "wire/WireNotifications.h"

namespace varnu {

NotificationSub NotificationSub::fromJson(const JsonReader& r) {
    NotificationSub s;
    s.id = r.required<QString>("id");
    s.workspaceId = r.optional<QString>("workspaceId");
    s.channel = r.required<NotificationChannel>("channel");
    s.userPushTokenId = r.optional<QString>("userPushTokenId");
    s.createdAt = r.optional<QDateTime>("createdAt");
    return s;
}

QJsonObject NotificationSub::toJson() const {
    return JsonWriter()
        .set("id", id)
        .setIfPresent("workspaceId", workspaceId)
        .set("channel", channel)
        .setIfPresent("userPushTokenId", userPushTokenId)
        .setIfPresent("createdAt", createdAt)
        .object();
}

NotificationSubsResponse NotificationSubsResponse::fromJson(const JsonReader& r) {
    return {r.required<std::vector<NotificationSub>>("subs")};
}

QJsonObject NotificationSubRequest::toJson() const {
    return JsonWriter()
        .set("channel", channel)
        .setIfPresent("userPushTokenId", userPushTokenId)
        .object();
}

NotificationSubRequest NotificationSubRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("channel"), r.optional<QString>("userPushTokenId")};
}

}  // namespace varnu
