// Every live socket the client closes ends with the closing handshake: the peer reads "going
// away" (1001), not a dropped connection (1006), also when the owner is gone the moment after
// and when the process ends right after the app does.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWebSocket>
#include <cstdlib>

#include "attach/AttachWebSocket.h"
#include "attach/WorkspaceSession.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "features/uploads/UploadAttachSocket.h"
#include "support/AttachFakes.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

class CleanCloseTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        auth = std::make_unique<test::FakeAttachAuth>(clock);
        area().acceptToken = [](const QString& token) { return !token.isEmpty(); };
    }
    void TearDown() override {
        Endpoints::setApiBaseForTesting(savedBase);
        DevServerFixture::TearDown();
    }
    dev::AttachArea& area() { return server->area<dev::AttachArea>(); }
    // Waits until the server saw `count` attached sockets end; answers their codes.
    QList<int> ended(int count) {
        test::spinUntil([&] { return area().endedWith.size() >= count; });
        return area().endedWith;
    }

    QUrl savedBase;
    test::ManualClock clock;
    std::unique_ptr<test::FakeAttachAuth> auth;
};

TEST_F(CleanCloseTest, ThePeerSeesGoingAwayHoweverTheSocketIsClosed) {
    const QString id = QString(dev::DemoState::kDemoWorkspaceId);
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const auto attachedSession = [&] {
        auto session =
            std::make_unique<WorkspaceSession>(*auth, std::make_unique<PassThroughDriver>(), clock);
        session->open(AttachTarget{id, false, false, {}});
        EXPECT_TRUE(test::spinUntil(
            [&] { return session->state().kind == WorkspaceSession::State::Kind::ready; }));
        return session;
    };
    const std::vector<Case> cases = {
        {"the agent's terminal torn down",
         [&] {
             auto session = attachedSession();
             session->teardown();
             test::spinUntil([&] { return !area().endedWith.isEmpty(); }, 3000);
         }},
        {"the agent's terminal destroyed while attached",
         [&] { auto session = attachedSession(); }},
        {"the upload socket closed after its idle wait, and let go at once",
         [&] {
             auto socket = std::make_unique<UploadAttachSocket>(*auth, clock, id);
             test::runTask(socket->open());
             EXPECT_TRUE(socket->attached());
             socket->close();
             socket.reset();
         }},
        {"the upload socket destroyed while attached",
         [&] {
             auto socket = std::make_unique<UploadAttachSocket>(*auth, clock, id);
             test::runTask(socket->open());
             socket.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area().endedWith.clear();
        c.run();
        EXPECT_EQ(ended(1), QList<int>{1001});
    }
}

constexpr char kQuitChildVariable[] = "VARNU_CLEAN_CLOSE_CHILD";

// The app's end in a process of its own: a terminal and an upload socket attached to the
// control plane given in the variable, both destroyed as the app's window and services are,
// the wait the app makes before it ends, then the process ends at once, as the app's does.
TEST(CleanCloseAtQuitChild, AttachDestroyWaitAndEnd) {
    const QByteArray base = qgetenv(kQuitChildVariable);
    if (base.isEmpty())
        GTEST_SKIP() << "run by CleanCloseTest in a process of its own";
    Endpoints::setApiBaseForTesting(QUrl(QString::fromUtf8(base)));
    const QString id = QString(dev::DemoState::kDemoWorkspaceId);
    test::ManualClock clock;
    test::FakeAttachAuth auth(clock);
    {
        auto session =
            std::make_unique<WorkspaceSession>(auth, std::make_unique<PassThroughDriver>(), clock);
        session->open(AttachTarget{id, false, false, {}});
        if (!test::spinUntil(
                [&] { return session->state().kind == WorkspaceSession::State::Kind::ready; }))
            std::_Exit(3);
        auto socket = std::make_unique<UploadAttachSocket>(auth, clock, id);
        test::runTask(socket->open());
        if (!socket->attached())
            std::_Exit(4);
    }
    AttachWebSocket::finishClosing(std::chrono::milliseconds(1000));
    std::_Exit(AttachWebSocket::closingCount() == 0 ? 0 : 5);
}

TEST_F(CleanCloseTest, AtTheAppsEndThePeersSeeGoingAway) {
    if (qEnvironmentVariableIsSet(kQuitChildVariable))
        GTEST_SKIP() << "the child runs only its own part";
    area().endedWith.clear();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        env.remove(name);
    env.insert(kQuitChildVariable, base().toString());
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=CleanCloseAtQuitChild.AttachDestroyWaitAndEnd"});
    // The server runs in this process: the loop turns while the child works.
    ASSERT_TRUE(test::spinUntil(
        [&] { return child.state() == QProcess::NotRunning && area().endedWith.size() >= 2; },
        60000))
        << QString::fromUtf8(child.readAllStandardError()).toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << QString::fromUtf8(child.readAllStandardError()).toStdString();
    EXPECT_EQ(area().endedWith, (QList<int>{1001, 1001}));
}

}  // namespace
}  // namespace varnu
