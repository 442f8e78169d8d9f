// An encrypted workspace of the development control plane, opened by the live session with
// the real attach driver: registration, first trust, the signed exchange, a sealed shell.
#include <gtest/gtest.h>

#include "attach/APIClientAttachAuth.h"
#include "attach/ShellSession.h"
#include "attach/WorkspaceSession.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "devserver/E2EAttach.h"
#include "devserver/TranscriptFeed.h"
#include "e2e/E2EAttachDriver.h"
#include "e2e/E2EDeviceRegistry.h"
#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "features/conversation/ConversationModel.h"
#include "platform/SecretStore.h"
#include "platform/TerminalEmulator.h"
#include "platform/VarnuKeychain.h"
#include "state/SessionStore.h"
#include "state/WorkspaceLive.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

using SessionKind = WorkspaceSession::State::Kind;

// Runs the client's attach stack against an in-process development server. Secrets, pins and the
// device registry live in the fixture and not in a session, so a test can throw a session away
// with makeSession and the next one still finds the device registered and the host pinned.
class E2ELiveShellTest : public test::DevServerFixture {
protected:
    static constexpr char kWorkspace[] = "w_nav_live";
    static constexpr char kHost[] = "h_studio";

    // The order matters: the API base has to point at the test server before the client logs in,
    // the attach auth needs the client, and a session needs the auth. The workspace comes last,
    // read from the server's demo state.
    void SetUp() override {
        DevServerFixture::SetUp();
        savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        clock.setNow(QDateTime::currentDateTimeUtc());
        api = std::make_unique<APIClient>(secrets, clock);
        test::runTask(api->logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        auth = std::make_unique<APIClientAttachAuth>(*api);
        makeSession();
        workspace = *dev::demo(*server).workspace(kWorkspace);
    }
    void TearDown() override {
        // Users go before what they use: the live entry holds references to the auth, and the auth
        // to the client. The saved base is put back afterwards so that later tests do not inherit
        // this server's address.
        live.reset();
        session = nullptr;
        auth.reset();
        api.reset();
        Endpoints::setApiBaseForTesting(savedBase);
        DevServerFixture::TearDown();
    }

    // A new live entry of the workspace, with its session.
    void makeSession() {
        // Each call builds a fresh driver and session over the same registry, trust service and
        // pins. A second call therefore starts with an empty terminal but with the trust the first
        // one earned.
        auto driver = std::make_unique<E2EAttachDriver>(
            E2EGateServices::live(*api, &registry, &trust, &pins, nullptr, clock), clock);
        // The new entry is fully built before the assignment destroys the old one, so anything
        // taken from the previous session, such as a gate or terminal reference, is dead after
        // this line.
        live = std::make_unique<WorkspaceLive>(
            kWorkspace, std::make_unique<WorkspaceSession>(*auth, std::move(driver), clock));
        // Must be refreshed with every new live entry, because the pointer does not own the
        // session and would otherwise point into the destroyed one.
        session = &live->session();
    }
    // Looked up on every call and not kept, so it follows the session that makeSession last
    // installed.
    E2EGate& gate() { return *session->encryption().gate(); }
    QString screen() const {
        TerminalEmulator& e = session->terminal()->emulator();
        // Output reaches the emulator through a queue. Without draining it here, text that has
        // already arrived could be missing from the lines read below.
        e.drainQueue();
        QString text;
        for (int i = 0; i < e.lineCount(); ++i)
            text += e.lineText(i) + '\n';
        return text;
    }
    // Opens the workspace and accepts the host's fingerprint the first time.
    void openTrusted() {
        // Leaves the session ready with a usable channel, which the tests take as their starting
        // point. It expects a host that has no pin yet; with a pin there would be no prompt and
        // the first wait would time out.
        session->open(workspace);
        ASSERT_TRUE(test::spinUntil([&] { return bool(gate().prompt()); }));
        EXPECT_EQ(session->state().kind, SessionKind::awaitingE2ETrust);
        EXPECT_EQ(gate().prompt()->occasion.kind, HostTrustPrompt::Occasion::Kind::firstUse);
        // Set before confirmTrust runs, since that call is what leads to it. Trusting the host
        // does not by itself reopen the attach in these tests; the reconnect does.
        gate().onTrusted = [this] { session->manualReconnect(); };
        test::runTask(gate().confirmTrust());
        // Three conditions are needed together: the session state, an existing encryption session
        // and a channel that reached ready. Typing on the state alone could come before the keys
        // are in place.
        ASSERT_TRUE(test::spinUntil([&] {
            return session->state().kind == SessionKind::ready &&
                   session->encryption().hasSession() &&
                   session->encryption().gate()->channel() == E2EChannelState::ready();
        }));
    }

    // Declaration order is part of the setup: registry and pins keep using secrets and clock, and
    // trust uses pins. Members are built from top to bottom and destroyed in reverse, so each one
    // outlives its users.
    MemorySecretStore secrets;
    test::ManualClock clock;
    std::unique_ptr<APIClient> api;
    std::unique_ptr<APIClientAttachAuth> auth;
    E2EDeviceRegistry registry{secrets, VarnuKeychain::service(), clock};
    HostTrustStore pins{secrets, VarnuKeychain::service(), clock};
    HostTrustService trust{pins};
    std::unique_ptr<WorkspaceLive> live;
    // Not owned; points into live and is reset together with it.
    WorkspaceSession* session = nullptr;
    Workspace workspace;
    QUrl savedBase;
};

TEST_F(E2ELiveShellTest, TypingAndOutputTravelSealedAndTheRelaySeesNoTypedText) {
    // Guards the premise: on a workspace without encryption the checks on the frames would say
    // nothing about sealing.
    ASSERT_TRUE(workspace.e2eEnabled);
    openTrusted();
    EXPECT_EQ(registry.registration().kind, E2EDeviceRegistry::Registration::Kind::registered);
    ASSERT_TRUE(pins.pin(kHost));

    // The shell works out the sum, so zebra-42 can come from the command's output but not from the
    // echo of the typed line, which reads zebra-$((6*7)). Seeing it proves the whole round trip.
    session->sendInput("echo zebra-$((6*7))\r");
    ASSERT_TRUE(test::spinUntil([&] { return screen().contains("zebra-42"); }))
        << screen().toStdString();
    const auto& relay = server->area<dev::AttachArea>();
    // The shorter word is searched for here, because the typed command holds "zebra" but not
    // "zebra-42".
    for (const QString& frame : relay.received)
        EXPECT_FALSE(frame.contains("zebra")) << frame.toStdString();
    // In the other direction the computed result is the telling text: it exists in the output and
    // was not typed.
    for (const QString& frame : server->area<dev::E2EAttachArea>().relayed)
        EXPECT_FALSE(frame.contains("zebra-42")) << frame.toStdString();
    ASSERT_EQ(server->area<dev::E2EAttachArea>().agents(kWorkspace).size(), 1);
    // The counterpart of the checks above: the agent's end did get the typed text in the clear, so
    // its absence from the frames is not due to lost input. The pieces are joined because input
    // may arrive split.
    EXPECT_TRUE(
        server->area<dev::E2EAttachArea>().agents(kWorkspace)[0]->inputs.join().contains("zebra"));
}

TEST_F(E2ELiveShellTest, AReconnectDrawsTheSealedSnapshotAndAnInvalidationRekeys) {
    openTrusted();
    // The shell turns this into first-2, a text the typed line does not contain, so later
    // sightings mean real output.
    session->sendInput("echo first-$((1+1))\r");
    ASSERT_TRUE(test::spinUntil([&] { return screen().contains("first-2"); }));

    // A new session of the same workspace: trusted now, its screen comes from a snapshot.
    makeSession();
    // Nobody answers a prompt this time. If the kept pin were not honoured, the session would stay
    // waiting for trust and the next wait would fail.
    session->open(workspace);
    ASSERT_TRUE(test::spinUntil([&] { return screen().contains("first-2"); }))
        << screen().toStdString();

    auto& e2e = server->area<dev::E2EAttachArea>();
    // The reasons run one after another on the same session, so each invalidation starts from the
    // channel that the previous exchange brought back.
    for (const char* reason : {"mac_fail", "unknown_kid", "salt_drift"}) {
        e2e.invalidate(kWorkspace, reason);
        ASSERT_TRUE(test::spinUntil([&] {
            // Both ends have to agree: the gate reports ready and the newest agent holds a key.
            // The list is checked for being empty first, since last() may not be called on an
            // empty one.
            return gate().channel() == E2EChannelState::ready() &&
                   !e2e.agents(kWorkspace).isEmpty() && e2e.agents(kWorkspace).last()->hasKey();
        })) << reason;
    }
    // A ready flag alone would not prove that the keys match. A command whose result, after-4,
    // comes back through the channel does.
    session->sendInput("echo after-$((2+2))\r");
    ASSERT_TRUE(test::spinUntil([&] { return screen().contains("after-4"); }));
}

TEST_F(E2ELiveShellTest, RefusalsFailTheChannelWithTheirOwnAction) {
    openTrusted();
    auto& e2e = server->area<dev::E2EAttachArea>();
    struct Case {
        const char* reason;
        E2EBlock::Action action;
    };
    // Of these four refusals, no_salt is the one that offers a reconnect; the other three show a
    // banner without an action.
    for (const Case& c :
         {Case{"no_salt", E2EBlock::Action::reconnect},
          Case{"no_live_session", E2EBlock::Action::none}, Case{"not_e2e", E2EBlock::Action::none},
          Case{"kid_mismatch", E2EBlock::Action::none}}) {
        // The refusal has to be in place before the invalidation, because the invalidation is what
        // makes the client say hello again and run into it.
        e2e.refuseHellos(kWorkspace, dev::E2EAttachArea::Refusal{c.reason, {}});
        e2e.invalidate(kWorkspace, "mac_fail");
        ASSERT_TRUE(test::spinUntil([&] {
            // The channel is optional, so its presence is tested before it is asked whether it
            // failed.
            return gate().channel() && gate().channel()->isFailed();
        })) << c.reason;
        ASSERT_TRUE(gate().banner()) << c.reason;
        EXPECT_EQ(gate().banner()->action, c.action) << c.reason;
        // Lifted before the reconnect, or the new hello would be refused as well. Waiting for
        // ready afterwards gives the next case a working channel to break.
        e2e.refuseHellos(kWorkspace, std::nullopt);
        session->manualReconnect();
        ASSERT_TRUE(test::spinUntil([&] { return gate().channel() == E2EChannelState::ready(); }))
            << c.reason;
    }
}

TEST_F(E2ELiveShellTest, ARotatedHostKeyBlocksUntilTheNewKeyIsTrusted) {
    openTrusted();
    // A copy, taken before the key rotates, to compare the pin with after the block, the refusal
    // and the acceptance.
    const QString before = pins.pin(kHost)->fingerprint;
    dev::E2EAttachArea::rotateHostKey(*server, kHost);
    session->manualReconnect();
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == SessionKind::e2eBlocked; }));
    EXPECT_EQ(session->state().block, E2EBlock::of(E2EBlock::Kind::hostKeyChanged));
    // A changed key is not put forward for acceptance on its own. The banner offers
    // verifyFingerprint, and the prompt appears once that has been called.
    EXPECT_FALSE(gate().prompt());
    ASSERT_TRUE(gate().banner());
    EXPECT_EQ(gate().banner()->action, E2EBlock::Action::verifyFingerprint);

    test::runTask(gate().verifyFingerprint());
    ASSERT_TRUE(gate().prompt());
    EXPECT_EQ(gate().prompt()->occasion.kind, HostTrustPrompt::Occasion::Kind::keyChanged);
    // The prompt carries the old fingerprint next to the new one, so that the person can see what
    // changed.
    EXPECT_EQ(gate().prompt()->occasion.previous, before);
    // Declining pins nothing.
    gate().decline();
    EXPECT_EQ(pins.pin(kHost)->fingerprint, before);

    // Declining ended the earlier prompt, so the fingerprint has to be asked for again before
    // there is something to confirm.
    test::runTask(gate().verifyFingerprint());
    gate().onTrusted = [this] { session->manualReconnect(); };
    test::runTask(gate().confirmTrust());
    // The new key replaces the pin at confirmation; the reconnect started by onTrusted then passes
    // the check that blocked it before.
    EXPECT_NE(pins.pin(kHost)->fingerprint, before);
    ASSERT_TRUE(test::spinUntil([&] { return gate().channel() == E2EChannelState::ready(); }));
}

// The conversation of an encrypted workspace rides the same sealed channel as the shell: it
// subscribes once the key is ready, and its pages and live events arrive sealed (a clear body
// on an encrypted conversation would be dropped, never shown).
TEST_F(E2ELiveShellTest, TheConversationArrivesSealedOnTheAttachSocket) {
    // An interval this long (3600 * 1000 = 3600000) keeps the feed from playing events by itself
    // during the test, so the exact count below depends on playNext alone.
    server->area<dev::TranscriptFeed>().setLiveInterval(3600 * 1000);
    // Owned by the live entry. The reference holds as long as makeSession is not called again in
    // this test.
    ConversationModel& conversation =
        live->setConversation(std::make_unique<ConversationModel>(clock));
    // Shown before the workspace is opened, so the model has to wait for the key and subscribe by
    // itself once it is there.
    conversation.show();
    openTrusted();
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }))
        << conversation.unavailable().value_or("-").toStdString();
    EXPECT_EQ(conversation.unavailable(), std::nullopt);

    // The live step is checked exactly and the page is not: with 10 events at first, playing two
    // must give 12, and loading earlier ones must give more than 12, whatever the page size.
    const size_t first = conversation.events().size();
    server->area<dev::TranscriptFeed>().playNext(kWorkspace, 2);
    ASSERT_TRUE(test::spinUntil([&] { return conversation.events().size() == first + 2; }));
    conversation.loadEarlier();
    ASSERT_TRUE(test::spinUntil([&] { return conversation.events().size() > first + 2; }));
    EXPECT_EQ(conversation.unavailable(), std::nullopt);
}

}  // namespace
}  // namespace varnu

namespace varnu {
namespace {

// The workspace's plain shell beside its agent's terminal, sealed on a channel of its own.
TEST_F(E2ELiveShellTest, ThePlainShellIsSealedOnItsOwnChannel) {
    // Run first for its pin: the plain shell below has no code to answer a trust prompt.
    openTrusted();
    // A driver of its own gives the shell its own key exchange, while the shared registry, trust
    // service and pins carry over the registration and the trusted host.
    auto driver = std::make_unique<E2EAttachDriver>(
        E2EGateServices::live(*api, &registry, &trust, &pins, nullptr, clock), clock);
    ShellSession plain(*auth, std::move(driver), clock, SessionStore::spawnThrough(*api),
                       workspace);
    plain.open();
    // Read before the event loop runs again, so this is the state that open() sets at once, ahead
    // of any answer from the server.
    EXPECT_EQ(plain.state().kind, ShellSession::State::Kind::securing);
    // The host is pinned already: no question; no shell ran yet, so one is started.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return plain.state().kind == ShellSession::State::Kind::ready &&
                   plain.encryption().hasSession();
        },
        10000))
        << plain.state().describe().toStdString();
    // Exactly one spawn: opening must start the missing shell, and must not start a second one
    // while it attaches.
    EXPECT_EQ(server->log().count(QStringLiteral("POST workspaces/%1/shell").arg(kWorkspace)), 1);
    plain.sendInput("echo zebra-shell-$((6*7))\r");
    // Taken once, which is fine here because the shell keeps the same terminal until the teardown
    // at the end.
    TerminalEmulator& e = plain.terminal()->emulator();
    const auto text = [&] {
        e.drainQueue();
        QString all;
        for (int i = 0; i < e.lineCount(); ++i)
            all += e.lineText(i) + '\n';
        return all;
    };
    ASSERT_TRUE(test::spinUntil([&] { return text().contains("zebra-shell-42"); }))
        << text().toStdString();
    EXPECT_EQ(plain.state(), ShellSession::State::ready(true));
    for (const QString& frame : server->area<dev::AttachArea>().received)
        EXPECT_FALSE(frame.contains("zebra")) << frame.toStdString();
    for (const QString& frame : server->area<dev::E2EAttachArea>().relayed)
        EXPECT_FALSE(frame.contains("zebra-shell-42")) << frame.toStdString();
    // One agent for the workspace's terminal and one for the plain shell, which shows that the two
    // do not share a channel.
    EXPECT_EQ(server->area<dev::E2EAttachArea>().agents(kWorkspace).size(), 2);
    EXPECT_FALSE(screen().contains("zebra-shell"));  // the agent's terminal saw none of it
    plain.teardown();
}

// The plain shell never asks for a snapshot: its screen comes back, after every reconnect
// and every re-show, from the one the agent seals with "attached" before the key exchange,
// which the hello that follows unlocks.
TEST_F(E2ELiveShellTest, ThePlainShellRedrawsItsSealedSnapshotAfterAReconnectAndAReshow) {
    openTrusted();
    auto driver = std::make_unique<E2EAttachDriver>(
        E2EGateServices::live(*api, &registry, &trust, &pins, nullptr, clock), clock);
    ShellSession plain(*auth, std::move(driver), clock, SessionStore::spawnThrough(*api),
                       workspace);
    const auto text = [&] {
        // Fetched on each call, unlike a reference kept from the start, because teardown and open
        // replace the terminal during this test.
        TerminalEmulator& e = plain.terminal()->emulator();
        e.drainQueue();
        QString all;
        for (int i = 0; i < e.lineCount(); ++i)
            all += e.lineText(i) + '\n';
        return all;
    };
    // Counts the shell's socket attaches by their query, so the agent terminal's own attach does
    // not disturb the number. The condition is a bool and adds 0 or 1 for each request.
    const auto attaches = [&] {
        int n = 0;
        for (const dev::Request& r : server->requests())
            n += r.method == "WS" && r.query.queryItemValue("kind") == QLatin1String("shell");
        return n;
    };
    plain.open();
    ASSERT_TRUE(
        test::spinUntil([&] { return plain.state() == ShellSession::State::ready(true); }, 10000))
        << plain.state().describe().toStdString();
    // The typed line shows kept-$((3*5)), so kept-15 appears on the screen once, as output. The
    // count further down relies on that.
    plain.sendInput("echo kept-$((3*5))\r");
    ASSERT_TRUE(test::spinUntil([&] { return text().contains("kept-15"); }))
        << text().toStdString();

    // The agent drops the socket; the reconnect clears the screen and draws the snapshot.
    const int before = attaches();
    server->area<dev::AttachArea>().closeAttached(dev::AttachArea::shellKey(kWorkspace), 4503,
                                                  "agent_not_connected");
    // The reconnecting state must be seen before the clock moves. An advance made earlier would
    // pass before the retry is waiting on the clock, and nothing would then start it.
    ASSERT_TRUE(test::spinUntil(
        [&] { return plain.state().kind == ShellSession::State::Kind::reconnecting; }));
    clock.advance(std::chrono::milliseconds(500));
    // One more attach than before, so the text checked next belongs to the new socket and is not
    // simply left over from the old one.
    ASSERT_TRUE(test::spinUntil([&] { return attaches() == before + 1; }));
    ASSERT_TRUE(test::spinUntil([&] {
        return plain.state() == ShellSession::State::ready(true) && text().contains("kept-15");
    })) << text().toStdString();
    EXPECT_EQ(text().count("kept-15"), 1) << text().toStdString();  // drawn over a clear screen

    // Away and back (the pane hidden, then shown): a new terminal, drawn from the snapshot.
    plain.teardown();
    // Proves that the old screen is gone, so finding the text after the next open means it was
    // drawn again.
    EXPECT_FALSE(text().contains("kept-15"));
    plain.open();
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return plain.state() == ShellSession::State::ready(true) && text().contains("kept-15");
        },
        10000))
        << text().toStdString();
    // Snapshots pass through the relay too, so after three attaches this covers the replayed
    // screen as well as the live output.
    for (const QString& frame : server->area<dev::E2EAttachArea>().relayed)
        EXPECT_FALSE(frame.contains("kept-15")) << frame.toStdString();
    plain.teardown();
}

}  // namespace
}  // namespace varnu
