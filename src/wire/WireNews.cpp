/*
 * Maps news and feedback records to JSON members through constexpr tables, and offers three
 * coroutines that read the news, list the user's own feedback and submit new feedback. The two
 * reads let APIClient's typed get produce the record, while submitting gets raw bytes back and
 * decodes them here. The caller's APIClient is held by reference, so it must outlive each task.
 */
#include "wire/WireNews.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<NewsItem> kNewsItemFields[] = {
    jsonMember<&NewsItem::id>("id"),         jsonMember<&NewsItem::title>("title"),
    jsonMember<&NewsItem::body>("body"),     jsonMember<&NewsItem::category>("category"),
    jsonMember<&NewsItem::pinned>("pinned"), jsonMember<&NewsItem::publishedAt>("publishedAt"),
};

const JsonFields<NewsItem> NewsItem::json{kNewsItemFields};

// The answer is an object with the list under "news", not a bare array, hence this wrapper record
// around NewsItem.
constexpr JsonField<NewsResponse> kNewsResponseFields[] = {
    jsonMember<&NewsResponse::news>("news"),
};

const JsonFields<NewsResponse> NewsResponse::json{kNewsResponseFields};

constexpr JsonField<SubmitFeedbackRequest> kSubmitFeedbackRequestFields[] = {
    jsonMember<&SubmitFeedbackRequest::kind>("kind"),
    jsonMember<&SubmitFeedbackRequest::subject>("subject"),
    jsonMember<&SubmitFeedbackRequest::body>("body"),
    jsonMember<&SubmitFeedbackRequest::category>("category"),
    jsonMember<&SubmitFeedbackRequest::priority>("priority"),
    jsonMember<&SubmitFeedbackRequest::metadata>("metadata"),
};

const JsonFields<SubmitFeedbackRequest> SubmitFeedbackRequest::json{kSubmitFeedbackRequestFields};

constexpr JsonField<SubmitFeedbackResponse> kSubmitFeedbackResponseFields[] = {
    jsonMember<&SubmitFeedbackResponse::id>("id"),
    jsonMember<&SubmitFeedbackResponse::kind>("kind"),
    jsonMember<&SubmitFeedbackResponse::status>("status"),
};

const JsonFields<SubmitFeedbackResponse> SubmitFeedbackResponse::json{
    kSubmitFeedbackResponseFields};

// Has no entry for the body or metadata that SubmitFeedbackRequest sends, so an item listed here
// does not carry the text that was submitted.
constexpr JsonField<FeedbackItem> kFeedbackItemFields[] = {
    jsonMember<&FeedbackItem::id>("id"),
    jsonMember<&FeedbackItem::kind>("kind"),
    jsonMember<&FeedbackItem::subject>("subject"),
    jsonMember<&FeedbackItem::status>("status"),
    jsonMember<&FeedbackItem::priority>("priority"),
    jsonMember<&FeedbackItem::category>("category"),
    jsonMember<&FeedbackItem::createdAt>("createdAt"),
    jsonMember<&FeedbackItem::updatedAt>("updatedAt"),
};

const JsonFields<FeedbackItem> FeedbackItem::json{kFeedbackItemFields};

constexpr JsonField<MyFeedbackResponse> kMyFeedbackResponseFields[] = {
    jsonMember<&MyFeedbackResponse::items>("items"),
};

const JsonFields<MyFeedbackResponse> MyFeedbackResponse::json{kMyFeedbackResponseFields};

QCoro::Task<NewsResponse> news(APIClient& api) {
    QCoro::Task<NewsResponse> read = api.get<NewsResponse>(Endpoints::url("news"));
    co_return co_await std::move(read);
}

QCoro::Task<MyFeedbackResponse> myFeedback(APIClient& api) {
    QCoro::Task<MyFeedbackResponse> read =
        api.get<MyFeedbackResponse>(Endpoints::url("feedback/mine"));
    co_return co_await std::move(read);
}

// Takes the request by value so that it lives in the coroutine frame until the answer has been
// decoded.
QCoro::Task<SubmitFeedbackResponse> submitFeedback(APIClient& api, SubmitFeedbackRequest request) {
    QCoro::Task<QByteArray> send = api.post(Endpoints::url("feedback"), request);
    // The post yields the answer as bytes rather than a record, so it has to finish before the
    // decode below can turn them into the id, kind and status of the new entry.
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<SubmitFeedbackResponse>(bytes);
}

}  // namespace varnu
