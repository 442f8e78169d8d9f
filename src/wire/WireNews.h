#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// Product news (GET "news") and the user's feedback: support tickets and feature requests
// (GET "feedback/mine", POST "feedback").

enum class FeedbackKind { featureRequest, supportTicket, unknown };
template <>
struct WireEnum<FeedbackKind> {
    static constexpr WireEnumCase<FeedbackKind> cases[] = {
        {FeedbackKind::featureRequest, "feature_request"},
        {FeedbackKind::supportTicket, "support_ticket"},
        {FeedbackKind::unknown, "unknown"}};
    static constexpr FeedbackKind unknown = FeedbackKind::unknown;
};

enum class FeedbackPriority { low, normal, high, unknown };
template <>
struct WireEnum<FeedbackPriority> {
    static constexpr WireEnumCase<FeedbackPriority> cases[] = {
        {FeedbackPriority::low, "low"},
        {FeedbackPriority::normal, "normal"},
        {FeedbackPriority::high, "high"},
        {FeedbackPriority::unknown, "unknown"}};
    static constexpr FeedbackPriority unknown = FeedbackPriority::unknown;
};

struct NewsItem {
    QString id;
    QString title;
    QString body;
    std::optional<QString> category;
    bool pinned = false;  // required: there is no default
    std::optional<QDateTime> publishedAt;

    bool operator==(const NewsItem&) const = default;
    static const JsonFields<NewsItem> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct NewsResponse {
    std::vector<NewsItem> news;

    bool operator==(const NewsResponse&) const = default;
    static const JsonFields<NewsResponse> json;
};

// Body of POST "feedback". Kind and priority travel as their raw words.
struct SubmitFeedbackRequest {
    QString kind;  // "support_ticket" or "feature_request"
    QString subject;
    QString body;
    std::optional<QString> category;
    std::optional<QString> priority;
    std::optional<std::map<QString, QString>> metadata;

    bool operator==(const SubmitFeedbackRequest&) const = default;
    static const JsonFields<SubmitFeedbackRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

struct SubmitFeedbackResponse {
    QString id;
    FeedbackKind kind = FeedbackKind::unknown;
    QString status;

    bool operator==(const SubmitFeedbackResponse&) const = default;
    static const JsonFields<SubmitFeedbackResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct FeedbackItem {
    QString id;
    FeedbackKind kind = FeedbackKind::unknown;
    QString subject;
    QString status;  // the service's word
    std::optional<FeedbackPriority> priority;
    std::optional<QString> category;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const FeedbackItem&) const = default;
    static const JsonFields<FeedbackItem> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct MyFeedbackResponse {
    std::vector<FeedbackItem> items;

    bool operator==(const MyFeedbackResponse&) const = default;
    static const JsonFields<MyFeedbackResponse> json;
};

// The calls. Failures are APIError; an answer that does not decode is 200 "decode_failed".
QCoro::Task<NewsResponse> news(APIClient& api);
QCoro::Task<MyFeedbackResponse> myFeedback(APIClient& api);
QCoro::Task<SubmitFeedbackResponse> submitFeedback(APIClient& api, SubmitFeedbackRequest request);

}  // namespace varnu
