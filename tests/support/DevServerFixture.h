#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUrl>
#include <memory>

#include "devserver/DevServer.h"

namespace varnu::test {

// Starts the development control plane in-process on a free loopback port.
class DevServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<dev::DevServer>();
        ASSERT_NE(server->listen(0), 0) << "devserver could not listen";
    }
    void TearDown() override { server.reset(); }

    QUrl base() const { return QUrl(server->baseUrl()); }

    std::unique_ptr<dev::DevServer> server;
};

// Runs the event loop until `done()` is true or `timeoutMs` passes; answers done().
// For waiting on real sockets only: product timers run on an injected clock.
template <typename Pred>
bool spinUntil(Pred done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace varnu::test
