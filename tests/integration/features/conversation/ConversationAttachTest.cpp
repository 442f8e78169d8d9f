// A workspace's conversation over its live attach socket, against the development control
// plane's recorded session: the model put on the live entry of a session that is already
// attached catches up, loads the last page, pages back, and receives events as the agent
// writes them.
#include <gtest/gtest.h>

#include "attach/WorkspaceSession.h"
#include "devserver/AttachArea.h"
#include "devserver/TranscriptFeed.h"
#include "features/conversation/ConversationModel.h"
#include "state/WorkspaceLive.h"
#include "support/AttachFakes.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

class ConversationAttachTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        server->area<dev::AttachArea>().acceptToken = [](const QString& t) { return !t.isEmpty(); };
        server->area<dev::TranscriptFeed>().setLiveInterval(3600 * 1000);
        auth = std::make_unique<test::FakeAttachAuth>(clock);
        live = std::make_unique<WorkspaceLive>(
            "ws-live", std::make_unique<WorkspaceSession>(
                           *auth, std::make_unique<test::FakeEncryptionDriver>(), clock));
        session = &live->session();
        const QUrl b = base();
        session->setAttachUrl([b](const QString& id) {
            QUrl url = b;
            url.setScheme("ws");
            url.setPath("/workspaces/" + id + "/attach");
            return url;
        });
        session->setHealthProbe([](std::function<void(bool)> done) { done(false); });
    }
    void TearDown() override {
        // The entry holds both; the session that feeds the model goes first.
        live.reset();
        DevServerFixture::TearDown();
    }

    test::ManualClock clock;
    std::unique_ptr<test::FakeAttachAuth> auth;
    std::unique_ptr<WorkspaceLive> live;
    WorkspaceSession* session = nullptr;
    ConversationModel* model = nullptr;
};

TEST_F(ConversationAttachTest, LoadsPagesBackAndFollowsLive) {
    session->open(AttachTarget{"ws-live", false, false, {}});
    ASSERT_TRUE(test::spinUntil(
        [&] { return session->state().kind == WorkspaceSession::State::Kind::ready; }));

    // Made after the attach, as the page makes it when the person opens the pane.
    model = &live->setConversation(std::make_unique<ConversationModel>(clock));
    model->show();
    ASSERT_TRUE(test::spinUntil([&] { return !model->events().empty(); }));
    dev::TranscriptFeed& feed = server->area<dev::TranscriptFeed>();
    const qsizetype played = feed.played("ws-live");
    EXPECT_EQ(qsizetype(model->events().size()), dev::TranscriptFeed::kPage);
    EXPECT_TRUE(model->hasMore());
    EXPECT_EQ(model->start(), played - dev::TranscriptFeed::kPage);

    model->loadEarlier();
    ASSERT_TRUE(test::spinUntil([&] { return !model->loadingMore(); }));
    EXPECT_EQ(qsizetype(model->events().size()), 2 * dev::TranscriptFeed::kPage);

    feed.playNext("ws-live", 3);
    ASSERT_TRUE(test::spinUntil(
        [&] { return qsizetype(model->events().size()) == 2 * dev::TranscriptFeed::kPage + 3; }));

    // Leaving the pane unsubscribes: nothing more arrives.
    model->hide();
    test::runEventsFor(100);
    feed.playNext("ws-live", 2);
    test::runEventsFor(200);
    EXPECT_EQ(qsizetype(model->events().size()), 2 * dev::TranscriptFeed::kPage + 3);
}

}  // namespace
}  // namespace varnu
