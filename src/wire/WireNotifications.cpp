/*
 * Maps the notification subscription records to JSON and runs the three calls on them. Decoding
 * and toJson both work from the tables, so a member left out of its table is neither read nor
 * sent, although operator== still compares it. Subscribing and unsubscribing share one URL and one
 * body type; they differ in the HTTP method and in whether the answer is decoded.
 */
#include "wire/WireNotifications.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<NotificationSub> kNotificationSubFields[] = {
    jsonMember<&NotificationSub::id>("id"),
    jsonMember<&NotificationSub::workspaceId>("workspaceId"),
    jsonMember<&NotificationSub::channel>("channel"),
    jsonMember<&NotificationSub::userPushTokenId>("userPushTokenId"),
    jsonMember<&NotificationSub::createdAt>("createdAt"),
};

const JsonFields<NotificationSub> NotificationSub::json{kNotificationSubFields};

constexpr JsonField<NotificationSubsResponse> kNotificationSubsResponseFields[] = {
    jsonMember<&NotificationSubsResponse::subs>("subs"),
};

const JsonFields<NotificationSubsResponse> NotificationSubsResponse::json{
    kNotificationSubsResponseFields};

constexpr JsonField<NotificationSubRequest> kNotificationSubRequestFields[] = {
    jsonMember<&NotificationSubRequest::channel>("channel"),
    jsonMember<&NotificationSubRequest::userPushTokenId>("userPushTokenId"),
};

const JsonFields<NotificationSubRequest> NotificationSubRequest::json{
    kNotificationSubRequestFields};

namespace {
// Ends in "me" rather than a subscription id, so callers need only the workspace: "w1" gives the
// path workspaces/w1/notification-subs/me.
QUrl mySubscriptionUrl(const QString& workspaceId) {
    return Endpoints::url(QStringList{"workspaces", workspaceId, "notification-subs", "me"});
}
}  // namespace

QCoro::Task<std::vector<NotificationSub>> myNotificationSubs(APIClient& api) {
    QCoro::Task<NotificationSubsResponse> read =
        api.get<NotificationSubsResponse>(Endpoints::url("me/notification-subs"));
    NotificationSubsResponse answer = co_await std::move(read);
    // A member of a local is not moved implicitly, so without std::move the whole vector would be
    // copied.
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
    // The bytes are dropped, but the await must stay: it is what passes a failed request on to the
    // caller.
    co_await std::move(send);
}

}  // namespace varnu
