#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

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
    static NotificationSub fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

struct NotificationSubsResponse {
    std::vector<NotificationSub> subs;

    bool operator==(const NotificationSubsResponse&) const = default;
    static NotificationSubsResponse fromJson(const JsonReader& r);
};

// Body of subscribe and unsubscribe; this client sends the channel "web" only.
struct NotificationSubRequest {
    QString channel = QStringLiteral("web");
    std::optional<QString> userPushTokenId;

    bool operator==(const NotificationSubRequest&) const = default;
    QJsonObject toJson() const;
    static NotificationSubRequest fromJson(const JsonReader& r);  // for the devserver
};

}  // namespace varnu
