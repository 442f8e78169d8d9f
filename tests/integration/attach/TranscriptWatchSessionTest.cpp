// The read-only watcher of a shared conversation against the development control plane:
// loading, the close policy, reconnecting on the manual clock, re-authentication and the
// encrypted channel's refusals.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QWebSocket>

#include "attach/CloseCodes.h"
#include "attach/TranscriptWatchSession.h"
#include "attach/ViewerChannel.h"
#include "devserver/DemoState.h"
#include "devserver/HostKeys.h"
#include "devserver/TranscriptFeed.h"
#include "devserver/TranscriptWatchArea.h"
#include "e2e/E2EGate.h"
#include "e2e/SealedMemory.h"
#include "features/conversation/ConversationModel.h"
#include "platform/SecretStore.h"
#include "support/AttachFakes.h"
#include "support/DevServerFixture.h"
#include "support/E2ESessionHarness.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;
using WatchKind = TranscriptWatchSession::State::Kind;

class TranscriptWatchSessionTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        area().acceptToken = [](const QString& token) { return !token.isEmpty(); };
        server->area<dev::TranscriptFeed>().setLiveInterval(3600 * 1000);
    }
    void TearDown() override {
        watch.reset();
        DevServerFixture::TearDown();
    }
    dev::TranscriptWatchArea& area() { return server->area<dev::TranscriptWatchArea>(); }
    const dev::TranscriptWatchArea& area() const {
        return server->area<dev::TranscriptWatchArea>();
    }

    void make(TranscriptWatchSession::PrepareChannel prepare = {}, SealedMemory* sealed = nullptr) {
        watch = std::make_unique<TranscriptWatchSession>(auth, clock, conversation,
                                                         std::move(prepare), sealed);
        const QUrl b = base();
        watch->setSocketUrl([b](const QString& id) {
            QUrl url = b;
            url.setScheme("ws");
            url.setPath("/workspaces/" + id + "/transcript");
            return url;
        });
    }
    TranscriptShare share(const QString& workspaceId = test::E2ESessionHarness::kWorkspace) {
        TranscriptShare s;
        s.workspaceId = workspaceId;
        s.status = "accepted";
        s.grantedBy = TranscriptSharePerson{"", "owner@example.com", std::optional<QString>("  ")};
        s.workspace =
            SharedConversationFacts{"ws", "claude-code", WorkspaceStatus::running, "host-1"};
        return s;
    }
    bool waitForKind(WatchKind kind, int ms = 8000) {
        return test::spinUntil([&] { return watch->state().kind == kind; }, ms);
    }
    // A short recording in place of the recorded session, for tests about the socket rather
    // than the conversation: parsing the whole session costs seconds on a busy machine.
    void shortRecording() {
        QJsonArray events;
        for (int i = 0; i < 12; ++i)
            events.append(QJsonObject{
                {"id", QStringLiteral("e%1").arg(i)}, {"role", "assistant"}, {"text", "step"}});
        server->area<dev::TranscriptFeed>().setRecording(events);
    }
    bool receivedType(const QString& type) const {
        for (const QString& t : server->area<dev::TranscriptWatchArea>().received)
            if (t.contains("\"type\":\"" + type + "\""))
                return true;
        return false;
    }

    // The server says `frame` on the watch's open socket.
    void say(const QString& frame) {
        for (const auto& s : area().sockets)
            if (s && s->state() == QAbstractSocket::ConnectedState)
                s->sendTextMessage(frame);
    }
    void closeOpenSocket(QWebSocketProtocol::CloseCode code, const QString& reason = {}) {
        for (const auto& s : area().sockets)
            if (s && s->state() == QAbstractSocket::ConnectedState)
                s->close(code, reason);
    }
    // Every frame the conversation sends from here on is also kept in `sent`.
    void recordConversationSends() {
        auto inner = conversation.send;
        conversation.send = [this, inner](const QString& text) {
            sent << text;
            if (inner)
                inner(text);
        };
    }
    int sentCount(const QString& type) const {
        int n = 0;
        for (const QString& text : sent)
            n += text.contains("\"type\":\"" + type + "\"");
        return n;
    }
    // Frames of `type` the server has had from the watch, on every socket.
    int serverHad(const QString& type) const {
        int n = 0;
        for (const QString& text : area().received)
            n += text.contains("\"type\":\"" + type + "\"");
        return n;
    }
    static QString stateFrame(std::optional<QString> reason) {
        return reason ? QStringLiteral(
                            R"({"type":"transcript_state","available":false,"reason":"%1"})")
                            .arg(*reason)
                      : QStringLiteral(R"({"type":"transcript_state","available":true})");
    }

    test::ManualClock clock;
    test::FakeAttachAuth auth{clock};
    ConversationModel conversation{clock};
    std::unique_ptr<TranscriptWatchSession> watch;
    QStringList sent;
};

TEST_F(TranscriptWatchSessionTest, WatchesTheSharedConversation) {
    make();
    watch->open(share());
    EXPECT_EQ(watch->handshakeNote(), "host_key_unverifiable");  // no channel to the host
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }));
    EXPECT_EQ(watch->state().kind, WatchKind::watching);
    EXPECT_FALSE(conversation.loading());
    EXPECT_TRUE(conversation.hasMore());
    EXPECT_TRUE(receivedType("ping"));

    const size_t before = conversation.events().size();
    conversation.loadEarlier();
    ASSERT_TRUE(test::spinUntil([&] { return conversation.events().size() > before; }));

    // A reader never sends what only the owner may.
    const int sent = int(area().received.size());
    watch->send(R"({"type":"input","data":"rm -rf ~\r"})");
    watch->send("not json");
    watch->send("[1]");
    test::runEventsFor(100);
    EXPECT_EQ(int(area().received.size()), sent);
    EXPECT_EQ(watch->state().kind, WatchKind::watching);

    watch->close();
    EXPECT_EQ(watch->state().kind, WatchKind::idle);
    EXPECT_FALSE(conversation.isVisible());
}

TEST_F(TranscriptWatchSessionTest, ReconnectsWithGrowingDelaysThenGivesUp) {
    for (int i = 0; i < 7; ++i)
        area().refusals.append({4503, "agent_unreachable_temporarily"});
    make();
    watch->open(share());
    const qint64 delays[] = {500, 1000, 2000, 4000, 8000, 10000};
    const char* lines[] = {"1s", "1s", "2s", "4s", "8s", "10s"};
    for (int attempt = 1; attempt <= 6; ++attempt) {
        ASSERT_TRUE(test::spinUntil([&] {
            return watch->state() ==
                   TranscriptWatchSession::State{WatchKind::reconnecting, attempt, {}};
        })) << attempt;
        EXPECT_EQ(
            watch->reconnectLine(),
            QStringLiteral("Reconnecting in %1\u2026 (%2/6)").arg(lines[attempt - 1]).arg(attempt));
        const std::chrono::milliseconds delay(delays[attempt - 1]);
        clock.advance(delay - 1ms);
        EXPECT_EQ(watch->state().kind, WatchKind::reconnecting) << "reconnected early";
        clock.advance(1ms);
        ASSERT_TRUE(test::spinUntil([&] { return area().connections == attempt + 1; })) << attempt;
    }
    ASSERT_TRUE(waitForKind(WatchKind::closed));
    EXPECT_EQ(watch->state().label, "Can't reach this conversation right now.");
    EXPECT_EQ(watch->attempt(), 6);
    EXPECT_EQ(watch->reconnectLine(), std::nullopt);
}

// A token the server refused is refreshed before the one retry, whatever its expiry: the
// same token again would be refused again.
TEST_F(TranscriptWatchSessionTest, RefusedTokenIsRefreshedBeforeTheOneReauthentication) {
    shortRecording();
    auth.token = "stale";
    area().acceptToken = [](const QString& token) { return token == "fresh-1"; };
    make();
    watch->open(share());
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }));
    EXPECT_EQ(area().tokens, QStringList({"stale", "fresh-1"}));
    EXPECT_EQ(auth.forcedRefreshes, 1);

    // Refused again before the next opening: no second re-authentication.
    area().acceptToken = [](const QString&) { return false; };
    for (const auto& s : area().sockets)
        if (s)
            s->close(QWebSocketProtocol::CloseCode(4401), "unauthenticated");
    ASSERT_TRUE(waitForKind(WatchKind::closed));
    EXPECT_EQ(watch->state().label, "unauthenticated");
}

TEST_F(TranscriptWatchSessionTest, ClosePolicy) {
    struct Case {
        int code;
        const char* reason;
        std::optional<QString> block;
        const char* label;
    };
    const Case cases[] = {
        {4404, "", "revoked", "This conversation isn't shared with you any more"},
        {4000, "not_found", "revoked", "This conversation isn't shared with you any more"},
        {4000, " revoked \n", "revoked", "This conversation isn't shared with you any more"},
        {4404, "read_only", "revoked", "This conversation isn't shared with you any more"},
        {4403, "read_only", std::nullopt,
         "Varnu sent something this read-only view isn't allowed to send. Reopen the "
         "conversation."},
    };
    for (const Case& c : cases) {
        area().refusals = {{c.code, c.reason}};
        make();
        watch->open(share());
        ASSERT_TRUE(waitForKind(WatchKind::closed)) << c.code << c.reason;
        EXPECT_EQ(watch->block(), c.block) << c.code << c.reason;
        EXPECT_EQ(watch->state().label, QString::fromUtf8(c.label)) << c.code << c.reason;
        watch.reset();
    }
}

// What the server says of the transcript's availability. A share-block reason holds the
// watch blocked and stays from the conversation; availability coming back lifts the block
// and, while the conversation is shown, has it subscribe afresh (hidden, it only lifts it;
// with no block, nothing); any other reason is the conversation's own to show.
TEST_F(TranscriptWatchSessionTest, TranscriptStateFramesBlockLiftOrReachTheConversation) {
    shortRecording();
    make();
    watch->open(share());
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }));
    recordConversationSends();

    say(stateFrame("suspended"));
    ASSERT_TRUE(test::spinUntil([&] { return watch->block() == "suspended"; }));
    EXPECT_EQ(conversation.unavailable(), std::nullopt);

    const int subscribes = serverHad("transcript.subscribe");
    say(stateFrame(std::nullopt));
    ASSERT_TRUE(test::spinUntil([&] { return watch->block() == std::nullopt; }));
    EXPECT_EQ(sentCount("transcript.unsubscribe"), 1);
    EXPECT_EQ(sentCount("transcript.subscribe"), 1);
    EXPECT_TRUE(conversation.isVisible());
    // The server's answer to the new subscription goes out before anything said below.
    ASSERT_TRUE(
        test::spinUntil([&] { return serverHad("transcript.subscribe") == subscribes + 1; }));

    // Available with nothing blocked changes nothing; the next frame shows it was read.
    sent.clear();
    say(stateFrame(std::nullopt));
    say(stateFrame("pending"));
    ASSERT_TRUE(test::spinUntil([&] { return watch->block() == "pending"; }));
    EXPECT_TRUE(sent.isEmpty()) << sent.join(' ').toStdString();

    say(stateFrame("waiting_for_session"));
    ASSERT_TRUE(test::spinUntil(
        [&] { return conversation.unavailable() == QStringLiteral("waiting_for_session"); }));
    EXPECT_EQ(watch->block(), std::nullopt);

    // Hidden: the block lifts, and nothing is subscribed for a conversation nobody sees.
    conversation.hide();
    say(stateFrame("revoked"));
    ASSERT_TRUE(test::spinUntil([&] { return watch->block() == "revoked"; }));
    sent.clear();
    say(stateFrame(std::nullopt));
    ASSERT_TRUE(test::spinUntil([&] { return watch->block() == std::nullopt; }));
    EXPECT_TRUE(sent.isEmpty()) << sent.join(' ').toStdString();
    EXPECT_FALSE(conversation.isVisible());
}

// A device the agent wants is named by the note the channel preparation left, when it left
// one: without a channel to the host the reader is told the host could not be checked.
TEST_F(TranscriptWatchSessionTest, ADeviceRequiredBlockNamesTheHandshakesNote) {
    shortRecording();
    const auto prepare =
        [this](QString workspaceId, QString,
               std::optional<QString>) -> QCoro::Task<TranscriptWatchSession::Channel> {
        co_return TranscriptWatchSession::Channel{
            std::make_shared<E2ESession>(workspaceId, test::vectorIdentity(), "fp",
                                         test::vectorHostKey(), clock),
            false};
    };
    struct Case {
        bool channel;  // prepared, then refused as not encrypted: no note left
        const char* block;
    };
    for (const Case c : {Case{false, "host_key_unverifiable"}, Case{true, "e2e_device_required"}}) {
        area().helloAnswer =
            c.channel ? R"({"type":"session_key_refused","reason":"not_e2e"})" : QString();
        make(c.channel ? TranscriptWatchSession::PrepareChannel(prepare) : nullptr);
        const int subscribes = serverHad("transcript.subscribe");
        watch->open(share());
        // Subscribed in the clear, and the server's answer sent, before the frame below.
        ASSERT_TRUE(test::spinUntil([&] {
            return watch->state().kind == WatchKind::watching && !watch->encrypted() &&
                   serverHad("transcript.subscribe") == subscribes + 1;
        })) << c.block;
        EXPECT_EQ(watch->handshakeNote().has_value(), !c.channel) << c.block;
        say(stateFrame("e2e_device_required"));
        ASSERT_TRUE(test::spinUntil([&] { return watch->block().has_value(); })) << c.block;
        EXPECT_EQ(watch->block(), QString::fromLatin1(c.block));
        EXPECT_EQ(conversation.unavailable(), std::nullopt) << c.block;
        watch.reset();
    }
}

// A close is judged by the first error frame that carried a code on its connection, not by
// the latest, and a reconnect starts without it.
TEST_F(TranscriptWatchSessionTest, ACloseIsJudgedByItsConnectionsFirstCodedError) {
    shortRecording();
    make();
    watch->open(share());
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }));

    // "Not connected" first: a close that says nothing else is retried.
    say(R"({"type":"error","code":"agent_not_connected"})");
    say(R"({"type":"error","code":"no_agent_user"})");
    closeOpenSocket(QWebSocketProtocol::CloseCodeNormal);
    ASSERT_TRUE(test::spinUntil([&] {
        return watch->state() == TranscriptWatchSession::State{WatchKind::reconnecting, 1, {}};
    })) << watch->state().label.toStdString();
    clock.advance(500ms);
    ASSERT_TRUE(test::spinUntil(
        [&] { return area().connections == 2 && watch->state().kind == WatchKind::watching; }));

    // A fresh connection: an error without a code keeps nothing, the next one counts.
    say(R"({"type":"error","message":"something went wrong"})");
    say(R"({"type":"error","code":"no_agent_user"})");
    say(R"({"type":"error","code":"agent_not_connected"})");
    closeOpenSocket(QWebSocketProtocol::CloseCodeNormal);
    ASSERT_TRUE(waitForKind(WatchKind::closed));
    EXPECT_EQ(watch->state().label, CloseCodes::label(4412));
}

// The agent may say a conversation is not encrypted; a conversation this computer has seen
// sealed is never believed to be, so a relay cannot strip its encryption.
TEST_F(TranscriptWatchSessionTest, RefusedEncryptionOnlyForConversationsNeverSeenSealed) {
    shortRecording();
    area().helloAnswer = R"({"type":"session_key_refused","reason":"not_e2e"})";
    const auto prepare =
        [this](QString workspaceId, QString,
               std::optional<QString>) -> QCoro::Task<TranscriptWatchSession::Channel> {
        co_return TranscriptWatchSession::Channel{
            std::make_shared<E2ESession>(workspaceId, test::vectorIdentity(), "fp",
                                         test::vectorHostKey(), clock),
            false};
    };

    MemorySecretStore store;
    SealedMemory memory(store, "varnu-test");
    make(prepare, &memory);
    watch->open(share());
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }));
    EXPECT_FALSE(watch->encrypted());
    watch.reset();

    // Seen sealed before: the refusal blocks instead of subscribing in the clear.
    ConversationModel fresh{clock};
    memory.admit(test::E2ESessionHarness::kWorkspace, true);
    area().received.clear();
    watch = std::make_unique<TranscriptWatchSession>(auth, clock, fresh, prepare, &memory);
    // The watcher goes before the model it feeds, however the test ends.
    const auto dropWatch = qScopeGuard([this] { watch.reset(); });
    const QUrl b = base();
    watch->setSocketUrl([b](const QString& id) {
        QUrl url = b;
        url.setScheme("ws");
        url.setPath("/workspaces/" + id + "/transcript");
        return url;
    });
    watch->open(share());
    ASSERT_TRUE(waitForKind(WatchKind::closed));
    EXPECT_TRUE(watch->state().label.contains("encrypted"));
    test::runEventsFor(200);
    EXPECT_FALSE(receivedType("transcript.subscribe"));
    EXPECT_TRUE(fresh.events().empty());
}

// A reader of an encrypted workspace says hello to the host's agent, which answers with a
// key for the reader's own device: every page, older page and live batch arrives sealed, and
// the conversation (which drops clear bodies once encrypted) shows them all.
TEST_F(TranscriptWatchSessionTest, ASealedConversationIsReadThroughTheReadersOwnKey) {
    const QString id = QStringLiteral("w_nav_live");
    const Workspace* workspace = dev::demo(*server).workspace(id);
    ASSERT_TRUE(workspace && workspace->e2eEnabled);
    const QString hostId = workspace->agentHostId;
    const dev::SimulatedHostKeys keys = dev::hostKeys(*server, hostId);
    const HostKeyIdentity host{hostId, keys.ed25519Public, keys.x25519Public, keys.fingerprint};
    make([this, host](QString workspaceId, QString,
                      std::optional<QString>) -> QCoro::Task<TranscriptWatchSession::Channel> {
        co_return TranscriptWatchSession::Channel{
            std::make_shared<E2ESession>(workspaceId, test::vectorIdentity(), host.fingerprint,
                                         host, clock),
            false};
    });
    TranscriptShare s = share(id);
    s.workspace->agentHostId = hostId;
    watch->open(s);
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }))
        << conversation.unavailable().value_or("-").toStdString();
    EXPECT_TRUE(watch->encrypted());
    EXPECT_EQ(watch->handshakeNote(), std::nullopt);
    EXPECT_EQ(conversation.unavailable(), std::nullopt);
    EXPECT_TRUE(receivedType("hello"));

    const size_t first = conversation.events().size();
    server->area<dev::TranscriptFeed>().playNext(id, 3);
    ASSERT_TRUE(test::spinUntil([&] { return conversation.events().size() == first + 3; }));
    conversation.loadEarlier();
    ASSERT_TRUE(test::spinUntil([&] { return conversation.events().size() > first + 3; }));
    EXPECT_EQ(conversation.unavailable(), std::nullopt);
}

// The channel a reader prepares through the viewer's host check, with the host's key as the
// control plane publishes it. A share that vouches for another key than the host's opens
// nothing: no socket, no request, the watch closed with the mismatch; the same share with
// the host's own key opens the encrypted watch.
TEST_F(TranscriptWatchSessionTest, AShareWhoseHostKeyContradictsTheHostsOpensNothing) {
    shortRecording();
    const QString id = QStringLiteral("w_nav_live");
    const Workspace* workspace = dev::demo(*server).workspace(id);
    ASSERT_TRUE(workspace && workspace->e2eEnabled);
    const QString hostId = workspace->agentHostId;
    const dev::SimulatedHostKeys keys = dev::hostKeys(*server, hostId);
    const HostKeyIdentity host{hostId, keys.ed25519Public, keys.x25519Public, keys.fingerprint};
    E2EGateServices services;
    services.ensureRegistered = []() -> QCoro::Task<E2EDeviceRegistry::Registration> {
        co_return E2EDeviceRegistry::Registration::registeredAs("fp-reader", {});
    };
    services.identity = [] { return test::vectorIdentity(); };
    services.keys = [host](QString asked) -> QCoro::Task<HostTrustService::KeyLookup> {
        HostTrustService::KeyLookup lookup;
        if (asked == host.agentHostId) {
            lookup.kind = HostTrustService::KeyLookup::Kind::keys;
            lookup.key = host;
        }
        co_return lookup;
    };
    int sessionsMade = 0;
    services.makeSession = [this, &sessionsMade](QString workspaceId, DeviceIdentity identity,
                                                 QString fingerprint, HostKeyIdentity key) {
        ++sessionsMade;
        return std::make_shared<E2ESession>(workspaceId, identity, fingerprint, key, clock);
    };

    TranscriptShare vouched = share(id);
    vouched.workspace->agentHostId = hostId;
    vouched.hostKeyFingerprint = QStringLiteral("sha256:") + QString(64, u'0');
    ASSERT_NE(vouched.hostKeyFingerprint, host.fingerprint);
    make(ViewerChannel::live(services));
    const int socketsBefore = server->openSocketCount();
    const qsizetype requestsBefore = server->log().size();
    watch->open(vouched);
    ASSERT_TRUE(waitForKind(WatchKind::closed));
    EXPECT_EQ(watch->block(), "host_key_mismatch");
    EXPECT_EQ(watch->state().label, "This isn't the machine you were shown");
    EXPECT_FALSE(watch->encrypted());
    EXPECT_EQ(sessionsMade, 0);
    test::runEventsFor(200);
    EXPECT_EQ(server->openSocketCount(), socketsBefore);
    EXPECT_EQ(server->log().size(), requestsBefore) << server->log().join(", ").toStdString();
    EXPECT_TRUE(area().received.isEmpty());
    EXPECT_TRUE(conversation.events().empty());
    watch.reset();

    // The host's own key, written as a person might paste it, opens the encrypted watch.
    vouched.hostKeyFingerprint = "  " + host.fingerprint.toUpper() + "\n";
    make(ViewerChannel::live(services));
    watch->open(vouched);
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }))
        << watch->state().label.toStdString();
    EXPECT_EQ(sessionsMade, 1);
    EXPECT_TRUE(watch->encrypted());
    EXPECT_EQ(watch->block(), std::nullopt);
    EXPECT_TRUE(receivedType("hello"));
}

}  // namespace
}  // namespace varnu
