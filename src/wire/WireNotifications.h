#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// The user's subscriptions to the notifications of single workspaces:
// GET "me/notification-subs", PUT and DELETE "workspaces/<id>/notification-subs/me".

enum class NotificationChannel { web, push, unknown };
template <>
struct WireEnum<NotificationChannel> {
    static constexpr WireEnumCase<NotificationChannel> cases[] = {
        {NotificationChannel::web, "web"},
        {NotificationChannel::push, "push"},
        {NotificationChannel::unknown, "unknown"}};
    static constexpr NotificationChannel unknown = NotificationChannel::unknown;
};

struct NotificationSub {
    QString id;
    std::optional<QString> workspaceId;
    NotificationChannel channel = NotificationChannel::unknown;  // required, any word
    std::optional<QString> userPushTokenId;
    std::optional<QDateTime> createdAt;

    bool operator==(const NotificationSub&) const = default;
    static const JsonFields<NotificationSub> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct NotificationSubsResponse {
    std::vector<NotificationSub> subs;

    bool operator==(const NotificationSubsResponse&) const = default;
    static const JsonFields<NotificationSubsResponse> json;
};

// Body of subscribe and unsubscribe; this client sends the channel "web" only.
struct NotificationSubRequest {
    QString channel = QStringLiteral("web");
    std::optional<QString> userPushTokenId;

    bool operator==(const NotificationSubRequest&) const = default;
    static const JsonFields<NotificationSubRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// The calls. Failures are APIError; an answer that does not decode is 200 "decode_failed".
// Every channel's subscriptions.
QCoro::Task<std::vector<NotificationSub>> myNotificationSubs(APIClient& api);
// The subscription as the control plane now holds it (the bare object, no envelope).
QCoro::Task<NotificationSub> subscribeToWorkspaceNotifications(APIClient& api, QString workspaceId,
                                                               NotificationSubRequest request);
// A DELETE that carries the request as its JSON body; any successful answer counts.
QCoro::Task<> unsubscribeFromWorkspaceNotifications(APIClient& api, QString workspaceId,
                                                    NotificationSubRequest request);

}  // namespace varnu
