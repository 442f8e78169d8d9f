/*
 * Checks how the guest client's health probe turns each outcome into up or down, and that one
 * probe gives one answer. The fixture points the global API base at its in-process server and puts
 * the old base back afterwards. Each test scripts the server's next reply, runs the probe as a
 * detached coroutine while spinning the event loop, and compares a pair of answer count and down
 * flag.
 */
#include <gtest/gtest.h>

#include <QTcpServer>

#include "platform/Cancellation.h"
#include "support/DevServerFixture.h"
#include "wire/Endpoints.h"
#include "wire/GuestAPI.h"

namespace varnu {
namespace {

// The guest client's health probe, as a live session asks it while its socket keeps failing.
class ControlPlaneHealthTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        m_savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
    }
    void TearDown() override {
        Endpoints::setApiBaseForTesting(m_savedBase);
        DevServerFixture::TearDown();
    }

    // Probes once and answers (calls, down).
    std::pair<int, bool> probe(std::chrono::milliseconds timeout = GuestAPI::kHealthTimeout) {
        int calls = 0;
        bool down = false;
        // The lambda captures nothing and takes what it needs as parameters, because these are
        // copied into the coroutine frame, while captures would die with the temporary lambda at
        // the first suspension.
        detach(
            [](GuestAPI* client, std::chrono::milliseconds t, int* calls,
               bool* down) -> QCoro::Task<> {
                QCoro::Task<bool> asking = client->controlPlaneDown(t);
                *down = co_await std::move(asking);
                ++*calls;
            }(&guest, timeout, &calls, &down),
            "health probe");
        test::spinUntil([&] { return calls > 0; }, 10000);
        test::runEventsFor(30);  // a second answer would show here
        return {calls, down};
    }
    std::pair<int, bool> probeAt(const QUrl& base,
                                 std::chrono::milliseconds timeout = GuestAPI::kHealthTimeout) {
        Endpoints::setApiBaseForTesting(base);
        const std::pair<int, bool> answer = probe(timeout);
        // Puts the fixture's server back, so a later plain probe in the same test reaches it
        // again, as the delayed case below does.
        Endpoints::setApiBaseForTesting(this->base());
        return answer;
    }

    GuestAPI guest;
    QUrl m_savedBase;
};

TEST_F(ControlPlaneHealthTest, AnyTwoHundredIsUpAndEverythingElseIsDown) {
    EXPECT_EQ(probe(), std::pair(1, false));
    // The 204 has no body, so the status alone must decide that the service is up.
    server->scriptNext("GET", "health", dev::Script{dev::Response::empty(204), 0, {}, {}});
    EXPECT_EQ(probe(), std::pair(1, false));
    server->failNext("GET", "health", 503, "unavailable");
    EXPECT_EQ(probe(), std::pair(1, true));
    server->failNext("GET", "health", 404, "not_found");
    EXPECT_EQ(probe(), std::pair(1, true));
    // No bearer token goes with it.
    EXPECT_TRUE(server->requests().back().bearer().isEmpty());
}

TEST_F(ControlPlaneHealthTest, UnreachableOrSlowServiceIsDownExactlyOnce) {
    // Listening and then closing yields a local port number that was just free, so a connection to
    // it should be refused rather than answered.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(probeAt(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))), std::pair(1, true));
    EXPECT_EQ(probeAt(QUrl("http://no-such-host.invalid/")), std::pair(1, true));
    // The answer is held for 600 ms against a probe timeout of 100 ms, so the timeout has to
    // settle it.
    server->delayNext("GET", "health", 600);
    EXPECT_EQ(probe(std::chrono::milliseconds(100)), std::pair(1, true));
}

}  // namespace
}  // namespace varnu
