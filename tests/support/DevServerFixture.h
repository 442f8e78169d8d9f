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

// How many times longer than its stated deadline a wait may take. The stated figures are what a
// quiet machine needs; the sanitizer build on a machine whose every core is busy can be ten
// times slower, and a wait that ends as soon as its event comes costs nothing for the room.
// VARNU_TEST_WAIT_SCALE overrides it (1 finds a wait that leans on it).
inline int waitScale() {
    static const int scale = [] {
        bool ok = false;
        const int set = qEnvironmentVariableIntValue("VARNU_TEST_WAIT_SCALE", &ok);
        return ok && set > 0 ? set : 12;
    }();
    return scale;
}

// Runs the event loop until `done()` is true or the deadline passes; answers done(). The
// deadline is `timeoutMs` stretched by waitScale(): it bounds a failing test, it is no
// measure of speed. For waiting on real sockets and processes only: product timers run on an
// injected clock.
template <typename Pred>
bool spinUntil(Pred done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(qint64(timeoutMs) * waitScale());
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Lets the event loop run for `ms` of wall time, for a check that something did not happen or
// to look at a preview. Never a way to wait for something to happen: use spinUntil.
inline void runEventsFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace varnu::test
