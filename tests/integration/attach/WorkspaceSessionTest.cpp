/*
 * Drives WorkspaceSession over web sockets against the fixture's development server, with a fake
 * auth, a fake encryption driver and a manual clock in place of the real ones. Two kinds of time
 * run side by side: the session's delays move only with clock.advance, while socket traffic needs
 * the real event loop, turned by waitFor, spinUntil and runEventsFor. A typical case therefore
 * opens a target, spins until a state is reached, advances the clock and spins again. Faults come
 * from the server side as refused attaches, forced closes and raw frames, and results are read
 * from the session's state, its terminal and the frames the server recorded.
 */
#include "attach/WorkspaceSession.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include "attach/TerminalPanePresentation.h"
#include "devserver/AttachArea.h"
#include "e2e/SealedMemory.h"
#include "platform/SecretStore.h"
#include "support/AttachFakes.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"

using std::chrono_literals::operator""min;
using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

namespace varnu {
namespace {

using SessionKind = WorkspaceSession::State::Kind;

// Builds one session per case, wired to the server and the fakes. The session works with auth and
// clock by reference, so both are declared before it and outlive it even when members are
// destroyed in reverse order.
class WorkspaceSessionTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        auth = std::make_unique<test::FakeAttachAuth>(clock);
        // The raw pointer is taken before ownership moves into the session. From then on driver is
        // valid only while session lives.
        auto d = std::make_unique<test::FakeEncryptionDriver>();
        driver = d.get();
        session = std::make_unique<WorkspaceSession>(*auth, std::move(d), clock);
        const QUrl b = base();
        // Only the scheme and path of the fixture's base URL change, so host and port stay the
        // server's own: "ws1" becomes /workspaces/ws1/attach. The base is captured by value, which
        // keeps the callback independent of this function's locals.
        session->setAttachUrl([b](const QString& id) {
            QUrl url = b;
            url.setScheme("ws");
            url.setPath("/workspaces/" + id + "/attach");
            return url;
        });
        // The probe's answer is true when the control plane is down. With answerProbesAtOnce off,
        // the callback is parked in pendingProbes, so a case can look at the session while the
        // answer is still outstanding.
        session->setHealthProbe([this](std::function<void(bool)> done) {
            ++probes;
            if (answerProbesAtOnce)
                done(controlPlaneDown);
            else
                pendingProbes.push_back(std::move(done));
        });
        // By default a bearer token passes if it is not empty; cases about refused tokens replace
        // this rule.
        area().acceptToken = [](const QString& token) { return !token.isEmpty(); };
    }
    // The session goes first, while the server, auth and clock it talks to still exist.
    void TearDown() override {
        session.reset();
        DevServerFixture::TearDown();
    }

    dev::AttachArea& area() { return server->area<dev::AttachArea>(); }
    // Everything the session's terminal holds, scrollback and screen.
    QString shown() const {
        TerminalEmulator& e = session->terminal()->emulator();
        // Output is queued before the emulator applies it; without draining, the lines read below
        // could lag behind what has already arrived.
        e.drainQueue();
        QString all;
        // Every line gets a trailing newline, so a search for "\nhi-42\n" matches only a line that
        // holds exactly that text, not a command line containing it.
        for (int i = 0; i < e.lineCount(); ++i)
            all += e.lineText(i) + '\n';
        return all;
    }
    // The limit is in real milliseconds and has nothing to do with the manual clock. A state that
    // already holds satisfies the wait, so a case expecting a second ready must first wait for the
    // session to leave the first one.
    bool waitFor(SessionKind kind, int ms = 8000) {
        return test::spinUntil([&] { return session->state().kind == kind; }, ms);
    }
    // The two flags of AttachTarget say whether the workspace is encrypted and whether it has
    // ended; the last field is the text shown for an ended one.
    void openPlain(const QString& id = "ws1") { session->open(AttachTarget{id, false, false, {}}); }
    // Client frames of one type the server received, in order.
    std::vector<QJsonObject> received(const QString& type) const {
        // The server's record spans all sockets of a case, so counts keep growing across
        // reconnects. Text that is not a JSON object parses to an empty object and matches no
        // named type.
        std::vector<QJsonObject> out;
        for (const QString& text : server->area<dev::AttachArea>().received) {
            const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
            if (f.value("type").toString() == type)
                out.push_back(f);
        }
        return out;
    }
    // Arms one refusal for the given workspace id per call, so refusing seven attaches takes seven
    // calls. The close code comes first here because most callers need nothing else.
    void refuse(int closeCode, QString errorCode = {}, QString message = {}, QString reason = {},
                const QString& id = "ws1") {
        area().refuseNextAttach(
            id, {std::move(errorCode), std::move(message), closeCode, std::move(reason)});
    }

    test::ManualClock clock;
    std::unique_ptr<test::FakeAttachAuth> auth;
    // Not owned: it points into session and must not be used after session is reset.
    test::FakeEncryptionDriver* driver = nullptr;
    std::unique_ptr<WorkspaceSession> session;
    // What the probe reports when it answers at once; it is read at the time of the probe, so a
    // case may change it midway.
    bool controlPlaneDown = false;
    bool answerProbesAtOnce = true;
    std::vector<std::function<void(bool)>> pendingProbes;
    int probes = 0;
};

TEST_F(WorkspaceSessionTest, AttachesTypesAndReadsTheShellBack) {
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::ready));
    // The shell has to evaluate the sum, so "hi-42" can come only from its output; the echoed
    // command still reads $((40+2)).
    session->sendInput("echo hi-$((40+2))\r");
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("\nhi-42\n"); }));
    EXPECT_TRUE(session->painted());
    // Keys typed into the terminal itself take the same road to the shell.
    session->terminal()->emulator().sendText("echo typed-$((40+3))\r");
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("\ntyped-43\n"); }));
    // The terminal's answers reach the agent with no pane showing it.
    session->terminal()->write("\x1b[c");
    // The terminal's reply to the device attributes query travels as an input frame, just like
    // typed keys, so it is searched for among them by its complete data.
    ASSERT_TRUE(test::spinUntil([&] {
        for (const QJsonObject& f : received("input"))
            if (f.value("data").toString() == "\x1b[?1;2c")
                return true;
        return false;
    }));
    EXPECT_EQ(session->state(), WorkspaceSession::State::ready(true));
    // The bearer token went in the header.
    EXPECT_EQ(server->requests().back().bearer(), "token-1");
}

TEST_F(WorkspaceSessionTest, ResizeReachesThePseudoTerminal) {
    session->viewportChanged(0, 24);    // ignored
    session->viewportChanged(101, 31);  // before the socket: sent when it opens
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::ready));
    session->sendInput("stty size\r");
    // stty prints rows before columns, so a viewport of 101 columns by 31 rows reads "31 101".
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("31 101"); }));
    session->viewportChanged(120, 40);
    session->viewportChanged(120, 40);  // unchanged: no second frame
    session->sendInput("stty size\r");
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("40 120"); }));
    // Counted by width because the earlier 101-column size produced a resize frame as well.
    int resizes120 = 0;
    for (const auto& f : received("resize"))
        resizes120 += f.value("cols").toInt() == 120 ? 1 : 0;
    EXPECT_EQ(resizes120, 1);
}

// The jiggle sends a size one column narrower and then the true size again, so 80 columns give the
// frames 80, 79, 80.
TEST_F(WorkspaceSessionTest, FirstAttachJigglesOnceAfter120ms) {
    session->viewportChanged(80, 24);
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::ready));
    clock.advance(119ms);
    // Real time for a frame sent too early to reach the server; without it the count below could
    // pass merely because nothing had been delivered yet.
    test::runEventsFor(50);
    EXPECT_EQ(received("resize").size(), 1u);
    // Completes the 120 ms and triggers the narrower size. The restoring size follows within the
    // next 80 ms, advanced as a step of its own.
    clock.advance(1ms);
    clock.advance(80ms);
    ASSERT_TRUE(test::spinUntil([&] { return received("resize").size() == 3; }));
    const auto r = received("resize");
    EXPECT_EQ(r[1].value("cols").toInt(), 79);
    EXPECT_EQ(r[2].value("cols").toInt(), 80);
}

TEST_F(WorkspaceSessionTest, BacksOffFrom500msDoublingTo10sThenGivesUp) {
    // Seven refusals cover the first attach and all six retries, so the session runs out of
    // attempts before the server starts accepting.
    for (int i = 0; i < 7; ++i)
        refuse(4503, "agent_not_connected");
    openPlain();
    // Doubling from 500 reaches 8000 at the fifth retry; the sixth would be 16000 and is held at
    // 10000.
    const std::vector<int> delays = {500, 1000, 2000, 4000, 8000, 10000};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(waitFor(SessionKind::reconnecting)) << i;
        EXPECT_EQ(session->state().attempt, i + 1);
        EXPECT_EQ(session->reconnectDelayMs(), delays[std::size_t(i)]);
        // Stops one millisecond short of the delay to catch an early retry; the single millisecond
        // after the check then starts the attempt.
        clock.advance(std::chrono::milliseconds(delays[std::size_t(i)] - 1));
        EXPECT_EQ(session->state().kind, SessionKind::reconnecting) << "tried early at " << i;
        clock.advance(1ms);
    }
    ASSERT_TRUE(waitFor(SessionKind::closed));
    EXPECT_EQ(session->state().label,
              "Varnu is up — the agent on this machine isn't answering. Check that it's awake.");
    EXPECT_EQ(session->attempt(), 6);
    // Given up means given up: however long the app stays open, nothing tries again.
    const int tries = auth->refreshes;
    clock.advance(10min);
    test::runEventsFor(100);
    EXPECT_EQ(auth->refreshes, tries) << "tried again after giving up";
    EXPECT_FALSE(session->hasSocket());
    EXPECT_EQ(session->state().kind, SessionKind::closed);
    EXPECT_EQ(TerminalPanePresentation::reconnectLine(*session), std::nullopt);
}

TEST_F(WorkspaceSessionTest, GiveUpBlamesTheServiceWhenTheProbeSaysItIsDown) {
    for (int i = 0; i < 7; ++i)
        refuse(4503);
    openPlain();
    // Only the first five delays run here. The sixth, of 10 s, is left for below so that the
    // probe's answer can change before the final attempt.
    for (int delay : {500, 1000, 2000, 4000, 8000}) {
        ASSERT_TRUE(waitFor(SessionKind::reconnecting));
        clock.advance(std::chrono::milliseconds(delay));
    }
    ASSERT_TRUE(waitFor(SessionKind::reconnecting));
    EXPECT_EQ(TerminalPanePresentation::reconnectLine(*session), "Reconnecting in 10s… (6/6)");
    // The refusals stay the same; the probe's answer alone moves the blame from the agent to the
    // service.
    controlPlaneDown = true;
    clock.advance(10s);
    ASSERT_TRUE(waitFor(SessionKind::closed));
    EXPECT_EQ(session->state().label,
              "Varnu is still updating — nothing to check on your side. "
              "Try Reconnect in a moment.");
}

TEST_F(WorkspaceSessionTest, EachCloseCodeTakesItsClass) {
    struct Case {
        int code;
        QString reason;
        SessionKind kind;
        QString label;
    };
    // Closed and stuck both end the attempts and carry a label, while reconnecting leaves it
    // empty. Code 1000 appears twice to show that its reason affects whether a restart is assumed,
    // not whether the session reconnects.
    const std::vector<Case> cases = {
        {4400, "", SessionKind::closed, "disconnected"},
        {4403, "", SessionKind::closed, "forbidden"},
        {4404, "", SessionKind::closed, "workspace not found"},
        {4412, "", SessionKind::stuck,
         "not registered on this agent — ask an admin to map you to a UNIX user"},
        {4423, "", SessionKind::closed, "account suspended"},
        {4429, "", SessionKind::reconnecting, ""},
        {4500, "", SessionKind::stuck, "attach failed — agent lost the PTY"},
        {4503, "", SessionKind::reconnecting, ""},
        {1012, "", SessionKind::reconnecting, ""},
        {1000, "control-plane restarting", SessionKind::reconnecting, ""},
        {1000, "", SessionKind::reconnecting, ""},
    };
    answerProbesAtOnce = false;  // the control plane counts as down until a probe answers
    for (const auto& c : cases) {
        // Refusals are keyed by id, so each case gets its own. The reason's length separates the
        // two 1000 cases: close-1000-24 and close-1000-0.
        const QString id = QStringLiteral("close-%1-%2").arg(c.code).arg(c.reason.size());
        refuse(c.code, {}, {}, c.reason, id);
        openPlain(id);
        ASSERT_TRUE(waitFor(c.kind)) << c.code;
        EXPECT_EQ(session->state().label, c.label) << c.code;
        // Only 1012 or a restart reason makes the session presume the control plane is down before
        // any probe has answered.
        const bool restart = c.code == 1012 || !c.reason.isEmpty();
        EXPECT_EQ(session->controlPlaneDown(), restart) << c.code;
        if (restart) {
            EXPECT_EQ(TerminalPanePresentation::reconnectLine(*session),
                      "Varnu is updating — reconnecting in 1s…");
            // Answers the newest probe with "not down", which turns the updating line into the
            // ordinary countdown. The first delay of 500 ms is displayed rounded up, as 1s.
            pendingProbes.back()(false);
            EXPECT_FALSE(session->controlPlaneDown());
            EXPECT_EQ(TerminalPanePresentation::reconnectLine(*session),
                      "Reconnecting in 1s… (1/6)");
        }
        // Returns the session to idle, so the next waitFor cannot be satisfied by the state this
        // case left behind; several neighbouring cases end in the same kind.
        session->teardown();
    }
}

TEST_F(WorkspaceSessionTest, CloseRefusingTheTokenRefreshesItOnceBeforeReconnecting) {
    // The stale token fails this rule and the one made by a forced refresh, "fresh-1", passes it.
    area().acceptToken = [](const QString& token) { return token.startsWith("fresh-"); };
    auth->token = "stale";
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::ready));
    EXPECT_EQ(auth->forcedRefreshes, 1);
    EXPECT_EQ(server->requests().back().bearer(), "fresh-1");
    // The retry with the new token does not count as a reconnect attempt, so it uses up none of
    // the six.
    EXPECT_EQ(session->attempt(), 0);

    // A second refusal in the same open closes the session.
    area().acceptToken = [](const QString&) { return false; };
    // The one forced refresh belongs to the open, not to the socket: having reached ready in
    // between does not grant another, and forcedRefreshes stays at 1.
    area().closeAttached("ws1", 4401, "unauthenticated");
    ASSERT_TRUE(waitFor(SessionKind::closed));
    EXPECT_EQ(session->state().label, "unauthenticated");
    EXPECT_EQ(auth->forcedRefreshes, 1);
}

TEST_F(WorkspaceSessionTest, TheFirstErrorFrameDecidesTheCloseClassAndTheLabel) {
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::ready));
    area().sendError("ws1", "no_agent_user", "map alice on host-1");
    area().sendError("ws1", "rate_limited", "later");
    // Frames arrive in order, so seeing the second error means the first was handled too. The live
    // error shows the latest one, while the close below is judged by the first.
    ASSERT_TRUE(test::spinUntil([&] {
        return session->liveError().has_value() && session->liveError()->code == "rate_limited";
    }));
    EXPECT_EQ(TerminalPanePresentation::errorLabel(*session->liveError()), "rate_limited: later");
    EXPECT_EQ(session->state().kind, SessionKind::ready);  // an error frame alone closes nothing
    // On its own 1012 would reconnect. The earlier no_agent_user error overrides it with 4412, and
    // that error's message is appended to the label in parentheses.
    area().closeAttached("ws1", 1012);
    ASSERT_TRUE(waitFor(SessionKind::stuck));
    EXPECT_EQ(session->state().code, 4412);
    EXPECT_EQ(session->state().label,
              "not registered on this agent — ask an admin to map you to a UNIX user (map alice "
              "on host-1)");
    EXPECT_FALSE(session->liveError().has_value());
}

TEST_F(WorkspaceSessionTest, HeartbeatPingsEvery15sAndRestartsItsSequenceOnANewSocket) {
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::ready));
    // The first ping goes out on attach without waiting for the interval; the 15 s count from
    // there.
    ASSERT_TRUE(test::spinUntil([&] { return received("ping").size() == 1; }));
    EXPECT_EQ(received("ping")[0].value("seq").toInt(), 1);
    ASSERT_TRUE(
        test::spinUntil([&] { return session->health() == WorkspaceSession::Health::healthy; }));
    clock.advance(14999ms);
    test::runEventsFor(50);
    EXPECT_EQ(received("ping").size(), 1u);
    clock.advance(1ms);
    ASSERT_TRUE(test::spinUntil([&] { return received("ping").size() == 2; }));
    EXPECT_EQ(received("ping")[1].value("seq").toInt(), 2);

    area().closeAttached("ws1", 4503);
    ASSERT_TRUE(waitFor(SessionKind::reconnecting));
    clock.advance(500ms);
    ASSERT_TRUE(waitFor(SessionKind::ready));
    // Three in total because the record includes the first socket's two pings; the sequence number
    // starts over at 1.
    ASSERT_TRUE(test::spinUntil([&] { return received("ping").size() == 3; }));
    EXPECT_EQ(received("ping")[2].value("seq").toInt(), 1);
}

TEST_F(WorkspaceSessionTest, OffScreenPaneAndHiddenAppPauseTheHeartbeat) {
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::ready));
    ASSERT_TRUE(test::spinUntil([&] { return received("ping").size() == 1; }));
    session->paneWentOffScreen();
    clock.advance(200ms);
    session->paneCameOnScreen();  // back within 250 ms: nothing paused, one ping at once
    // Brings the clock to 300 ms after the pane left, past the 250 ms at which a pause that had
    // not been cancelled would have taken effect.
    clock.advance(100ms);
    EXPECT_TRUE(session->hasHeartbeat());
    EXPECT_NE(session->health(), WorkspaceSession::Health::paused);
    ASSERT_TRUE(test::spinUntil([&] { return received("ping").size() == 2; }));
    EXPECT_EQ(received("ping")[1].value("seq").toInt(), 2);

    // Hiding the app pauses at once, without the grace period an off-screen pane gets.
    session->appVisibilityChanged(false);
    EXPECT_FALSE(session->hasHeartbeat());
    EXPECT_EQ(session->health(), WorkspaceSession::Health::paused);
    session->appVisibilityChanged(true);  // a new loop pings at once with sequence 1
    EXPECT_EQ(session->health(), WorkspaceSession::Health::unknown);
    ASSERT_TRUE(test::spinUntil([&] { return received("ping").size() == 3; }));
    EXPECT_EQ(received("ping")[2].value("seq").toInt(), 1);
    session->appVisibilityChanged(true);  // unchanged: nothing sent
    session->resumeHeartbeat();           // running: one extra ping with the next number
    ASSERT_TRUE(test::spinUntil([&] { return received("ping").size() == 4; }));
    EXPECT_EQ(received("ping")[3].value("seq").toInt(), 2);
}

TEST_F(WorkspaceSessionTest, TeardownDuringTheTokenRefreshLeavesNoSocketBehind) {
    // The delay runs on the manual clock, so the refresh stays pending and the session stays in
    // connecting until the clock is advanced.
    auth->refreshDelay = 1s;
    openPlain();
    EXPECT_EQ(session->state().kind, SessionKind::connecting);
    session->teardown();
    // The refresh completes only now, after the teardown. Its result has to be dropped, or a
    // socket would open for a session nobody is using.
    clock.advance(1s);
    test::runEventsFor(200);
    EXPECT_FALSE(session->hasSocket());
    EXPECT_EQ(server->openSocketCount(), 0);
    EXPECT_EQ(session->state().kind, SessionKind::idle);

    // Reopening during a refresh: only the newest open connects.
    openPlain("ws-a");
    openPlain("ws-b");
    // Both refreshes come due in this one step. The result for ws-a belongs to a superseded open
    // and must be ignored, so the server never starts a shell for it.
    clock.advance(1s);
    ASSERT_TRUE(waitFor(SessionKind::ready));
    test::runEventsFor(200);
    EXPECT_EQ(server->openSocketCount(), 1);
    EXPECT_FALSE(area().hasShell("ws-a"));
}

TEST_F(WorkspaceSessionTest, DestroyingTheSessionMidConnectIsSafe) {
    auth->refreshDelay = 1s;
    openPlain();
    session.reset();
    // Lets the pending refresh come due after its session is gone; its completion must neither
    // touch the destroyed object nor open a socket.
    clock.advance(1s);
    test::runEventsFor(100);
    EXPECT_EQ(server->openSocketCount(), 0);
}

TEST_F(WorkspaceSessionTest, SignedOutAndEndedWorkspacesOpenNoSocket) {
    session->open(AttachTarget{"ws1", false, true, QString("The CLI isn't installed.")});
    EXPECT_EQ(session->state(),
              WorkspaceSession::State::sessionEnded(QString("The CLI isn't installed.")));
    session->manualReconnect();  // does nothing once ended
    EXPECT_EQ(session->state().kind, SessionKind::sessionEnded);
    // An empty token means signed out. The same session can be opened again after an ended target,
    // but without a token it closes before reaching the server.
    auth->token.reset();
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::closed));
    EXPECT_EQ(session->state().label, "not signed in");
    EXPECT_EQ(server->openSocketCount(), 0);
}

TEST_F(WorkspaceSessionTest, EncryptedWorkspaceShowsOnlyWhatItsChannelOpens) {
    driver->answer = {EncryptionDriver::Readiness::ready, {}};
    driver->session = true;
    driver->takesInput = true;
    // A first attach writes the prompt into the shell's replay.
    area().shell("ws1")->write("echo secret-$((6*7))\n");
    // The text must be in the replay before the attach; otherwise the initial content would not
    // carry it, and the check that it stays hidden would prove nothing.
    ASSERT_TRUE(
        test::spinUntil([&] { return area().shell("ws1")->replay().contains("secret-42"); }));
    session->open(AttachTarget{"ws1", true, false, {}});
    ASSERT_TRUE(waitFor(SessionKind::ready));
    EXPECT_FALSE(session->state().sawOutput);
    EXPECT_TRUE(driver->snapshotMissing);
    area().sendRaw("ws1", R"({"type":"snapshot","content":"clear snapshot"})");
    area().sendRaw("ws1", R"({"type":"output","content":"clear output"})");
    area().sendRaw("ws1", R"({"type":"snapshot","enc":{"v":1},"seq":9})");
    // The sealed snapshot was sent last, so once the driver has it, both clear frames before it
    // have been handled and the checks below cannot pass too early.
    ASSERT_TRUE(test::spinUntil([&] { return !driver->snapshots.empty(); }));
    EXPECT_EQ(driver->snapshots[0].second, 9);
    EXPECT_FALSE(shown().contains("secret-42"));
    EXPECT_FALSE(shown().contains("clear"));
    EXPECT_FALSE(session->painted());
    // The initial content, the clear snapshot and the clear output: dropped and counted.
    EXPECT_EQ(session->clearDropped(), 3);
    session->sendInput("ls\r");  // sealed by the driver, never plain
    EXPECT_EQ(driver->sealedInput, QStringList{"ls\r"});
    test::runEventsFor(100);
    EXPECT_TRUE(received("input").empty());
}

TEST_F(WorkspaceSessionTest, OutputFrameWithoutContentClosesWithoutReconnecting) {
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::ready));
    // A plain session expects content in every output frame. A frame without it is taken as the
    // host encrypting, which reconnecting would not change.
    area().sendRaw("ws1", R"({"type":"output","enc":{"v":1}})");
    ASSERT_TRUE(waitFor(SessionKind::closed));
    EXPECT_TRUE(session->state().label.startsWith("the host is encrypting this session"));
    EXPECT_FALSE(session->hasSocket());
    // Twice the longest reconnect delay, so a scheduled retry would have shown itself.
    clock.advance(20s);
    EXPECT_EQ(session->state().kind, SessionKind::closed);
}

// This session is never opened; the driver writes straight into it, which exercises the terminal
// without a server or a pane.
TEST_F(WorkspaceSessionTest, OutputWithoutAnyViewLandsInTheSessionsOwnTerminal) {
    auto d = std::make_unique<test::FakeEncryptionDriver>();
    test::FakeEncryptionDriver* raw = d.get();
    WorkspaceSession s(*auth, std::move(d), clock);
    raw->writeOutput("one\r\n");
    raw->writeOutput("");
    raw->clearScreen();
    raw->writeOutput("two");
    EXPECT_TRUE(s.painted());
    TerminalEmulator& e = s.terminal()->emulator();
    e.drainQueue();
    // The clear wiped both the screen and the scrollback before "two" came.
    EXPECT_EQ(e.screenText().trimmed(), "two");
    EXPECT_EQ(e.historySize(), 0);
    // A weak pointer does not keep the buffer alive, so its expiry shows that teardown released
    // the old terminal. The reference e points into that buffer and must not be used after the
    // teardown.
    const std::weak_ptr<TerminalBuffer> before = s.terminal();
    s.teardown();
    EXPECT_TRUE(before.expired());
    s.terminal()->emulator().drainQueue();
    EXPECT_TRUE(s.terminal()->emulator().screenText().trimmed().isEmpty());
    // Clearing alone does not count as painting, so the boot line is still shown.
    raw->clearScreen();
    EXPECT_FALSE(s.painted());
    EXPECT_EQ(TerminalPanePresentation::bootLine(s), "Connecting to the agent");
}

// A program's queries to the terminal come back in every replay of its screen; answered
// again, the answers reached today's shell as typed text ("2RR0;100;0c" at the prompt after
// a restart). Only output that arrives live is answered.
TEST_F(WorkspaceSessionTest, ReplayedQueriesAreNotAnsweredAgain) {
    // Counts occurrences rather than frames, since several answers may share one input frame.
    const auto answered = [&](const QString& answer) {
        qsizetype n = 0;
        for (const QJsonObject& f : received("input"))
            n += f.value("data").toString().count(answer);
        return n;
    };
    // An earlier attach left a query in the shell's output: the content of the next attach.
    area().shell("ws1")->write("printf 'replayed-%s\\033[c\\n' 1\n");
    ASSERT_TRUE(test::spinUntil(
        [&] { return area().shell("ws1")->replay().contains("replayed-1\x1b[c"); }));
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::ready));
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("replayed-1"); }));
    // A late snapshot, and a snapshot the encrypted channel opened.
    area().sendRaw("ws1", R"({"type":"snapshot","content":"replayed-2\u001b[>c"})");
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("replayed-2"); }));
    // A clear followed by a write is how the driver puts an opened snapshot on screen, so the
    // status query in it counts as replayed.
    driver->clearScreen();
    driver->writeOutput("replayed-3\x1b[5n");
    EXPECT_TRUE(shown().contains("replayed-3"));
    // The same queries, live: each answered once. Frames keep their order, so nothing sent
    // for the replays can still be on its way.
    session->sendInput("printf 'live\\033[c\\033[>c\\033[5n\\n'\r");
    // The status query is last in the live line, so its answer follows the other two and all three
    // can be counted. Had a replay been answered as well, its count would be 2.
    ASSERT_TRUE(test::spinUntil([&] { return answered("\x1b[0n") == 1; }));
    EXPECT_EQ(answered("\x1b[?1;2c"), 1);
    EXPECT_EQ(answered("\x1b[>0;100;0c"), 1);
}

TEST_F(WorkspaceSessionTest, ReplayTooLargeEndsStuck) {
    // The same refusal as at the real 64 MiB, without moving 64 MiB through a loaded machine.
    constexpr qint64 kLimit = 256 * 1024;
    // Set before opening so that the limit already applies to the socket about to be created.
    session->setMaxMessageForTesting(kLimit);
    openPlain();
    ASSERT_TRUE(waitFor(SessionKind::ready));
    // Sixteen characters over the limit, 262160 against 262144, and each takes one byte on the
    // wire.
    area().sendRaw("ws1", QString(int(kLimit) + 16, QChar('x')));
    ASSERT_TRUE(waitFor(SessionKind::stuck, 20000));
    EXPECT_EQ(session->state(),
              WorkspaceSession::State::stuck(
                  "this session's replay is too large for the app to receive", 4500));
}

}  // namespace
}  // namespace varnu

namespace varnu {
namespace {

TEST_F(WorkspaceSessionTest, ThePassThroughDriverNeverAttachesAnEncryptedWorkspaceInClear) {
    // No attach URL is set because the session must block before it needs one.
    WorkspaceSession s(*auth, std::make_unique<PassThroughDriver>(), clock);
    s.open(AttachTarget{"ws1", true, false, {}});
    ASSERT_TRUE(test::spinUntil([&] { return s.state().kind == SessionKind::e2eBlocked; }));
    EXPECT_EQ(s.state().block, E2EBlock::of(E2EBlock::Kind::channelUnusable));
    s.sendInput("secret\r");
    test::runEventsFor(100);
    EXPECT_EQ(server->openSocketCount(), 0);
    // Zero refreshes show that the block comes before even the token is requested.
    EXPECT_EQ(auth->refreshes, 0);
}

// A workspace seen encrypted in an earlier run and now reported in the clear is blocked
// before anything connects; a workspace never seen encrypted attaches as usual.
TEST_F(WorkspaceSessionTest, AWorkspaceOnceSealedIsNeverAttachedInClearAfterARestart) {
    MemorySecretStore keyring;
    // The temporary records ws1 as encrypted in the keyring and is gone at the end of the line.
    // The second object shares only the keyring and name with it, as after a restart.
    SealedMemory(keyring, "varnu-test").admit("ws1", true);
    SealedMemory memory(keyring, "varnu-test");

    WorkspaceSession s(*auth, std::make_unique<PassThroughDriver>(&memory), clock);
    s.open(AttachTarget{"ws1", false, false, {}});
    ASSERT_TRUE(test::spinUntil([&] { return s.state().kind == SessionKind::e2eBlocked; }));
    EXPECT_EQ(s.state().block, E2EBlock::of(E2EBlock::Kind::encryptionLost));
    s.sendInput("secret\r");
    test::runEventsFor(100);
    EXPECT_EQ(server->openSocketCount(), 0);
    EXPECT_EQ(auth->refreshes, 0);

    WorkspaceSession plain(*auth, std::make_unique<PassThroughDriver>(&memory), clock);
    // Unlike the blocked session above, this one really connects and so needs the URL builder. The
    // blocked one opened no socket, so the single socket counted below belongs to ws2.
    plain.setAttachUrl([b = base()](const QString& id) {
        QUrl url = b;
        url.setScheme("ws");
        url.setPath("/workspaces/" + id + "/attach");
        return url;
    });
    plain.open(AttachTarget{"ws2", false, false, {}});
    EXPECT_TRUE(test::spinUntil([&] { return server->openSocketCount() == 1; }));
}

}  // namespace
}  // namespace varnu
