/*
 * Turns a browser round trip into an awaitable answer. The coroutine parks its handle in a shared
 * Trip, and a callback, a cancel, a newer trip or destruction fills in the answer and resumes it.
 */
#include "platform/WebAuthSession.h"

#include <coroutine>
#include <optional>

namespace varnu {

struct WebAuthSession::Trip {
    std::optional<Answer> answer;
    std::coroutine_handle<> waiter;
};

namespace {

// Plain pointer on purpose: awaiters stay trivially destructible (GCC 12 may destroy a
// co_await operand's temporaries twice).
struct TripAwaiter {
    std::optional<WebAuthSession::Answer>* answer;
    std::coroutine_handle<>* waiter;
    // An answer set while pendingChanged(true) was being emitted is already here, so the coroutine
    // goes on without suspending.
    bool await_ready() const noexcept { return answer->has_value(); }
    void await_suspend(std::coroutine_handle<> h) const noexcept { *waiter = h; }
    void await_resume() const noexcept {}
};

}  // namespace

WebAuthSession::WebAuthSession(OpenBrowser open, QObject* parent)
    : QObject(parent), m_open(std::move(open)) {}

WebAuthSession::~WebAuthSession() {
    // A waiting trip ends as cancelled rather than staying suspended for ever.
    if (m_trip) {
        auto trip = std::exchange(m_trip, nullptr);
        trip->answer = Answer{};
        if (auto h = std::exchange(trip->waiter, nullptr))
            h.resume();
    }
}

QCoro::Task<WebAuthSession::Answer> WebAuthSession::run(QUrl start) {
    if (m_trip)
        finish(Answer{});
    if (!start.isValid() || !m_open || !m_open(start))
        co_return Answer{Answer::Kind::noBrowser, {}};
    // This local share keeps the Trip alive for the awaiter's raw pointers after finish() has
    // cleared m_trip.
    auto trip = std::make_shared<Trip>();
    m_trip = trip;
    Q_EMIT pendingChanged(true);
    TripAwaiter wait{&trip->answer, &trip->waiter};
    co_await wait;
    co_return *trip->answer;
}

bool WebAuthSession::deliver(const QString& url) {
    if (!m_trip)
        return false;
    // A refused URL leaves the trip pending, so a later callback can still complete it.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().toLower() != QLatin1StringView(kScheme))
        return false;
    finish(Answer{Answer::Kind::url, url});
    return true;
}

void WebAuthSession::cancel() {
    if (m_trip)
        finish(Answer{});
}

void WebAuthSession::finish(Answer answer) {
    // Cleared before anything else runs, so pending() is already false for slots and the resumed
    // coroutine. Resuming comes last, and no member is touched after it.
    auto trip = std::exchange(m_trip, nullptr);
    if (!trip)
        return;
    trip->answer = std::move(answer);
    Q_EMIT pendingChanged(false);
    if (auto h = std::exchange(trip->waiter, nullptr))
        h.resume();
}

}  // namespace varnu
