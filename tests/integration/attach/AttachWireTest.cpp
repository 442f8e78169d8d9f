// The attach socket against a server written byte by byte: fragments split inside a
// character, a burst far larger than the terminal takes in one go, an upgrade never answered.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "attach/WorkspaceSession.h"
#include "support/AttachFakes.h"
#include "support/DevServerFixture.h"
#include "support/HeapWatch.h"
#include "support/ManualClock.h"
#include "support/RawWebSocketServer.h"

using std::chrono_literals::operator""ms;

namespace varnu {
namespace {

using SessionKind = WorkspaceSession::State::Kind;
using test::RawWebSocketServer;

QByteArray outputFrame(const QString& content) {
    return QJsonDocument(QJsonObject{{"type", "output"}, {"content", content}})
        .toJson(QJsonDocument::Compact);
}

class AttachWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        auth = std::make_unique<test::FakeAttachAuth>(clock);
        session =
            std::make_unique<WorkspaceSession>(*auth, std::make_unique<PassThroughDriver>(), clock);
        session->setAttachUrl([this](const QString&) { return server.url(); });
        session->setHealthProbe([](std::function<void(bool)> done) { done(false); });
    }
    void TearDown() override { session.reset(); }

    // Opens the session and answers with "attached".
    void attach() {
        const int before = server.connections();
        session->open(AttachTarget{"ws1", false, false, {}});
        ASSERT_TRUE(
            test::spinUntil([&] { return server.connections() > before && server.upgraded(); }));
        server.queue(RawWebSocketServer::frame(true, RawWebSocketServer::text,
                                               R"({"type":"attached","initialContent":""})"));
        ASSERT_TRUE(waitFor(SessionKind::ready));
    }
    bool waitFor(SessionKind kind, int ms = 8000) {
        return test::spinUntil([&] { return session->state().kind == kind; }, ms);
    }
    QString screen() const {
        TerminalEmulator& e = session->terminal()->emulator();
        e.drainQueue();
        return e.screenText();
    }

    test::ManualClock clock;
    RawWebSocketServer server;
    std::unique_ptr<test::FakeAttachAuth> auth;
    std::unique_ptr<WorkspaceSession> session;
};

// A standard sender may cut a text message into fragments anywhere, inside a character too;
// only the whole message must be UTF-8. Control frames may come between the fragments.
TEST_F(AttachWireTest, TextIsCheckedOverTheWholeMessageNotEachFragment) {
    using S = RawWebSocketServer;
    const QByteArray hello = outputFrame(QStringLiteral("Привет, мир"));
    const qsizetype inside = hello.indexOf("\xd0\xb2") + 1;  // between the bytes of "в"
    struct Case {
        const char* name;
        QByteArray wire;
        QString shown;  // empty: the socket is refused
    };
    const std::vector<Case> cases = {
        {"split inside a character",
         S::frame(false, S::text, hello.left(inside)) +
             S::frame(true, S::continuation, hello.mid(inside)),
         "Привет, мир"},
        {"a ping between the fragments",
         S::frame(false, S::text, hello.left(5)) + S::frame(true, S::ping, "p") +
             S::frame(false, S::continuation, hello.mid(5, inside - 5)) +
             S::frame(true, S::continuation, hello.mid(inside)),
         "Привет, мир"},
        {"not UTF-8 once joined",
         S::frame(false, S::text, hello.left(inside)) +
             S::frame(true, S::continuation, "\xff" + hello.mid(inside + 1)),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attach();
        server.queue(c.wire);
        if (!c.shown.isEmpty()) {
            ASSERT_TRUE(test::spinUntil([&] { return screen().contains(c.shown); }));
            EXPECT_EQ(session->state().kind, SessionKind::ready);
        } else {
            // Refused as bad data: a failed try like any other, nothing shown.
            ASSERT_TRUE(waitFor(SessionKind::reconnecting));
            EXPECT_FALSE(screen().contains("Привет"));
        }
        session->teardown();
    }
}

// A server that sends output far faster than the terminal parses it is held back by TCP:
// the client reads on only while about one frame waits, so the live heap stays near one
// frame however many the server has in flight.
TEST_F(AttachWireTest, ABurstOfLargeFramesIsReadNoFasterThanTheTerminalTakesIt) {
    if (!test::HeapWatch::available())
        GTEST_SKIP() << "needs the AddressSanitizer build to count the live heap";
    constexpr qint64 kFrame = 1024 * 1024;
    constexpr int kFrames = 8;
    session->setMaxMessageForTesting(kFrame);
    attach();
    // Lines that overwrite the screen's top rows, so the scrollback does not grow.
    const QString unit = QStringLiteral("\x1b[H0123456789 abcdef \"quoted\" \\ ünï ");
    QString content;
    while (content.size() * 2 < kFrame - 4096)  // room for escapes in the JSON
        content += unit;
    QByteArray burst;
    for (int i = 0; i < kFrames; ++i)
        burst += RawWebSocketServer::frame(true, RawWebSocketServer::text, outputFrame(content));
    burst += RawWebSocketServer::frame(true, RawWebSocketServer::text,
                                       outputFrame(QStringLiteral("\x1b[2J\x1b[Hall-done")));
    ASSERT_LT(outputFrame(content).size(), kFrame);

    server.queue(burst);
    const test::HeapWatch heap;  // the sender's own copy is in place before counting
    ASSERT_TRUE(test::spinUntil(
        [&] {
            const TerminalEmulator& e = session->terminal()->emulator();
            return !e.hasQueuedInput() && e.screenText().contains("all-done");
        },
        120000));
    EXPECT_EQ(session->state().kind, SessionKind::ready);
    const double frames = double(heap.peak()) / double(kFrame);
    std::printf("peak live heap during a burst of %d frames: %.2f frames\n", kFrames, frames);
    EXPECT_LT(frames, 3.0) << "the socket read ahead of the terminal";
}

// A relay that takes the connection and never answers the upgrade: after 60 s the try
// counts as failed and the next comes with the usual backoff.
TEST_F(AttachWireTest, AnUpgradeNeverAnsweredFailsAfter60Seconds) {
    server.answerUpgrade = false;
    session->open(AttachTarget{"ws1", false, false, {}});
    ASSERT_TRUE(test::spinUntil([&] { return server.connections() == 1; }));
    clock.advance(59999ms);
    test::runEventsFor(50);
    EXPECT_EQ(session->state().kind, SessionKind::connecting);
    clock.advance(1ms);
    ASSERT_TRUE(waitFor(SessionKind::reconnecting));
    EXPECT_EQ(session->state().attempt, 1);
    EXPECT_EQ(session->reconnectDelayMs(), 500);
    clock.advance(500ms);
    ASSERT_TRUE(test::spinUntil([&] { return server.connections() == 2; }));
    EXPECT_EQ(session->state().kind, SessionKind::connecting);
}

}  // namespace
}  // namespace varnu
