/*
 * Answers the support calls from scripts and supplies a session whose state a test sets. The
 * overrides go through serve(), which takes the next reply from that call's queue, or its fallback
 * when the queue is empty, waits on the manual clock and then throws or returns. FakeSession
 * stands apart: it hands out closures that read its own fields, so a change to me or phase is seen
 * the next time one is called.
 */
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "features/support/SupportCalls.h"
#include "features/support/SupportSession.h"
#include "support/ManualClock.h"
#include "wire/APIError.h"

namespace varnu::test {

// A control plane whose answers each take a scripted time on the manual clock.
class FakeSupportCalls final : public SupportCalls {
public:
    // A reply needs an answer or an error; when both are set, the error wins.
    template <typename T>
    struct Reply {
        std::chrono::milliseconds after{100};
        std::optional<T> answer;
        std::optional<APIError> error;
    };

    explicit FakeSupportCalls(ManualClock& clock) : m_clock(clock) {}

    QCoro::Task<NewsResponse> news() override { return serve(newsReplies, newsFallback); }
    QCoro::Task<MyFeedbackResponse> myFeedback() override {
        return serve(mineReplies, mineFallback);
    }
    QCoro::Task<SubmitFeedbackResponse> submitFeedback(SubmitFeedbackRequest request) override {
        // Stored before the reply is chosen, so submissions that end in an error are kept as well.
        sent.push_back(std::move(request));
        return serve(submitReplies, submitFallback);
    }

    std::deque<Reply<NewsResponse>> newsReplies;
    Reply<NewsResponse> newsFallback{std::chrono::milliseconds(100), NewsResponse{}, {}};
    std::deque<Reply<MyFeedbackResponse>> mineReplies;
    Reply<MyFeedbackResponse> mineFallback{
        std::chrono::milliseconds(100), MyFeedbackResponse{}, {}};
    std::deque<Reply<SubmitFeedbackResponse>> submitReplies;
    Reply<SubmitFeedbackResponse> submitFallback{
        std::chrono::milliseconds(100),
        SubmitFeedbackResponse{"fb_1", FeedbackKind::supportTicket, "open"},
        {}};
    std::vector<SubmitFeedbackRequest> sent;
    int requests = 0;

private:
    template <typename T>
    QCoro::Task<T> serve(std::deque<Reply<T>>& script, const Reply<T>& fallback) {
        ++requests;
        // Copied because pop_front destroys the element and the reply is needed after the wait.
        // Choosing before the wait ties replies to call order: with delays of 300 and 100 ms, the
        // second of two calls made together finishes first but still gets the second reply.
        Reply<T> reply = script.empty() ? fallback : script.front();
        if (!script.empty())
            script.pop_front();
        ManualClock& clock = m_clock;
        QCoro::Task<> wait = clock.sleep(reply.after);
        co_await std::move(wait);
        if (reply.error)
            throw *reply.error;
        co_return *reply.answer;
    }

    ManualClock& m_clock;
};

// A signed-in state the test changes at will.
struct FakeSession {
    std::optional<MeResponse> me;
    AppPhase phase = AppPhase::ready();
    int reloads = 0;
    std::function<void()> reloadHook;  // what a reload changes

    // The closures capture this, so the FakeSession must outlive the session and stay at the same
    // address.
    SupportSession session() {
        SupportSession s;
        // Points into the optional, so the pointer must not be used after me is reset.
        s.me = [this]() -> const MeResponse* { return me ? &*me : nullptr; };
        s.phase = [this] { return phase; };
        s.reload = [this]() -> QCoro::Task<> {
            ++reloads;
            if (reloadHook)
                reloadHook();
            co_return;
        };
        return s;
    }
    void signIn(const QString& userId) {
        MeResponse answer;
        answer.user.id = userId;
        answer.user.email = userId + QStringLiteral("@varnu.dev");
        me = answer;
        phase = AppPhase::ready();
    }
};

}  // namespace varnu::test
