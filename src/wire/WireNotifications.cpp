#include "wire/WireNotifications.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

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

namespace {
QUrl mySubscriptionUrl(const QString& workspaceId) {
    return Endpoints::url(QStringList{"workspaces", workspaceId, "notification-subs", "me"});
}
}  // namespace

QCoro::Task<std::vector<NotificationSub>> myNotificationSubs(APIClient& api) {
    QCoro::Task<NotificationSubsResponse> read =
        api.get<NotificationSubsResponse>(Endpoints::url("me/notification-subs"));
    NotificationSubsResponse answer = co_await std::move(read);
    co_return std::move(answer.subs);
}

QCoro::Task<NotificationSub> subscribeToWorkspaceNotifications(APIClient& api, QString workspaceId,
                                                               NotificationSubRequest request) {
    QCoro::Task<QByteArray> send = api.put(mySubscriptionUrl(workspaceId), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<NotificationSub>(bytes);
}

QCoro::Task<> unsubscribeFromWorkspaceNotifications(APIClient& api, QString workspaceId,
                                                    NotificationSubRequest request) {
    QCoro::Task<QByteArray> send = api.del(mySubscriptionUrl(workspaceId), request);
    co_await std::move(send);
}

}  // namespace varnu
