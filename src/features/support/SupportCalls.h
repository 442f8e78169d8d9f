#pragma once

#include <qcoro/qcorotask.h>
#include <memory>

#include "wire/WireNews.h"
#include "wire/WireStatus.h"

namespace varnu {

class APIClient;
class GuestAPI;

// The control-plane calls of news, feedback and the public status, behind one interface so
// tests can play the control plane. A failure is thrown as the wire call throws it.
class SupportCalls {
public:
    virtual ~SupportCalls() = default;

    virtual QCoro::Task<NewsResponse> news() = 0;
    virtual QCoro::Task<MyFeedbackResponse> myFeedback() = 0;
    virtual QCoro::Task<SubmitFeedbackResponse> submitFeedback(SubmitFeedbackRequest request) = 0;

    // The calls over the app's client, which must outlive the object.
    static std::shared_ptr<SupportCalls> live(APIClient& api);
};

// The public status, asked without a session. The guest client must outlive the function.
using StatusFetch = std::function<QCoro::Task<PublicStatusResponse>()>;
StatusFetch liveStatusFetch(GuestAPI& guest);

}  // namespace varnu
