// The live channel every session composes, against a server written byte by byte and a
// manual clock: the heartbeat and its visibility rule, the backoff, the ordered pump and
// its one close, the connect's token.
#include "attach/LiveChannel.h"

#include <gtest/gtest.h>

#include "support/AttachFakes.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RawWebSocketServer.h"

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

namespace varnu {
namespace {

using Health = LiveChannel::Health;
using test::RawWebSocketServer;

// Records what the channel reports through its handlers, so a test can compare whole histories.
// Sockets run on real time through the event loop, while heartbeat and backoff run on the manual
// clock.
class LiveChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The channel asks for a frame when it pings, so noting the number here records the pings
        // in order.
        channel = std::make_unique<LiveChannel>(auth, clock, [this](int seq) {
            pings.push_back(seq);
            return ClientFrame::ping(seq).encode();
        });
        LiveChannel::Handlers h;
        h.received = [this](QByteArray& text) -> std::optional<QCoro::Task<>> {
            events << "text " + QString::fromUtf8(text);
            return std::nullopt;
        };
        h.closed = [this](int code, const std::optional<QString>& reason) {
            events << QStringLiteral("closed %1 %2").arg(code).arg(reason.value_or("-"));
        };
        h.opened = [this] { ++opened; };
        h.signedOut = [this] { ++signedOut; };
        h.reconnectDue = [this] { ++due; };
        // Read at the time of the call, so a test can flip the flag while the channel is
        // connected.
        h.ready = [this] { return ready; };
        channel->setHandlers(std::move(h));
    }
    // The channel is declared before the lists and counters its handlers write to, so by default
    // it would be destroyed after them. Resetting it here keeps those targets alive while it
    // closes.
    void TearDown() override { channel.reset(); }

    void connectNow(bool force = false) {
        // The server outlives several connections in one test, so a higher count is needed to tell
        // the new upgrade from an earlier one.
        const int before = server.connections();
        channel->connectTo(server.url(), force);
        ASSERT_TRUE(
            test::spinUntil([&] { return server.connections() > before && server.upgraded(); }));
    }
    void settle() { test::runEventsFor(30); }

    test::ManualClock clock;
    test::FakeAttachAuth auth{clock};
    RawWebSocketServer server;
    std::unique_ptr<LiveChannel> channel;
    std::vector<int> pings;  // the sequence number of every ping sent
    QStringList events;
    bool ready = true;
    int opened = 0;
    int signedOut = 0;
    int due = 0;
};

// Each step acts, then shows every ping sent so far and the health.
TEST_F(LiveChannelTest, TheHeartbeatFollowsTheVisibilityRuleOnTheManualClock) {
    // The steps share one channel and build on each other, so their order matters and `pings`
    // holds the full history, not just what the step added.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<int> pings;
        Health health;
    };
    const std::vector<Step> steps = {
        {"a new socket pings at once, the pane off screen or not",
         [&] {
             channel->paneWentOffScreen();
             channel->paneCameOnScreen();
             connectNow();
         },
         {1},
         Health::unknown},
        {"one period later the next", [&] { clock.advance(15s); }, {1, 2}, Health::unknown},
        {"a pong", [&] { channel->setHealth(Health::healthy); }, {1, 2}, Health::healthy},
        {"a pane away for less than the debounce pauses nothing",
         [&] {
             // The return comes 1 ms before the 250 ms debounce ends. Ping 3 comes from that
             // return, since only 1.249 s have passed since ping 2 and the period is 15 s. The
             // extra second shows that the cancelled pause does not fire late.
             channel->paneWentOffScreen();
             clock.advance(249ms);
             channel->paneCameOnScreen();
             clock.advance(1s);
         },
         {1, 2, 3},
         Health::healthy},
        {"a pane away for the debounce pauses",
         [&] {
             // The pause starts at exactly 250 ms; the following 60 s would hold four periods, yet
             // no ping is sent.
             channel->paneWentOffScreen();
             clock.advance(250ms);
             clock.advance(60s);
         },
         {1, 2, 3},
         Health::paused},
        {"the pane back while the app is hidden stays paused",
         [&] {
             // Both conditions must hold, the pane on screen and the app visible, so the pane's
             // return alone restarts nothing.
             channel->appVisibilityChanged(false);
             channel->paneCameOnScreen();
             clock.advance(30s);
         },
         {1, 2, 3},
         Health::paused},
        {"the app shown again starts a new loop at one",
         [&] { channel->appVisibilityChanged(true); },
         {1, 2, 3, 1},
         Health::unknown},
        {"an unchanged visibility sends nothing",
         [&] { channel->appVisibilityChanged(true); },
         {1, 2, 3, 1},
         Health::unknown},
        {"a resume while it runs pings once more, still one loop",
         [&] {
             // The resume sends 2 at once and the period sends 3. A second loop running beside the
             // first would have added another ping within the same 15 s.
             channel->resumeHeartbeat();
             clock.advance(15s);
         },
         {1, 2, 3, 1, 2, 3},
         Health::unknown},
        {"not ready: a pause keeps the health and a resume does nothing",
         [&] {
             // The loop does stop here, as the silent 30 s show, but the health stays unknown
             // instead of turning to paused.
             ready = false;
             channel->pauseHeartbeat();
             channel->resumeHeartbeat();
             clock.advance(30s);
         },
         {1, 2, 3, 1, 2, 3},
         Health::unknown},
        {"a closed socket stops it",
         [&] {
             // The first resume starts a new loop at 1, which shows the previous step had ended
             // the old one. After the close there is no socket, so the second resume sends
             // nothing.
             ready = true;
             channel->resumeHeartbeat();
             channel->closeSocket();
             channel->resumeHeartbeat();
             clock.advance(30s);
         },
         {1, 2, 3, 1, 2, 3, 1},
         Health::unknown},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(pings, s.pings);
        EXPECT_EQ(channel->health(), s.health);
    }
    EXPECT_FALSE(channel->heartbeatRunning());
}

TEST_F(LiveChannelTest, BackoffDoublesToTenSecondsForSixTriesAndHonoursAFloor) {
    struct Case {
        const char* what;
        int floorMs;
        std::vector<int> delays;
    };
    // The delay is the larger of the floor and the doubled value, capped at 10 s. With a floor of
    // 5000 the fourth try's 4000 is raised to 5000, the fifth keeps its own 8000, and the sixth
    // would be 16000 but stops at 10000.
    const std::vector<Case> cases = {
        {"no floor", 0, {500, 1000, 2000, 4000, 8000, 10000}},
        {"a rate limit's floor", 5000, {5000, 5000, 5000, 5000, 8000, 10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the attempt to zero gives back the full six tries, which the previous case used
        // up.
        channel->setAttempt(0);
        due = 0;
        for (size_t i = 0; i < c.delays.size(); ++i) {
            const std::optional<int> delay = channel->backoff(c.floorMs);
            ASSERT_EQ(delay, c.delays[i]);
            EXPECT_EQ(channel->attempt(), int(i) + 1);
            EXPECT_EQ(channel->reconnectDelayMs(), c.delays[i]);
            // Stopping 1 ms short and then adding it pins the timer to the exact delay, neither
            // early nor late.
            clock.advance(std::chrono::milliseconds(c.delays[i] - 1));
            EXPECT_EQ(due, int(i));
            clock.advance(1ms);
            EXPECT_EQ(due, int(i) + 1);
        }
        // All tries spent: nothing more is scheduled.
        EXPECT_EQ(channel->backoff(c.floorMs), std::nullopt);
        clock.advance(60s);
        EXPECT_EQ(due, int(c.delays.size()));
    }
    // A close cancels the wait; a later schedule replaces an earlier one.
    channel->setAttempt(0);
    due = 0;
    channel->backoff();
    channel->closeSocket();
    clock.advance(1s);
    EXPECT_EQ(due, 0);
    // Both delays fit into the second that follows, so a count of one proves the 300 ms timer was
    // dropped.
    channel->scheduleReconnect(300);
    channel->scheduleReconnect(700);
    clock.advance(1s);
    EXPECT_EQ(due, 1);
}

TEST_F(LiveChannelTest, MessagesComeInOrderAndTheCloseOnceAfterThem) {
    using S = RawWebSocketServer;
    connectNow();
    QByteArray close;
    // A close frame starts with its code as two bytes, high byte first: 4404 is 0x1134, so 0x11
    // and then 0x34. The reason text follows.
    close += char(4404 >> 8);
    close += char(4404 & 0xff);
    close += "not_found";
    // Queued as one block, so the close and the text behind it can arrive together with the
    // messages before them. The wait ends at three events, and settling afterwards gives a stray
    // "after" or a second close time to show.
    server.queue(S::frame(true, S::text, "a") + S::frame(true, S::text, "b") +
                 S::frame(true, S::close, close) + S::frame(true, S::text, "after"));
    ASSERT_TRUE(test::spinUntil([&] { return events.size() >= 3; }));
    settle();
    EXPECT_EQ(events, (QStringList{"text a", "text b", "closed 4404 not_found"}));
    EXPECT_FALSE(channel->hasSocket());
    EXPECT_FALSE(channel->heartbeatRunning());

    // A close of our own is no close of the peer's: nothing is reported.
    events.clear();
    connectNow();
    server.queue(S::frame(true, S::text, "c"));
    ASSERT_TRUE(test::spinUntil([&] { return !events.isEmpty(); }));
    channel->closeSocket();
    settle();
    EXPECT_EQ(events, QStringList{"text c"});
}

TEST_F(LiveChannelTest, ConnectsWithAFreshTokenOrNotAtAll) {
    // Forcing asks the auth for a new token even though it already holds one, and the upgrade
    // request must carry that new token.
    connectNow(true);
    EXPECT_EQ(auth.forcedRefreshes, 1);
    EXPECT_EQ(server.requestHeader("authorization"), "Bearer fresh-1");
    EXPECT_EQ(opened, 1);

    channel->closeSocket();
    // Without a token the channel reports signed out and leaves the server untouched, hence the
    // unchanged connection count.
    auth.token.reset();
    const int before = server.connections();
    channel->connectTo(server.url(), false);
    settle();
    EXPECT_EQ(signedOut, 1);
    EXPECT_FALSE(channel->hasSocket());
    EXPECT_EQ(server.connections(), before);

    // A close while the token is refreshed: the socket never opens.
    auth.token = QStringLiteral("late");
    auth.refreshDelay = 1s;
    channel->connectTo(server.url(), false);
    channel->closeSocket();
    // The refresh waits on the manual clock, so the token arrives only now, after the close. The
    // pending connect must notice that and give up; `opened` stays at 1 from the first connection.
    clock.advance(1s);
    settle();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(server.connections(), before);
}

}  // namespace
}  // namespace varnu
