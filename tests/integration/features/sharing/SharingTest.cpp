// Sharing a conversation end to end against the development control plane: the owner's app
// shares a workspace with the second demo person, whose own app (its own keyring and clock)
// accepts and reads it live, plain and sealed to the reader's own device; a revoke stops the
// reader at once with the reason; and every refusal the control plane words.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWebSocket>

#include "attach/TranscriptWatchSession.h"
#include "devserver/DemoState.h"
#include "devserver/TranscriptFeed.h"
#include "devserver/TranscriptWatchArea.h"
#include "e2e/E2EDeviceRegistry.h"
#include "features/conversation/ConversationModel.h"
#include "features/sharing/TranscriptSharesModel.h"
#include "features/sharing/ui/SharedConversationPane.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using WatchKind = TranscriptWatchSession::State::Kind;
using Grant = TranscriptSharesModel::GrantAnswer::Kind;
// This address both signs the reader in and names the grantee of a share, so the two uses must
// stay the same account. It is the second demo person, not the one the owner's app is signed in
// as.
constexpr char kReader[] = "ada@varnu.dev";

// Runs two complete sets of app services in one process against one server. The base fixture's
// services belong to the owner, and reader is the other person's app. Both use the same settings
// object but have different secret stores and clocks, so signing in as one leaves the other's
// session alone.
class SharingTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        // An interval of 3600 * 1000 ms is an hour, so the feed adds nothing by itself while a
        // test runs. The checks for exactly two more events after playNext depend on that.
        server->area<dev::TranscriptFeed>().setLiveInterval(3600 * 1000);
        bootServices();
        // The reader's app: another person, another keyring, another clock.
        APIClient first(readerSecrets, SystemClock::shared());
        // This client is needed just for the login. It works on readerSecrets, and the services
        // built next over the same store take the session from there when they boot.
        test::runTask(first.logIn(kReader, dev::DemoState::kDemoPassword));
        reader = std::make_unique<AppServices>(
            AppServices::System{*settings, readerClock, readerSecrets});
        test::runTask(reader->model().boot());
        // The demo's seeded share with the reader goes, so each test shares afresh.
        const QString demoId = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);
        // The watchers have to be loaded first: without an entry, value_or yields an empty list
        // and the seeded share would stay. value_or also returns a copy, which lives as long as
        // the loop, so ending a share can change the model's own rows without disturbing the
        // iteration.
        test::runTask(owner().loadWatchers(demoId));
        for (const TranscriptShare& s :
             owner().watchers(demoId).value_or(TranscriptSharesModel::Watchers{}).rows)
            test::runTask(owner().end(s));
    }
    // The pane's watcher comes from the reader's services, so the pane goes first, then those
    // services, and last what the base fixture holds.
    void TearDown() override {
        pane.reset();
        reader.reset();
        SignedInFixture::TearDown();
    }
    TranscriptSharesModel& owner() { return services->shares(); }
    TranscriptSharesModel& readers() { return reader->shares(); }

    // The owner shares; the reader sees the invitation, accepts it and opens its pane.
    TranscriptShare shareAndAccept(const QString& workspaceId) {
        // The helper uses EXPECT because gtest's fatal assertions can stand only in functions
        // returning void, and this one returns the share.
        EXPECT_EQ(
            test::runTask(owner().grant(workspaceId, kReader, TranscriptShareScope::whole)).kind,
            Grant::granted);
        // Nothing pushes the invitation into the reader's model here; the refresh fetches it, and
        // shareOnWorkspace then finds it as pending.
        test::runTask(readers().refresh());
        std::optional<TranscriptShare> share = readers().shareOnWorkspace(workspaceId);
        EXPECT_TRUE(share && share->status == "pending");
        // accept returns the sentence of a refusal, so nullopt means that it succeeded.
        EXPECT_EQ(test::runTask(readers().accept(*share)), std::nullopt);
        // The copy read earlier still says pending. The share is looked up again to get the
        // accepted state that makes it openable.
        share = readers().shareOnWorkspace(workspaceId);
        EXPECT_TRUE(share && share->isOpenable());
        return *share;
    }
    // The pane gets the manual clock, so a wait it measures on that clock passes only when the
    // test advances it.
    void openPane(const TranscriptShare& share) {
        pane = std::make_unique<SharedConversationPane>(share, readers().makeWatcher, readerClock);
        pane->resize(800, 600);
        pane->show();
    }
    // Looks at the server's record of input frames it turned away, so an empty list shows that no
    // such frame arrived, not merely that the client reported nothing.
    bool receivedInput() const {
        return !server->area<dev::TranscriptWatchArea>().refusedInput.isEmpty();
    }

    // Members are destroyed in reverse order, so the clock and the secret store outlive the
    // services and the pane that use them, even if TearDown did not reset those.
    test::ManualClock readerClock;
    MemorySecretStore readerSecrets;
    std::unique_ptr<AppServices> reader;
    std::unique_ptr<SharedConversationPane> pane;
};

// Covers the plain path: the first events arrive, later ones follow as they are played, and input
// offered by the reader's client stays on the client.
TEST_F(SharingTest, TheSecondPersonReadsTheConversationLive) {
    const QString id = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);
    openPane(shareAndAccept(id));
    TranscriptWatchSession* watch = pane->watcher();
    ASSERT_TRUE(watch);
    ConversationModel& conversation = pane->conversation();
    // Opening the pane only starts the connection. The wait of up to 15 s covers connecting and
    // the first events, and a failure prints the reason the conversation gives for being
    // unavailable.
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }, 15000))
        << conversation.unavailable().value_or("-").toStdString();
    EXPECT_EQ(watch->state().kind, WatchKind::watching);
    EXPECT_FALSE(watch->encrypted());

    // The size is taken after the first events have come, so the two played next can be counted
    // exactly: with 5 events before, the wait ends at 7.
    const size_t before = conversation.events().size();
    server->area<dev::TranscriptFeed>().playNext(id, 2);
    ASSERT_TRUE(test::spinUntil([&] { return conversation.events().size() == before + 2; }));
    // A reader's client never sends what only the owner may.
    watch->send(R"({"type":"input","data":"ls\r"})");
    // An absence can't be waited for, so events run for a fixed 100 ms, in which a frame that was
    // sent could reach the server. The session still watching is a second sign, as the server
    // closes a reader's socket on input.
    test::runEventsFor(100);
    EXPECT_FALSE(receivedInput());
    EXPECT_EQ(watch->state().kind, WatchKind::watching);
}

// The same path over an encrypted session. The reader's app has its own secret store, so what it
// reads here was opened without the owner's keys.
TEST_F(SharingTest, ASealedConversationIsSealedToTheReadersOwnDevice) {
    const QString id = QStringLiteral("w_nav_live");
    const TranscriptShare share = shareAndAccept(id);
    // Checked before the pane opens: the share itself has to carry the fingerprint of the host's
    // key.
    ASSERT_TRUE(share.hostKeyFingerprint);
    openPane(share);
    TranscriptWatchSession* watch = pane->watcher();
    ConversationModel& conversation = pane->conversation();
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }, 15000))
        << conversation.unavailable().value_or("-").toStdString();
    EXPECT_TRUE(watch->encrypted());
    EXPECT_EQ(watch->handshakeNote(), std::nullopt);
    // The key the agent sealed to is the reader's, registered with the reader's account.
    EXPECT_EQ(reader->devices().registration().kind,
              E2EDeviceRegistry::Registration::Kind::registered);
    // Events played after the handshake must open as well. The count rises by two and the
    // conversation still gives no reason for being unavailable.
    const size_t before = conversation.events().size();
    server->area<dev::TranscriptFeed>().playNext(id, 2);
    ASSERT_TRUE(test::spinUntil([&] { return conversation.events().size() == before + 2; }));
    EXPECT_EQ(conversation.unavailable(), std::nullopt);
}

// Ends the share from the owner's side while the reader is watching, then checks the session, the
// events already shown, the message and the absence of a reconnect.
TEST_F(SharingTest, ARevokedReaderStopsAtOnceAndIsToldWhy) {
    const QString id = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);
    openPane(shareAndAccept(id));
    TranscriptWatchSession* watch = pane->watcher();
    ConversationModel& conversation = pane->conversation();
    ASSERT_TRUE(test::spinUntil([&] { return !conversation.events().empty(); }, 15000));

    // SetUp ended the seeded shares with this reader's workspace, so the front row after this load
    // is the share granted a moment ago.
    test::runTask(owner().loadWatchers(id));
    const std::optional<TranscriptSharesModel::Watchers> entry = owner().watchers(id);
    ASSERT_TRUE(entry && !entry->rows.empty());
    EXPECT_EQ(test::runTask(owner().end(entry->rows.front())), std::nullopt);

    // readerClock has not moved since the pane opened, so the close can't come from a timer on
    // that clock; it has to arrive over the socket.
    ASSERT_TRUE(test::spinUntil([&] { return watch->state().kind == WatchKind::closed; }, 3000));
    EXPECT_EQ(watch->block(), "revoked");
    // Counted after the close. The two events played next go into the server's feed, and the
    // reader's count must stay where it is.
    const size_t seen = conversation.events().size();
    server->area<dev::TranscriptFeed>().playNext(id, 2);
    test::runEventsFor(300);
    EXPECT_EQ(conversation.events().size(), seen);
    auto* title = pane->findChild<QLabel*>("sharedMessageTitle");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), "This conversation isn't shared with you any more");
    // No reconnect follows: the clock can run on.
    readerClock.advance(30s);
    test::runEventsFor(200);
    EXPECT_EQ(watch->state().kind, WatchKind::closed);
}

// Goes through the refusals in the order of a share's life: granting to a wrong address or
// workspace, granting as the wrong person, an old agent, and accepting what is gone.
TEST_F(SharingTest, EveryRefusalIsWorded) {
    const QString id = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);
    struct Case {
        QString workspace;
        QString email;
        const char* starts;
    };
    // Each entry holds the start of the expected sentence, so wording after that may change:
    // "That's your own address" also matches a longer sentence that opens so.
    const Case cases[] = {
        {id, "nobody@varnu.dev", "Nobody at nobody@varnu.dev uses Varnu."},
        {id, dev::DemoState::kDemoEmail, "That's your own address"},
        {id, "not an address", "That doesn't look like an email address."},
        {"w_fix", kReader, "Only Claude Code conversations can be shared so far."},
    };
    for (const Case& c : cases) {
        const auto answer =
            test::runTask(owner().grant(c.workspace, c.email, TranscriptShareScope::whole));
        EXPECT_EQ(answer.kind, Grant::failed) << c.starts;
        EXPECT_TRUE(answer.sentence.startsWith(c.starts)) << answer.sentence.toStdString();
    }
    // Only the owner shares.
    const auto notOwner =
        test::runTask(readers().grant(id, dev::DemoState::kDemoEmail, TranscriptShareScope::whole));
    EXPECT_EQ(notOwner.sentence, "Only the person who started this conversation can share it.");
    // An agent too old to share.
    for (AgentHost& h : dev::demo(*server).hosts)
        if (h.id == dev::demo(*server).workspace(id)->agentHostId)
            h.agentBuild = 90;
    // Just the host that runs this workspace was set to build 90, so the refusal comes from that
    // host's agent and not from the address, which is a valid one.
    const auto old = test::runTask(owner().grant(id, kReader, TranscriptShareScope::whole));
    EXPECT_TRUE(old.sentence.startsWith("The agent on ")) << old.sentence.toStdString();
    // Build 120 on the hosts lets sharing work again; without it the grant inside shareAndAccept
    // below would be refused too.
    for (AgentHost& h : dev::demo(*server).hosts)
        h.agentBuild = 120;

    // A share taken back cannot be accepted; one that never was is not there.
    TranscriptShare share = shareAndAccept(id);
    // The watchers are loaded again because the row to end is read straight from the owner's list,
    // which must exist and hold the new share.
    test::runTask(owner().loadWatchers(id));
    test::runTask(owner().end(owner().watchers(id)->rows.front()));
    // The reader still holds the share as accepted. The refusal therefore comes from the server's
    // state, not from that local copy.
    EXPECT_EQ(test::runTask(readers().accept(share)), "Demo User has taken this share back.")
        << "the sharer is the demo person, named as the share names them";
    // Only the id changes, so the different sentence is due to the share not being found.
    share.id = QStringLiteral("ts_missing");
    EXPECT_EQ(test::runTask(readers().accept(share)), "This share isn't there any more.");
}

// The watch socket lets in only the owner and accepted readers, and a reader's input frame
// closes it as read-only.
TEST_F(SharingTest, TheWatchSocketAdmitsReadersOnlyAndRefusesTheirInput) {
    const QString id = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);
    // Opens a bare socket with the person's token in the header. It goes round the app's own
    // client, which would hold input back, so the server's checks are what is tested.
    auto connectAs = [&](const QString& token) {
        auto ws = std::make_unique<QWebSocket>();
        QUrl url = base();
        url.setScheme("ws");
        url.setPath("/workspaces/" + id + "/transcript");
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // open returns before the connection is made. The callers can still attach their handlers
        // afterwards, because socket events run only once they spin the event loop.
        ws->open(request);
        return ws;
    };
    const QString token = *reader->api().currentAccessToken();
    auto outsider = connectAs(token);
    // Zero stands for not closed yet, and the wait ends when the handler stores the real close
    // code.
    int code = 0;
    QObject::connect(outsider.get(), &QWebSocket::disconnected,
                     [&] { code = outsider->closeCode(); });
    ASSERT_TRUE(test::spinUntil([&] { return code != 0; }));
    EXPECT_EQ(code, 4404);

    // The same person and the same workspace as before; the accepted share is the one thing that
    // changes, and now the socket connects.
    shareAndAccept(id);
    auto readerSocket = connectAs(*reader->api().currentAccessToken());
    ASSERT_TRUE(
        test::spinUntil([&] { return readerSocket->state() == QAbstractSocket::ConnectedState; }));
    int closed = 0;
    QObject::connect(readerSocket.get(), &QWebSocket::disconnected,
                     [&] { closed = readerSocket->closeCode(); });
    // Sent directly on the socket, so it reaches the server, unlike the input in the live reading
    // test. The server records the frame and closes with 4403.
    readerSocket->sendTextMessage(R"({"type":"input","data":"rm -rf ~\r"})");
    ASSERT_TRUE(test::spinUntil([&] { return closed != 0; }));
    EXPECT_EQ(closed, 4403);
    EXPECT_EQ(readerSocket->closeReason(), "read_only");
    EXPECT_TRUE(receivedInput());
}

}  // namespace
}  // namespace varnu
