#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "support/DevServerFixture.h"
#include "support/RunTask.h"
#include "wire/Endpoints.h"
#include "wire/HttpTransport.h"

namespace varnu {
namespace {

// A control plane that holds its answer past the transfer timeout: the request fails as a
// timed-out transport failure (not as a cancellation, which views stay silent about), and
// the caller's transport-failure hook runs, as it does when the network is gone.
class HttpTransportTimeoutTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        Endpoints::setApiBaseForTesting(QUrl(server->baseUrl()));
    }

    // Sends GET me with the given transfer timeout; the error it failed with, if any.
    std::optional<APIError> fetchWithTimeout(int timeoutMs, int* transportFailures) {
        HttpTransport transport;
        transport.setTransferTimeout(timeoutMs);
        try {
            test::runTask(transport.send(APIRequest::get(Endpoints::url(QStringLiteral("me"))),
                                         [transportFailures] { ++*transportFailures; }),
                          8000);
        } catch (const APIError& e) {
            return e;
        }
        return std::nullopt;
    }
};

TEST_F(HttpTransportTimeoutTest, AnAnswerHeldPastTheTimeoutFailsAsTimedOut) {
    server->delayNext("GET", "me", 5000);
    int failures = 0;
    const std::optional<APIError> error = fetchWithTimeout(200, &failures);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, 0);
    EXPECT_EQ(error->code, "transport");
    EXPECT_FALSE(error->isCancelled());
    EXPECT_EQ(error->displayText(), "transport: The request timed out.");
    EXPECT_EQ(failures, 1);
}

TEST_F(HttpTransportTimeoutTest, AnAnswerWithinTheTimeoutIsTheServersOwn) {
    server->delayNext("GET", "me", 100);
    int failures = 0;
    const std::optional<APIError> error = fetchWithTimeout(5000, &failures);
    // Signed out: the service's own refusal arrives, late but whole.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, 401);
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace varnu
