/*
 * Checks the health probe over real HTTP: a 2xx answer reports the service as up, while an error
 * status, a refused connection, an unknown host or a timeout reports it as down. Both tests go
 * through one helper that counts the callback's calls, so a result such as (1, true) means "down,
 * reported once".
 */
#include "attach/ControlPlaneHealth.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include "support/DevServerFixture.h"

namespace varnu {
namespace {

class ControlPlaneHealthTest : public test::DevServerFixture {
protected:
    // Probes once and answers (calls, down).
    std::pair<int, bool> probe(int timeoutMs = ControlPlaneHealth::kTimeoutMs) {
        // QUrl resolves "health" relative to the base, so a base path without a trailing slash
        // would lose its last segment.
        return probe(base().resolved(QUrl("health")), timeoutMs);
    }
    std::pair<int, bool> probe(const QUrl& url, int timeoutMs = ControlPlaneHealth::kTimeoutMs) {
        int calls = 0;
        bool down = false;
        ControlPlaneHealth::probe(
            url,
            [&](bool d) {
                ++calls;
                down = d;
            },
            timeoutMs);
        test::spinUntil([&] { return calls > 0; }, 10000);
        test::spinUntil([] { return false; }, 30);  // a second call would show here
        return {calls, down};
    }
};

TEST_F(ControlPlaneHealthTest, AnyTwoHundredIsUpAndEverythingElseIsDown) {
    EXPECT_EQ(probe(), std::pair(1, false));
    // The scripted answer serves the next request only; 204 shows that success is not limited to
    // 200.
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
    // Listening and then closing yields a port number that was just free, so the connection is
    // refused quickly instead of timing out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(probe(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port))),
              std::pair(1, true));
    EXPECT_EQ(probe(QUrl("http://no-such-host.invalid/health")), std::pair(1, true));
    // The answer takes 600 ms and the probe waits 100 ms, so the timeout decides the result.
    server->delayNext("GET", "health", 600);
    EXPECT_EQ(probe(100), std::pair(1, true));
}

}  // namespace
}  // namespace varnu
