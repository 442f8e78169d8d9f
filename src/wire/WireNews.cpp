#include "wire/WireNews.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

NewsItem NewsItem::fromJson(const JsonReader& r) {
    NewsItem n;
    n.id = r.required<QString>("id");
    n.title = r.required<QString>("title");
    n.body = r.required<QString>("body");
    n.category = r.optional<QString>("category");
    n.pinned = r.required<bool>("pinned");
    n.publishedAt = r.optional<QDateTime>("publishedAt");
    return n;
}

QJsonObject NewsItem::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("title", title)
        .set("body", body)
        .setIfPresent("category", category)
        .set("pinned", pinned)
        .setIfPresent("publishedAt", publishedAt)
        .object();
}

NewsResponse NewsResponse::fromJson(const JsonReader& r) {
    return {r.required<std::vector<NewsItem>>("news")};
}

QJsonObject SubmitFeedbackRequest::toJson() const {
    return JsonWriter()
        .set("kind", kind)
        .set("subject", subject)
        .set("body", body)
        .setIfPresent("category", category)
        .setIfPresent("priority", priority)
        .setIfPresent("metadata", metadata)
        .object();
}

SubmitFeedbackRequest SubmitFeedbackRequest::fromJson(const JsonReader& r) {
    SubmitFeedbackRequest s;
    s.kind = r.required<QString>("kind");
    s.subject = r.required<QString>("subject");
    s.body = r.required<QString>("body");
    s.category = r.optional<QString>("category");
    s.priority = r.optional<QString>("priority");
    s.metadata = r.optional<std::map<QString, QString>>("metadata");
    return s;
}

SubmitFeedbackResponse SubmitFeedbackResponse::fromJson(const JsonReader& r) {
    SubmitFeedbackResponse s;
    s.id = r.required<QString>("id");
    s.kind = r.required<FeedbackKind>("kind");
    s.status = r.required<QString>("status");
    return s;
}

QJsonObject SubmitFeedbackResponse::toJson() const {
    return JsonWriter().set("id", id).set("kind", kind).set("status", status).object();
}

FeedbackItem FeedbackItem::fromJson(const JsonReader& r) {
    FeedbackItem f;
    f.id = r.required<QString>("id");
    f.kind = r.required<FeedbackKind>("kind");
    f.subject = r.required<QString>("subject");
    f.status = r.required<QString>("status");
    f.priority = r.optional<FeedbackPriority>("priority");
    f.category = r.optional<QString>("category");
    f.createdAt = r.optional<QDateTime>("createdAt");
    f.updatedAt = r.optional<QDateTime>("updatedAt");
    return f;
}

QJsonObject FeedbackItem::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("kind", kind)
        .set("subject", subject)
        .set("status", status)
        .setIfPresent("priority", priority)
        .setIfPresent("category", category)
        .setIfPresent("createdAt", createdAt)
        .setIfPresent("updatedAt", updatedAt)
        .object();
}

MyFeedbackResponse MyFeedbackResponse::fromJson(const JsonReader& r) {
    return {r.required<std::vector<FeedbackItem>>("items")};
}

QCoro::Task<NewsResponse> news(APIClient& api) {
    QCoro::Task<NewsResponse> read = api.get<NewsResponse>(Endpoints::url("news"));
    co_return co_await std::move(read);
}

QCoro::Task<MyFeedbackResponse> myFeedback(APIClient& api) {
    QCoro::Task<MyFeedbackResponse> read =
        api.get<MyFeedbackResponse>(Endpoints::url("feedback/mine"));
    co_return co_await std::move(read);
}

QCoro::Task<SubmitFeedbackResponse> submitFeedback(APIClient& api, SubmitFeedbackRequest request) {
    QCoro::Task<QByteArray> send = api.post(Endpoints::url("feedback"), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<SubmitFeedbackResponse>(bytes);
}

}  // namespace varnu
