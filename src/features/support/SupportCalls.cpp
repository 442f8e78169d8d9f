/*
 * Connects the support interface to the wire functions: each override hands the stored client to
 * the free function of the same name and returns its task unawaited, so results and exceptions
 * reach whoever awaits it.
 */
#include "features/support/SupportCalls.h"

#include "wire/GuestAPI.h"

namespace varnu {

namespace {
class LiveSupportCalls final : public SupportCalls {
public:
    explicit LiveSupportCalls(APIClient& api) : m_api(api) {}
    // The namespace is spelled out because the member would otherwise hide the free function.
    QCoro::Task<NewsResponse> news() override { return varnu::news(m_api); }
    QCoro::Task<MyFeedbackResponse> myFeedback() override { return varnu::myFeedback(m_api); }
    QCoro::Task<SubmitFeedbackResponse> submitFeedback(SubmitFeedbackRequest request) override {
        return varnu::submitFeedback(m_api, std::move(request));
    }

private:
    APIClient& m_api;
};
}  // namespace

std::shared_ptr<SupportCalls> SupportCalls::live(APIClient& api) {
    return std::make_shared<LiveSupportCalls>(api);
}

StatusFetch liveStatusFetch(GuestAPI& guest) {
    return [&guest] { return guest.publicStatus(); };
}

}  // namespace varnu
