/*
 * Drives a shell session through starting, connecting, losing its socket and being torn down, and
 * compares the state it reports with what the server received. Two kinds of time run side by side:
 * HTTP and socket traffic moves on the real event loop, which a test pumps until a condition
 * holds, while deadlines, backoff and heartbeats move when the test advances the manual clock. A
 * test therefore lets the traffic settle first and steps the clock afterwards. Faults are set up
 * on the server side, as held, failed or scripted answers and refused attaches, and must be in
 * place before the call that is to meet them.
 */
#include "attach/ShellSession.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "attach/WorkspaceSession.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "platform/SecretStore.h"
#include "platform/TerminalEmulator.h"
#include "support/AttachFakes.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RawWebSocketServer.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

using std::chrono_literals::operator""min;
using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

namespace varnu {
namespace {

using ShellKind = ShellSession::State::Kind;
using ShellState = ShellSession::State;
using A = ShellAction;

// A shell session against the development control plane: its socket on the plain shell of
// the workspace, its start request through a client signed in as the demo person, every wait
// on a manual clock.
class ShellSessionTest : public test::DevServerFixture {
protected:
    // The API base is shared by the whole process, so the old value is kept here and put back in
    // TearDown. The client logs in before the session exists, because the session's start requests
    // go out through that signed-in client.
    void SetUp() override {
        DevServerFixture::SetUp();
        savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        api = std::make_unique<APIClient>(secrets, SystemClock::shared());
        test::runTask(api->logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        auth = std::make_unique<test::FakeAttachAuth>(clock);
        area().acceptToken = [](const QString& token) { return !token.isEmpty(); };
        session = makeSession(demoWorkspace());
    }
    // The session goes first: its start callback holds a bare pointer to the client, and it refers
    // to the fixture's auth and clock. The server is stopped last, by the base class.
    void TearDown() override {
        session.reset();
        api.reset();
        Endpoints::setApiBaseForTesting(savedBase);
        DevServerFixture::TearDown();
    }

    // Gives a running workspace on "devbox", the host name the expected failures are built with. A
    // test that needs another status, host or encryption changes its copy before handing it over.
    static Workspace demoWorkspace(const QString& id = QString(dev::DemoState::kDemoWorkspaceId)) {
        Workspace w;
        w.id = id;
        w.status = WorkspaceStatus::running;
        w.agentHostHostname = "devbox";
        return w;
    }
    // The session owns the encryption driver, and `driver` is only a view of it, taken before the
    // move. Each call points `driver` at the newest session's driver, so settings made on an
    // earlier one do not carry over.
    std::unique_ptr<ShellSession> makeSession(const Workspace& w) {
        auto d = std::make_unique<test::FakeEncryptionDriver>();
        driver = d.get();
        APIClient* client = api.get();
        auto made = std::make_unique<ShellSession>(
            *auth, std::move(d), clock,
            [client](QString id) { return spawnShell(*client, std::move(id)); }, w);
        // The probe answers at once, inside the call, and passes true when the control plane is
        // down. A test changes the answer by setting `controlPlaneDown` before the session asks.
        made->setHealthProbe([this](std::function<void(bool)> done) {
            ++probes;
            done(controlPlaneDown);
        });
        return made;
    }

    dev::AttachArea& area() { return server->area<dev::AttachArea>(); }
    QString shellKey() const { return dev::AttachArea::shellKey(dev::DemoState::kDemoWorkspaceId); }
    // Counts log entries for one workspace by exact match, so starts for other ids are left out. A
    // request counts as soon as it arrives, even while its answer is held back, which the deadline
    // test relies on.
    int spawns(const QString& id = QString(dev::DemoState::kDemoWorkspaceId)) const {
        return int(server->log().count("POST workspaces/" + id + "/shell"));
    }
    // Output still queued in the emulator is drained first, or the text could lag behind what has
    // arrived. Each row ends in a newline, so a search for "\nhi-42\n" matches a whole row of
    // output and not part of the echoed command.
    static QString shown(const std::shared_ptr<TerminalBuffer>& terminal) {
        TerminalEmulator& e = terminal->emulator();
        e.drainQueue();
        QString all;
        for (int i = 0; i < e.lineCount(); ++i)
            all += e.lineText(i) + '\n';
        return all;
    }
    QString shown() const { return shown(session->terminal()); }
    // Compares the kind alone; the failure, attempt or flag has to be checked separately. The
    // limit is in milliseconds of waiting and leaves the manual clock where it is.
    bool waitFor(ShellKind kind, int ms = 8000) {
        return test::spinUntil([&] { return session->state().kind == kind; }, ms);
    }
    // A started shell, attached and showing its prompt.
    void openReady() {
        // The whole state is compared, because ready(false) is what an attach without output
        // gives. A failed ASSERT returns from this helper and not from the test that called it.
        session->open();
        ASSERT_TRUE(test::spinUntil([&] { return session->state() == ShellState::ready(true); }));
    }
    // Looks through the frames of every socket the server has had in this test, in the order they
    // came, so a count also includes frames from before a reconnect. Text that is not a JSON
    // object parses to an empty object, has no type and is skipped.
    std::vector<QJsonObject> received(const QString& type) const {
        std::vector<QJsonObject> out;
        for (const QString& text : server->area<dev::AttachArea>().received) {
            const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
            if (f.value("type").toString() == type)
                out.push_back(f);
        }
        return out;
    }

    MemorySecretStore secrets;
    // Declared before the session, like the client and the auth, so that it is destroyed after it:
    // members go in reverse order.
    test::ManualClock clock;
    QUrl savedBase;
    std::unique_ptr<APIClient> api;
    std::unique_ptr<test::FakeAttachAuth> auth;
    test::FakeEncryptionDriver* driver = nullptr;
    std::unique_ptr<ShellSession> session;
    bool controlPlaneDown = false;
    int probes = 0;
};

TEST_F(ShellSessionTest, NoShellYetStartsOneOnceThenTypesReadsBackAndResizes) {
    session->viewportChanged(101, 31);  // before any socket: sent once one opens
    auth->refreshDelay = 1s;            // each connect waits here until the test moves on
    session->open();
    // Lets the first connect's token refresh finish. The second advance below does the same for
    // the connect that follows the start; in between, the session is held in connecting, where it
    // can be observed.
    clock.advance(1s);
    // Nothing runs on the host yet: the socket says so, and the session starts a shell once,
    // says so in the terminal, then connects.
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("— shell started on devbox"); }))
        << shown().toStdString();
    EXPECT_EQ(session->state().kind, ShellKind::connecting);
    clock.advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return session->state() == ShellState::ready(true); }));
    EXPECT_EQ(spawns(), 1);
    EXPECT_TRUE(session->attachedAtLeastOnce());
    EXPECT_FALSE(session->isSpawning());
    // The attach is the latest request the server has had at this point, so this has to be read
    // before anything else is requested.
    EXPECT_EQ(server->requests().back().query.queryItemValue("kind"), "shell");
    session->sendInput("echo hi-$((40+2)); stty size\r");
    // `stty size` prints rows before columns, so a viewport of 101 by 31 reads back as "31 101".
    // The sum is worked out by the shell, so "hi-42" cannot come from the echo of the typed
    // command.
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("\nhi-42\n31 101\n"); }))
        << shown().toStdString();
    session->viewportChanged(120, 40);
    session->viewportChanged(120, 40);  // unchanged: no second frame
    session->viewportChanged(0, 40);    // ignored
    session->sendInput("stty size\r");
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("\n40 120\n"); }));
    // The new size shown above proves the server has had the resize frames, so counting is final
    // here. Only those with 120 columns count, since the first size of 101 was sent as well.
    int resizes120 = 0;
    for (const auto& f : received("resize"))
        resizes120 += f.value("cols").toInt() == 120 ? 1 : 0;
    EXPECT_EQ(resizes120, 1);
}

// Keystrokes that are not UTF-8 never reach the shell: the frame would carry them as
// replacement characters the person never typed. Text around them still goes through. They
// take the road typing takes, out of the session's terminal, where the check stands.
TEST_F(ShellSessionTest, KeystrokesThatAreNotUtf8AreDroppedAndTextPasses) {
    openReady();
    TerminalEmulator& keys = session->terminal()->emulator();
    const QByteArray invalid[] = {
        "\x80",              // a continuation byte alone
        "\xC0\xAF",          // an overlong "/"
        "\xE2\x82",          // a sequence cut short
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "ls \xFF\r",         // a byte that is never UTF-8, inside text
    };
    // Emitting the emulator's own signal puts raw bytes on the path of real typing; `sendInput`
    // takes text and would not exercise it.
    for (const QByteArray& bytes : invalid)
        Q_EMIT keys.bytesOut(bytes);
    // Sent after the invalid chunks on the same socket, so once its output shows, anything let
    // through before it has already been recorded. The two-byte é checks that valid text beyond
    // ASCII passes.
    keys.sendText(QStringLiteral("echo typed-\u00e9-$((5*5))\r"));
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains(u"\ntyped-\u00e9-25\n"); }))
        << shown().toStdString();
    QStringList typed;
    for (const QJsonObject& f : received("input"))
        typed << f.value("data").toString();
    EXPECT_TRUE(typed.contains(QStringLiteral("echo typed-\u00e9-$((5*5))\r")));
    for (const QString& data : typed)
        EXPECT_FALSE(data.contains(QChar::ReplacementCharacter)) << data.toStdString();
}

TEST_F(ShellSessionTest, TheAgentsTerminalAndThePlainShellNeverSeeEachOthersInput) {
    // Given its own auth and declared before the agent session, so that it outlives it.
    test::FakeAttachAuth agentAuth(clock);
    WorkspaceSession agent(agentAuth, std::make_unique<test::FakeEncryptionDriver>(), clock);
    agent.open(AttachTarget{dev::DemoState::kDemoWorkspaceId, false, false, {}});
    openReady();
    ASSERT_TRUE(test::spinUntil(
        [&] { return agent.state().kind == WorkspaceSession::State::Kind::ready; }));
    session->sendInput("echo shell-$((6*7))\r");
    agent.sendInput("echo agent-$((6*9))\r");
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("\nshell-42\n"); }));
    ASSERT_TRUE(test::spinUntil([&] { return shown(agent.terminal()).contains("\nagent-54\n"); }));
    // Give a stray echo every chance to arrive before looking for it.
    session->sendInput("echo done-$((1+1))\r");
    agent.sendInput("echo done-$((2+2))\r");
    ASSERT_TRUE(test::spinUntil([&] {
        return shown().contains("\ndone-2\n") && shown(agent.terminal()).contains("\ndone-4\n");
    }));
    // The bare prefix is found in the echoed command as well as in its result, so either half of
    // the other terminal's traffic would show up.
    EXPECT_FALSE(shown().contains("agent-")) << shown().toStdString();
    EXPECT_FALSE(shown(agent.terminal()).contains("shell-"));
    ASSERT_NE(area().runningShell(shellKey()), nullptr);
    // The agent's terminal is registered under the plain workspace id and the shell under its own
    // key. Different objects mean two processes, not two views of one.
    EXPECT_NE(area().runningShell(shellKey()),
              area().runningShell(dev::DemoState::kDemoWorkspaceId));
    agent.teardown();
}

TEST_F(ShellSessionTest, SessionGoneStartsTheShellOncePerOpenOrReconnect) {
    openReady();
    ASSERT_EQ(spawns(), 1);
    // The shell dies on the host: this open already used its automatic start.
    area().endShell(shellKey());
    ASSERT_TRUE(waitFor(ShellKind::failed));
    EXPECT_EQ(session->state().failure, ShellFailure::noShell("devbox"));
    EXPECT_EQ(session->state().failure.actions, std::vector<A>{A::startShell});
    // Losing the shell also clears the record of having attached, so the session counts as never
    // attached until the next success.
    EXPECT_FALSE(session->attachedAtLeastOnce());
    EXPECT_EQ(spawns(), 1);
    // Reconnect makes the automatic start available again.
    session->manualReconnect();
    ASSERT_TRUE(test::spinUntil([&] { return session->state() == ShellState::ready(true); }));
    EXPECT_EQ(spawns(), 2);

    // On a workspace whose session is over, no shell is started for it.
    Workspace over = session->workspace();
    over.status = WorkspaceStatus::completed;
    session->setWorkspace(over);
    area().endShell(shellKey());
    ASSERT_TRUE(waitFor(ShellKind::failed));
    EXPECT_EQ(session->state().failure, ShellFailure::noShell("devbox"));
    EXPECT_EQ(spawns(), 2);
    // And opening it shows the ended session without a socket.
    session->open();
    // Checked straight after `open()` without running the event loop: the block is decided from
    // the workspace's status alone, before any request is made.
    EXPECT_EQ(session->state(),
              ShellState::blocked(
                  {ShellSession::Block::Kind::sessionOver, {}, WorkspaceStatus::completed}));
    EXPECT_FALSE(session->hasSocket());
}

TEST_F(ShellSessionTest, StartingTheShellByHandAsksOnceAndReplacesTheRunningOne) {
    openReady();
    session->sendInput("echo $$ > pid-before\r");
    // The pid is copied as a number because the shell it belongs to is about to be replaced; the
    // later lookup finds the new one.
    const qint64 before = area().runningShell(shellKey())->pid();
    session->spawnShell();
    session->spawnShell();  // pressed twice quickly: one request
    EXPECT_TRUE(session->isSpawning());
    EXPECT_EQ(session->state().kind, ShellKind::starting);
    ASSERT_TRUE(test::spinUntil([&] { return session->state() == ShellState::ready(true); }));
    // One start came from `openReady()`, and the two presses together add one more.
    EXPECT_EQ(spawns(), 2);
    EXPECT_NE(area().runningShell(shellKey())->pid(), before);
}

TEST_F(ShellSessionTest, StartFailuresComeFromTheSpawnTable) {
    const QString route = "workspaces/{id}/shell";
    // The first three fields make up the failure the server is told to send, the other three what
    // the session must show for it.
    struct Case {
        int status;
        QString code;
        QString detail;
        QString headline;
        std::optional<QString> shownDetail;
        bool waiting;
    };
    // The two 504 rows differ only in their detail. With none, the host is taken to have been slow
    // and the failure is a waiting one; with one, the host has refused, its message is shown
    // trimmed ("  agent said no  " becomes "agent said no"), and waiting is off.
    const std::vector<Case> cases = {
        {504, "", "",
         "devbox didn't answer within five seconds. It may just be busy — try again in a moment.",
         std::nullopt, true},
        {504, "", "  agent said no  ",
         "devbox refused to start the shell. Its own message:", QString("agent said no"), false},
        {503, "agent_not_connected", "",
         "devbox isn't connected right now, so there is nothing to open a shell on. This works "
         "again the moment the agent reconnects.",
         std::nullopt, true},
        {404, "not_found", "",
         "This workspace isn't there any more. Refresh the list — if it's still shown, it belongs "
         "to another organisation.",
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        server->failNext("POST", route, c.status, c.code, c.detail);
        session->spawnShell();
        ASSERT_TRUE(waitFor(ShellKind::failed)) << c.status;
        EXPECT_FALSE(session->isSpawning());
        const ShellFailure& f = session->state().failure;
        EXPECT_EQ(f.headline, c.headline) << c.status;
        EXPECT_EQ(f.detail, c.shownDetail) << c.status;
        EXPECT_EQ(f.isWaiting, c.waiting) << c.status;
        // Returns the session to idle, so that the next row's wait for a failure cannot be met by
        // this one.
        session->teardown();
    }
    // The host is offline: its answer starts nothing.
    Workspace offline = demoWorkspace("w_failed");
    offline.agentHostHostname = "laptop";
    session = makeSession(offline);
    session->spawnShell();
    ASSERT_TRUE(waitFor(ShellKind::failed));
    EXPECT_EQ(session->state().failure, ShellFailure::startRefused("laptop"));
    session = makeSession(demoWorkspace());
    // An answer that starts nothing.
    dev::Script refused;
    // The refusal sits in the body and not in an error status, so the session has to read `ok` to
    // notice it.
    refused.respond = dev::Response::json(QJsonObject{{"ok", false}});
    server->scriptNext("POST", route, refused);
    session->spawnShell();
    ASSERT_TRUE(waitFor(ShellKind::failed));
    EXPECT_EQ(session->state().failure, ShellFailure::startRefused("devbox"));
    // An answer that does not read counts as started.
    dev::Script garbled;
    garbled.respond = dev::Response::text("not json");
    server->scriptNext("POST", route, garbled);
    session->spawnShell();
    ASSERT_TRUE(test::spinUntil([&] { return session->state() == ShellState::ready(true); }));
}

TEST_F(ShellSessionTest, EachPhaseFailsAtItsOwnDeadline) {
    // starting: 20 s, no actions; a late answer still moves on.
    server->holdNext("POST", "workspaces/{id}/shell");
    session->spawnShell();
    // The request must have reached the server, and be held there, before time moves; otherwise
    // the release below might have nothing to let go.
    ASSERT_TRUE(test::spinUntil([&] { return spawns() == 1; }));
    // Stops one millisecond short and then steps over: 19999 + 1 is exactly 20 s. A deadline that
    // is too early fails the first check, one that is too late the second.
    clock.advance(19999ms);
    EXPECT_EQ(session->state().kind, ShellKind::starting);
    clock.advance(1ms);
    EXPECT_EQ(session->state(),
              ShellState::failed(ShellFailure::phaseTimedOut("starting", "devbox")));
    EXPECT_TRUE(session->state().failure.isWaiting);
    server->releaseHeld();
    ASSERT_TRUE(test::spinUntil([&] { return session->state() == ShellState::ready(true); }))
        << session->state().describe().toStdString();
    session->teardown();

    // connecting: 15 s while the token refresh hangs.
    auth->refreshDelay = 30s;
    session->open();
    ASSERT_TRUE(waitFor(ShellKind::connecting));
    clock.advance(15s);
    EXPECT_EQ(session->state(),
              ShellState::failed(ShellFailure::phaseTimedOut("connecting", "devbox")));
    EXPECT_EQ(session->state().failure.actions, std::vector<A>{A::reconnect});
    session->teardown();
    auth->refreshDelay = 0ms;

    // securing: 25 s while an encrypted workspace's preflight runs.
    Workspace sealed = demoWorkspace();
    sealed.e2eEnabled = true;
    session = makeSession(sealed);
    // Has to follow `makeSession`, which has just replaced the driver, and come before `open()`,
    // which starts the preflight. The 60 s delay outlasts the 25 s deadline.
    driver->preflightClock = &clock;
    driver->preflightDelay = 60s;
    session->open();
    EXPECT_EQ(session->state().kind, ShellKind::securing);
    clock.advance(25s);
    EXPECT_EQ(session->state(),
              ShellState::failed(ShellFailure::phaseTimedOut("securing", "devbox")));
    EXPECT_TRUE(session->state().failure.actions.empty());
    session->teardown();

    // attaching: 15 s after a first message that is not "attached".
    session = makeSession(demoWorkspace());
    test::RawWebSocketServer raw;
    session->setAttachUrl([&raw](const QString&) { return raw.url(); });
    session->manualReconnect();
    ASSERT_TRUE(test::spinUntil([&] { return raw.upgraded(); }));
    // Any first message takes the session out of connecting, and the pong is enough for that.
    // Since it is no "attached", the session stays in attaching and that phase's own deadline
    // starts.
    raw.queue(test::RawWebSocketServer::frame(true, test::RawWebSocketServer::text,
                                              R"({"type":"pong"})"));
    ASSERT_TRUE(waitFor(ShellKind::attaching));
    clock.advance(14999ms);
    EXPECT_EQ(session->state().kind, ShellKind::attaching);
    clock.advance(1ms);
    EXPECT_EQ(session->state(),
              ShellState::failed(ShellFailure::phaseTimedOut("attaching", "devbox")));
}

TEST_F(ShellSessionTest, SilenceAfterAnEmptyAttachAsksForReturnUntilOutputArrives) {
    session->viewportChanged(80, 24);
    openReady();
    // A second "attached" that brings no output turns ready(true) back into ready(false) and
    // starts a silence limit of 5 s, stepped over below as 4999 + 1 ms.
    area().sendRaw(shellKey(), R"({"type":"attached"})");
    ASSERT_TRUE(test::spinUntil([&] { return session->state() == ShellState::ready(false); }));
    clock.advance(4999ms);
    EXPECT_EQ(session->state(), ShellState::ready(false));
    clock.advance(1ms);
    EXPECT_EQ(session->state(), ShellState::failed(ShellFailure::silent()));
    EXPECT_EQ(session->state().failure.actions, (std::vector<A>{A::reconnect, A::restartShell}));
    // The socket stayed open: typing wakes it.
    session->sendInput("echo awake\r");
    ASSERT_TRUE(test::spinUntil([&] { return session->state() == ShellState::ready(true); }));
}

TEST_F(ShellSessionTest, EachCloseTakesItsClass) {
    struct Case {
        int code;
        QString errorCode;
        QString reason;
        ShellState expected;
        int delayMs;
        bool down;
    };
    const QString h = "devbox";
    // A plain 1000 says nothing by itself, so those rows are classed by the error code or the
    // reason: "no_agent_user" ends like 4412, "attach_failed" like 4500, "rate_limited" like 4429,
    // and the restart reason like 1012. Final failures have a delay of 0; first retries wait 5000
    // ms when rate limited, 2000 ms during a restart and 500 ms otherwise.
    const std::vector<Case> cases = {
        {4400, "", "", ShellState::failed(ShellFailure::closed("disconnected", {}, h)), 0, false},
        {4403, "", "", ShellState::failed(ShellFailure::closed("forbidden", {}, h)), 0, false},
        {4404, "", "", ShellState::failed(ShellFailure::closed("workspace not found", {}, h)), 0,
         false},
        {4412, "", "", ShellState::failed(ShellFailure::notRegistered(h, {})), 0, false},
        {1000, "no_agent_user", "", ShellState::failed(ShellFailure::notRegistered(h, {})), 0,
         false},
        {4423, "", "", ShellState::failed(ShellFailure::closed("account suspended", {}, h)), 0,
         false},
        {4500, "", "", ShellState::failed(ShellFailure::lostPTY(h, {})), 0, false},
        {1000, "attach_failed", "", ShellState::failed(ShellFailure::lostPTY(h, {})), 0, false},
        {4429, "", "", ShellState::reconnecting(1), 5000, false},
        {1000, "rate_limited", "", ShellState::reconnecting(1), 5000, false},
        {4503, "", "", ShellState::reconnecting(1), 500, false},
        {1006, "", "", ShellState::reconnecting(1), 500, false},
        {1012, "", "", ShellState::reconnecting(1), 2000, true},
        {1000, "", "control-plane restarting", ShellState::reconnecting(1), 2000, true},
    };
    controlPlaneDown = true;  // the probe keeps it down, so the restart line stays
    for (const Case& c : cases) {
        // The row's index makes the id (the first is "w_close_0"), so that refusals and start
        // counts of different rows stay apart. The subtraction works only while `c` is a reference
        // into the vector.
        const QString id = QStringLiteral("w_close_%1").arg(&c - cases.data());
        session = makeSession(demoWorkspace(id));
        area().refuseNextAttach(dev::AttachArea::shellKey(id), {c.errorCode, "", c.code, c.reason});
        session->open();
        ASSERT_TRUE(test::spinUntil([&] { return session->state() == c.expected; }))
            << c.code << " " << c.errorCode.toStdString() << ": "
            << session->state().describe().toStdString();
        EXPECT_EQ(session->reconnectDelayMs(), c.delayMs) << c.code;
        if (c.down) {
            EXPECT_EQ(session->reconnectLine(), "Varnu is updating — reconnecting in 2s…");
        }
        // None of these closes means that no shell is running, so none may trigger the automatic
        // start.
        EXPECT_EQ(spawns(id), 0);
    }
}

TEST_F(ShellSessionTest, RefusedTokenIsRefreshedOnceThenTheCloseStands) {
    area().acceptToken = [](const QString& token) { return token.startsWith("fresh-"); };
    auth->token = "stale";
    openReady();
    EXPECT_EQ(auth->forcedRefreshes, 1);
    // From here no token is good enough. The one forced refresh was spent on getting ready, and
    // having attached does not bring it back, so the count stays at 1 and the 4401 becomes the
    // final failure.
    area().acceptToken = [](const QString&) { return false; };
    area().closeAttached(shellKey(), 4401, "unauthenticated");
    ASSERT_TRUE(waitFor(ShellKind::failed));
    EXPECT_EQ(session->state().failure,
              ShellFailure::closed("unauthenticated", std::nullopt, "devbox"));
    EXPECT_EQ(auth->forcedRefreshes, 1);
    // Signed out: no socket at all.
    auth->token.reset();
    session->manualReconnect();
    ASSERT_TRUE(waitFor(ShellKind::failed));
    EXPECT_EQ(session->state().failure, ShellFailure::signedOut());
    EXPECT_FALSE(session->hasSocket());
}

TEST_F(ShellSessionTest, BacksOffSixTimesThenGivesUpAndBlamesTheServiceWhenItIsDown) {
    const QString id = "w_backoff";
    session = makeSession(demoWorkspace(id));
    // Seven refusals cover the first attach and the six retries after it.
    for (int i = 0; i < 7; ++i)
        area().refuseNextAttach(dev::AttachArea::shellKey(id), {"", "", 4503, ""});
    session->open();
    // Each delay doubles the one before it until the cap: after 8000 would come 16000, which is
    // held to 10000. The line shown to the person rounds up to whole seconds, so 500 ms reads as
    // "1s".
    const std::vector<int> delays = {500, 1000, 2000, 4000, 8000, 10000};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(waitFor(ShellKind::reconnecting)) << i;
        EXPECT_EQ(session->state().attempt, i + 1);
        EXPECT_EQ(session->reconnectDelayMs(), delays[std::size_t(i)]);
        if (i == 0) {
            EXPECT_EQ(session->reconnectLine(), "Reconnecting in 1s… (1/6)");
        }
        clock.advance(std::chrono::milliseconds(delays[std::size_t(i)] - 1));
        EXPECT_EQ(session->state().kind, ShellKind::reconnecting) << "tried early at " << i;
        // Set just before the last retry goes out, so that the waits before it show the ordinary
        // line and the probe reports the service down when the session gives up.
        if (i == 5)
            controlPlaneDown = true;
        clock.advance(1ms);
    }
    ASSERT_TRUE(waitFor(ShellKind::failed));
    EXPECT_EQ(session->state().failure, ShellFailure::gaveUpControlPlaneDown());
    EXPECT_EQ(session->attempt(), 6);
    // Far longer than the longest delay; the event loop then runs for a moment so that a retry
    // still scheduled would show itself.
    clock.advance(10min);
    test::runEventsFor(100);
    EXPECT_EQ(session->state().kind, ShellKind::failed);
    EXPECT_FALSE(session->hasSocket());
}

TEST_F(ShellSessionTest, HeartbeatJiggleAndVisibility) {
    session->viewportChanged(80, 24);
    openReady();
    ASSERT_TRUE(test::spinUntil([&] { return received("ping").size() == 1; }));
    ASSERT_TRUE(
        test::spinUntil([&] { return session->health() == ShellSession::Health::healthy; }));
    // The first attach after open: one column fewer at 120 ms, the full size 80 ms later.
    clock.advance(120ms);
    clock.advance(80ms);
    // The size sent for the new socket makes one frame and the jiggle two more. Only the last two
    // are compared: 79 columns, then 80 again.
    ASSERT_TRUE(test::spinUntil([&] { return received("resize").size() >= 3; }));
    const auto r = received("resize");
    EXPECT_EQ(r[r.size() - 2].value("cols").toInt(), 79);
    EXPECT_EQ(r.back().value("cols").toInt(), 80);
    // 120 + 80 + 14800 ms makes 15 s since the attach, when the second ping is due.
    clock.advance(14800ms);
    ASSERT_TRUE(test::spinUntil([&] { return received("ping").size() == 2; }));
    session->appVisibilityChanged(false);
    EXPECT_EQ(session->health(), ShellSession::Health::paused);
    EXPECT_FALSE(session->hasHeartbeat());
    // Two heartbeat intervals pass while hidden, and the count must stay at 2.
    clock.advance(30s);
    test::runEventsFor(50);
    EXPECT_EQ(received("ping").size(), 2u);
    session->appVisibilityChanged(true);
    EXPECT_EQ(session->health(), ShellSession::Health::unknown);
    ASSERT_TRUE(test::spinUntil([&] { return received("ping").size() == 3; }));
    // The third ping overall has number 1, as the sequence starts over when the heartbeat resumes.
    // Health is unknown until that ping is answered.
    EXPECT_EQ(received("ping")[2].value("seq").toInt(), 1);
}

TEST_F(ShellSessionTest, ErrorFramesShowTheLatestAndCloseOnTheFirst) {
    openReady();
    area().sendError(shellKey(), "no_agent_user", "map alice");
    area().sendError(shellKey(), "rate_limited", "");
    // Frames arrive in order, so seeing the second error means the first has been read too.
    ASSERT_TRUE(test::spinUntil(
        [&] { return session->liveError() && session->liveError()->code == "rate_limited"; }));
    EXPECT_EQ(session->liveError()->label(), "rate_limited");
    EXPECT_EQ((ShellSession::LiveError{"a", "b"}.label()), "a: b");
    // A normal close carries no class of its own, so the first error's code decides the failure
    // and its message becomes the detail, although the live error shown was the second.
    area().closeAttached(shellKey(), 1000);
    ASSERT_TRUE(waitFor(ShellKind::failed));
    EXPECT_EQ(session->state().failure,
              ShellFailure::notRegistered("devbox", QString("map alice")));
    EXPECT_FALSE(session->liveError());
}

TEST_F(ShellSessionTest, AReplayOverTheLimitIsNotFetchedAgain) {
    openReady();
    // The format prints one x for each argument and none of the argument itself, giving 3000 in a
    // row. The typed command has no such run, so ten of them together can only be output.
    session->sendInput("printf 'x%.0s' $(seq 1 3000)\r");
    ASSERT_TRUE(test::spinUntil([&] { return shown().contains("xxxxxxxxxx"); }));
    // Lowered only once the output is in, so that it is the replay, with its 3000 characters, that
    // breaks the limit and not the live output.
    session->setMaxMessageForTesting(1024);
    session->manualReconnect();  // the attach's replay is larger than 1 KiB now
    ASSERT_TRUE(waitFor(ShellKind::failed));
    EXPECT_EQ(session->state().failure, ShellFailure::oversized("devbox"));
    EXPECT_EQ(session->state().failure.actions, std::vector<A>{A::restartShell});
    clock.advance(1min);
    test::runEventsFor(100);
    EXPECT_EQ(session->state().kind, ShellKind::failed);
}

TEST_F(ShellSessionTest, TeardownDuringTheTokenRefreshLeavesNoSocketBehind) {
    auth->refreshDelay = 1s;
    session->open();
    ASSERT_TRUE(waitFor(ShellKind::connecting));
    session->teardown();
    // Completes the refresh after the teardown. The event loop then gets time to open a socket, so
    // that finding none, on either end, means something.
    clock.advance(1s);
    test::runEventsFor(200);
    EXPECT_FALSE(session->hasSocket());
    EXPECT_EQ(server->openSocketCount(), 0);
    EXPECT_EQ(session->state().kind, ShellKind::idle);
    // Destroyed while refreshing: the late refresh touches nothing.
    session->open();
    ASSERT_TRUE(waitFor(ShellKind::connecting));
    // The clock and the auth stay alive, so the pending refresh still completes, now with no
    // session to return to.
    session.reset();
    clock.advance(1s);
    test::runEventsFor(100);
    EXPECT_EQ(server->openSocketCount(), 0);
}

}  // namespace
}  // namespace varnu
