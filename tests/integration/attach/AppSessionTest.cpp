/*
 * Runs the session store over a real API client against the test's own development server, with
 * time held by a manual clock. One test logs in, makes the attach endpoint refuse the token from
 * that login, and expects the session to become ready through a single refresh. The other opens a
 * failed workspace and then a running one with nobody logged in, and checks the text each state
 * carries. The API base is process-wide, so it is swapped before the client is built and put back
 * afterwards.
 */
#include <gtest/gtest.h>

#include "devserver/AttachArea.h"
#include "platform/SecretStore.h"
#include "state/SessionStore.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/WireWorkspaces.h"

namespace varnu {
namespace {

using SessionKind = WorkspaceSession::State::Kind;

// The app's store with the real control-plane client against the devserver.
class AppSessionTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        clock.setNow(QDateTime::currentDateTimeUtc());
        api = std::make_unique<APIClient>(secrets, clock);
        store = std::make_unique<SessionStore>(*api, clock);
    }
    void TearDown() override {
        // The store was built over the client, so it goes first.
        store.reset();
        api.reset();
        Endpoints::setApiBaseForTesting(savedBase);
        DevServerFixture::TearDown();
    }

    MemorySecretStore secrets;
    test::ManualClock clock;
    std::unique_ptr<APIClient> api;
    std::unique_ptr<SessionStore> store;
    QUrl savedBase;
};

TEST_F(AppSessionTest, RefusedTokenIsRefreshedBeforeTheOneReconnect) {
    test::runTask(api->logIn("demo@varnu.dev", "varnu-demo-password"));
    const QString first = api->currentAccessToken().value_or(QString());
    ASSERT_FALSE(first.isEmpty());
    // Captures the login token by value and refuses exactly that one, so the session can become
    // ready only with a token issued later.
    server->area<dev::AttachArea>().acceptToken = [first](const QString& token) {
        return !token.isEmpty() && token != first;
    };
    Workspace workspace;
    workspace.id = "w_demo";
    workspace.status = WorkspaceStatus::running;
    WorkspaceSession* session = &store->ensure(workspace.id)->session();
    session->open(workspace);
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == SessionKind::ready; }));
    EXPECT_EQ(server->log().count("POST auth/refresh"), 1);
    EXPECT_NE(api->currentAccessToken(), first);
    // The last request the server saw carries the replaced token, so the reconnect did not reuse
    // the old one.
    EXPECT_EQ(server->requests().back().bearer(), api->currentAccessToken());
}

TEST_F(AppSessionTest, EndedWorkspaceShowsItsFailureAndSignedOutSaysSo) {
    Workspace ended;
    ended.id = "w_old";
    ended.status = WorkspaceStatus::failed;
    ended.failureReason = "cli_not_found";
    WorkspaceSession* s = &store->ensure(ended.id)->session();
    s->open(ended);
    // Checked straight after open() with no event loop turn in between: a failed workspace gets
    // its final state synchronously, with the reason code turned into a sentence.
    EXPECT_EQ(s->state(), WorkspaceSession::State::sessionEnded(QString(
                              "The CLI isn't installed, or isn't on PATH for this host's user.")));
    Workspace live;
    live.id = "w_demo";
    live.status = WorkspaceStatus::running;
    WorkspaceSession* l = &store->ensure(live.id)->session();
    l->open(live);  // nobody signed in
    ASSERT_TRUE(test::spinUntil([&] { return l->state().kind == SessionKind::closed; }));
    EXPECT_EQ(l->state().label, "not signed in");
}

}  // namespace
}  // namespace varnu
