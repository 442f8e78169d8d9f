#include "state/SessionStore.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "devserver/AttachArea.h"
#include "support/AttachFakes.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"

using std::chrono_literals::operator""s;

namespace varnu {
namespace {

using SessionKind = WorkspaceSession::State::Kind;

class SessionStoreTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        server->area<dev::AttachArea>().acceptToken = [](const QString& t) { return !t.isEmpty(); };
        auth = std::make_unique<test::FakeAttachAuth>(clock);
        const QUrl b = base();
        store = std::make_unique<SessionStore>(
            [this, b] {
                auto s = std::make_unique<WorkspaceSession>(
                    *auth, std::make_unique<PassThroughDriver>(), clock);
                s->setAttachUrl([b](const QString& id) {
                    QUrl url = b;
                    url.setScheme("ws");
                    url.setPath("/workspaces/" + id + "/attach");
                    return url;
                });
                s->setHealthProbe([](std::function<void(bool)> done) { done(false); });
                ++made;
                return s;
            },
            clock);
    }
    void TearDown() override {
        store.reset();
        DevServerFixture::TearDown();
    }

    WorkspaceSession* openReady(const QString& id) {
        WorkspaceSession* s = &store->ensure(id)->session();
        s->open(AttachTarget{id, false, false, {}});
        EXPECT_TRUE(test::spinUntil([&] { return s->state().kind == SessionKind::ready; }));
        return s;
    }
    int resizesFor(int cols) const {
        int n = 0;
        for (const QString& text : server->area<dev::AttachArea>().received) {
            const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
            n += f.value("type") == "resize" && f.value("cols").toInt() == cols ? 1 : 0;
        }
        return n;
    }

    test::ManualClock clock;
    std::unique_ptr<test::FakeAttachAuth> auth;
    std::unique_ptr<SessionStore> store;
    int made = 0;
};

TEST_F(SessionStoreTest, EnsureReusesOneSessionPerWorkspaceAndConnectsNothing) {
    WorkspaceLive* a = store->ensure("A");
    EXPECT_EQ(store->ensure("A"), a);
    EXPECT_EQ(store->live("A"), a);
    EXPECT_EQ(store->session("A"), &a->session());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(a->session().state().kind, SessionKind::idle);
    EXPECT_EQ(server->openSocketCount(), 0);
    EXPECT_GE(store->tag(), 1000u);
    EXPECT_LE(store->tag(), 9999u);
}

TEST_F(SessionStoreTest, InactiveFor300sHibernatesAndReactivationRevivesAFreshSession) {
    WorkspaceSession* a = openReady("A");
    store->setActive(QString("A"));
    openReady("B");
    store->setActive(QString("B"));  // A counts down from here
    clock.advance(200s);
    store->setActive(QString("C"));  // does not restart A's countdown
    clock.advance(99s);
    EXPECT_EQ(store->session("A"), a);
    EXPECT_TRUE(a->hasSocket());
    clock.advance(1s);
    EXPECT_EQ(store->session("A"), nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return server->openSocketCount() == 1; }));  // B's

    // Reopening the tab: a new session that connects from scratch.
    store->setActive(QString("A"));
    WorkspaceSession* revived = openReady("A");
    EXPECT_EQ(made, 3);
    EXPECT_TRUE(revived->hasSocket());
    ASSERT_TRUE(test::spinUntil([&] { return server->openSocketCount() == 2; }));
}

TEST_F(SessionStoreTest, ComingBackWithin300sKeepsTheSocketAndRepaints) {
    WorkspaceSession* a = openReady("A");
    a->viewportChanged(90, 30);
    store->setActive(QString("A"));
    store->setActive(std::nullopt);  // overview: A counts down
    EXPECT_TRUE(store->hasTimer("A"));
    clock.advance(299s);
    store->setActive(QString("A"));
    EXPECT_FALSE(store->hasTimer("A"));
    clock.advance(10s);
    EXPECT_EQ(store->session("A"), a);
    EXPECT_TRUE(a->hasSocket());
    // The jiggle: one column less, then back.
    ASSERT_TRUE(test::spinUntil([&] { return resizesFor(89) >= 1 && resizesFor(90) >= 2; }));
}

// A session something else still needs (an upload on its way) outlives its countdown: it
// hibernates when that lets go, unless its tab came back first; detaching never waits.
TEST_F(SessionStoreTest, ASessionKeptAwakeHibernatesWhenReleased) {
    bool needed = true;
    store->setKeepAwake([&](const QString& id) { return needed && id == "A"; });
    WorkspaceSession* a = openReady("A");
    store->setActive(QString("B"));
    clock.advance(300s);
    EXPECT_EQ(store->session("A"), a);
    EXPECT_TRUE(a->hasSocket());
    EXPECT_TRUE(store->isHibernationDue("A"));
    EXPECT_FALSE(store->hasTimer("A"));
    store->release("A");  // still needed
    EXPECT_EQ(store->session("A"), a);
    needed = false;
    store->release("A");
    EXPECT_EQ(store->session("A"), nullptr);

    // Back on the tab before it lets go: nothing is due any more.
    needed = true;
    a = openReady("A");
    store->setActive(QString("A"));
    store->setActive(QString("B"));
    clock.advance(300s);
    ASSERT_TRUE(store->isHibernationDue("A"));
    store->setActive(QString("A"));
    EXPECT_FALSE(store->isHibernationDue("A"));
    needed = false;
    store->release("A");
    EXPECT_EQ(store->session("A"), a);

    needed = true;
    store->detach("A");
    EXPECT_EQ(store->session("A"), nullptr);
}

TEST_F(SessionStoreTest, TimerFiringForTheActiveWorkspaceDoesNothing) {
    WorkspaceSession* a = &store->ensure("A")->session();
    store->setActive(QString("B"));
    store->setActive(QString("A"));
    store->setActive(QString("A"));  // the same id twice: nothing at all
    store->hibernate("A");           // active: ignored
    clock.advance(301s);
    EXPECT_EQ(store->session("A"), a);
}

TEST_F(SessionStoreTest, DetachTearsDownAtOnceAndDetachAllForgetsTheActiveId) {
    WorkspaceSession* a = openReady("A");
    openReady("B");
    store->setActive(QString("A"));
    store->detach("A");
    EXPECT_EQ(store->session("A"), nullptr);
    EXPECT_EQ(store->activeId(), QString("A"));
    Q_UNUSED(a);
    store->detachAll();
    EXPECT_EQ(store->sessionCount(), 0);
    EXPECT_EQ(store->activeId(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return server->openSocketCount() == 0; }));
    // With the active id cleared, setting it again runs in full.
    store->ensure("A");
    store->setActive(QString("A"));
    EXPECT_EQ(store->activeId(), QString("A"));
    clock.advance(400s);
    EXPECT_NE(store->session("A"), nullptr);
}

// A countdown belongs to the entry it was started for: a workspace detached and opened again
// starts its own, and the old one, firing later, leaves the new entry alone.
TEST_F(SessionStoreTest, AnOldCountdownNeverHibernatesTheWorkspaceOpenedAgain) {
    store->ensure("A");
    store->setActive(QString("B"));  // A counts down from 0 s
    clock.advance(200s);
    store->detach("A");
    WorkspaceLive* again = store->ensure("A");
    store->setActive(QString("C"));  // the new A counts down from 200 s
    EXPECT_TRUE(store->hasTimer("A"));
    clock.advance(101s);  // the first countdown is over
    EXPECT_EQ(store->live("A"), again);
    clock.advance(200s);  // and so is the second
    EXPECT_EQ(store->live("A"), nullptr);
    EXPECT_FALSE(store->hasTimer("A"));
}

// The newest records end what is over, whether a page shows it or not: a held session
// whose workspace finished (even one stuck on the PTY it lost meanwhile) ends with no
// socket, so that its page later opens it afresh once the workspace runs again. A live
// workspace's session carries on, and one nobody opened stays unopened.
TEST_F(SessionStoreTest, AWorkspaceThatIsOverEndsItsHeldSession) {
    WorkspaceSession* done = openReady("A");
    WorkspaceSession* live = openReady("B");
    WorkspaceSession* unopened = &store->ensure("C")->session();
    WorkspaceSession* lost = openReady("D");
    server->area<dev::AttachArea>().closeAttached("D", 4500, "session_gone", "session_gone",
                                                  "the shell exited");
    ASSERT_TRUE(test::spinUntil([&] { return lost->state().kind == SessionKind::stuck; }));
    const auto record = [](const char* id, WorkspaceStatus status) {
        Workspace w;
        w.id = QString::fromLatin1(id);
        w.status = status;
        return w;
    };
    store->followWorkspaces(
        {record("A", WorkspaceStatus::completed), record("B", WorkspaceStatus::running),
         record("C", WorkspaceStatus::failed), record("D", WorkspaceStatus::failed)});
    EXPECT_EQ(done->state().kind, SessionKind::sessionEnded);
    EXPECT_FALSE(done->hasSocket());
    EXPECT_EQ(live->state().kind, SessionKind::ready);
    EXPECT_TRUE(live->hasSocket());
    EXPECT_EQ(unopened->state().kind, SessionKind::idle);
    EXPECT_EQ(lost->state().kind, SessionKind::sessionEnded);
    EXPECT_TRUE(test::spinUntil([&] { return server->openSocketCount() == 1; }));
}

}  // namespace
}  // namespace varnu
