/*
 * Posts the profile request and finishes once that succeeds; a failure reaches the caller through
 * the await.
 */
#include "wire/WireProfile.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

QCoro::Task<> completeProfile(APIClient& api, CompleteProfileRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringLiteral("me/profile")), std::move(request));
    co_await std::move(send);
}

}  // namespace varnu
