/*
 * Drives a real APIClient against the in-process dev server and checks what goes over the wire,
 * what lands in the secret store and which session states are reported. A test signs in, makes the
 * server expire tokens, fail, delay or script its next answer, then runs a call and compares the
 * server's request log with the stored session. Time for the client comes from a manual clock, so
 * expiry is reached by moving that clock and not by waiting. The API base is process-wide state,
 * which the fixture swaps before a client exists and puts back after the client is gone.
 */
#include <gtest/gtest.h>

#include <QTcpServer>

#include "devserver/DemoState.h"
#include "platform/SecretStore.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/WireMe.h"
#include "wire/WireWorkspaces.h"

namespace varnu {
namespace {

using ClientState = APIClient::SessionState;
using test::runTask;
using test::startTask;

// Gives each test its own server, empty secret store, manual clock and one client. The secrets,
// clock and fingerprint are declared before the client because it holds on to the first two and
// calls back for the third, so they must outlive it.
class APIClientTest : public test::DevServerFixture {
protected:
    // The client comes last: it is built on the clock and the secrets, and the base must already
    // point at the dev server before the first request.
    void SetUp() override {
        DevServerFixture::SetUp();
        m_savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        clock.setNow(QDateTime::currentDateTimeUtc());
        client = makeClient();
    }
    // The client goes first, while the server, the base and the states vector its observer writes
    // to still exist. Members are destroyed in reverse order, so without this reset states would
    // go before the client.
    void TearDown() override {
        client.reset();
        Endpoints::setApiBaseForTesting(m_savedBase);
        DevServerFixture::TearDown();
    }

    // Builds a client on the shared secrets, so a second call acts like restarting the app with
    // the same keyring. The fingerprint is read through the lambda when the client asks, so a test
    // can change it after the client is built. Clients made here report into the same states
    // vector.
    std::unique_ptr<APIClient> makeClient() {
        auto c = std::make_unique<APIClient>(secrets, clock, [this] { return fingerprint; });
        c->observeState([this](ClientState s) { states.push_back(s); });
        return c;
    }

    dev::DemoState& demoState() { return dev::demo(*server); }
    void signIn() { runTask(client->logIn("demo@varnu.dev", "varnu-demo-password")); }
    // Counts log entries equal to the whole line, so "GET me" does not count "GET me/password".
    int count(const QString& line) const { return int(server->log().count(line)); }
    // Reads through a fresh TokenStore, so a test sees what was persisted and not what the client
    // holds in memory.
    std::optional<StoredSession> stored() { return TokenStore(secrets).load(); }
    // A missing header gives an empty array, so isEmpty() on the result means absent or blank.
    QByteArray header(const dev::Request& r, const char* name) const {
        return r.headers.value(QByteArray(name));
    }

    MemorySecretStore secrets;
    test::ManualClock clock;
    std::optional<QString> fingerprint = QString(64, 'a');
    std::unique_ptr<APIClient> client;
    // States in the order reported; tests clear it after signing in when only later reports
    // matter.
    std::vector<ClientState> states;
    QUrl m_savedBase;
};

TEST_F(APIClientTest, SignInSendsTheClientHeaderOnlyThereAndKeepsTheSession) {
    signIn();
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_EQ(states, std::vector<ClientState>{ClientState::signedIn});
    const auto me = runTask(client->get<MeResponse>(Endpoints::url("me")));
    EXPECT_EQ(me.user.email, "demo@varnu.dev");
    ASSERT_TRUE(me.currentAccount);
    EXPECT_EQ(me.currentAccount->role, "owner");

    const auto requests = server->requests();
    // Request 0 is the sign-in and request 1 the read of "me"; the checks below rely on that
    // order.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(header(requests[0], "x-varnu-client"), "mobile");
    EXPECT_TRUE(header(requests[0], "authorization").isEmpty());
    EXPECT_EQ(header(requests[0], "content-type"), "application/json");
    EXPECT_TRUE(header(requests[1], "x-varnu-client").isEmpty());
    EXPECT_TRUE(header(requests[1], "content-type").isEmpty());
    EXPECT_TRUE(requests[1].body.isEmpty());
    EXPECT_EQ(header(requests[1], "authorization"),
              "Bearer " + client->currentAccessToken()->toUtf8());

    // The session lives in the secret store: a new client starts signed in with it.
    const auto saved = stored();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->email, "demo@varnu.dev");
    // Exact equality holds because the manual clock has not moved since SetUp: the expiry is the
    // sign-in time plus 900 seconds.
    EXPECT_EQ(saved->accessExpiresAt, clock.now().addSecs(900));
    auto again = makeClient();
    EXPECT_TRUE(again->isSignedIn());
    EXPECT_EQ(again->currentAccessToken(), client->currentAccessToken());
    EXPECT_EQ(runTask(again->get<MeResponse>(Endpoints::url("me"))).user.id, "u_demo");
}

TEST_F(APIClientTest, SessionIsSavedBeforeSignedInIsReported) {
    bool savedFirst = false;
    client->observeState([&](ClientState s) {
        // The store is read from inside the callback. It starts empty in this test, so reporting
        // before saving would leave savedFirst false.
        if (s == ClientState::signedIn)
            savedFirst = stored().has_value();
    });
    signIn();
    EXPECT_TRUE(savedFirst);

    // An item that is not a session starts the next client signed out and stays.
    secrets.items[{VarnuKeychain::service(), "session"}] = R"({"accessToken":"a"})";
    auto next = makeClient();
    EXPECT_FALSE(next->isSignedIn());
    // Still one item: the broken JSON was written under the key the session uses, so it replaced
    // the session, and loading it did not delete it.
    EXPECT_EQ(secrets.items.size(), 1u);
    EXPECT_TRUE(server->log().filter("refresh").isEmpty());
}

// A keyring that refuses to keep the sign-in leaves the session in memory and says so once,
// however many saves it refuses; a keyring that keeps it says nothing.
TEST_F(APIClientTest, AKeyringThatRefusesToSaveIsToldOnce) {
    int told = 0;
    QObject::connect(client.get(), &APIClient::sessionNotRemembered, [&] { ++told; });
    signIn();
    EXPECT_EQ(told, 0);

    secrets.refuseAll = std::make_pair(-1, QString("no default collection"));
    signIn();
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_EQ(told, 1);
    // The store still refuses, so this save fails as well; the count staying at 1 shows the notice
    // is not repeated.
    signIn();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(APIClient::notRememberedText().isEmpty());
}

TEST_F(APIClientTest, RefusedSignInKeepsWhatWasHeld) {
    signIn();
    const auto before = stored();
    try {
        runTask(client->logIn("demo@varnu.dev", "wrong"));
        // Reached only when the call wrongly succeeds. FAIL() records the failure and returns from
        // the test, so the checks after the catch do not run on a bad state.
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status, 401);
        EXPECT_EQ(e.code, "invalid_credentials");
    }
    // Compares the whole stored session, so a changed token or expiry would show as well as a
    // deleted item.
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(client->isSignedIn());
}

TEST_F(APIClientTest, An401RefreshesOnceAndRetriesOnce) {
    signIn();
    const QString oldRefresh = stored()->refreshToken;
    demoState().expireAccessTokens();
    const auto list = runTask(client->get<WorkspaceListResponse>(Endpoints::url("workspaces")));
    EXPECT_FALSE(list.workspaces.empty());
    // One refused GET, one refresh, one repeated GET: hence 1 refresh and 2 reads of workspaces.
    EXPECT_EQ(count("POST auth/refresh"), 1);
    EXPECT_EQ(count("GET workspaces"), 2);
    EXPECT_NE(stored()->refreshToken, oldRefresh);  // the rotated tokens were saved
    EXPECT_EQ(states,
              std::vector<ClientState>{ClientState::signedIn});  // a refresh reports nothing

    // A 401 on the retry reaches the caller: no second refresh, no sign-out.
    demoState().expireAccessTokens();
    // Two failures are queued because one call makes two attempts: the first answers the original
    // GET, the second its retry. With only one queued, the retry would succeed and nothing would
    // be thrown.
    server->failNext("GET", "workspaces", 401, "unauthenticated");
    server->failNext("GET", "workspaces", 401, "unauthenticated");
    EXPECT_THROW(runTask(client->get<WorkspaceListResponse>(Endpoints::url("workspaces"))),
                 APIError);
    // The total includes the refresh from the first half: 1 + 1 = 2. A third would mean the
    // retry's 401 had started another.
    EXPECT_EQ(count("POST auth/refresh"), 2);
    EXPECT_TRUE(client->isSignedIn());
}

// A 401 alone does not start a refresh; the error code matters too. Here it speaks of the password
// typed in and not of the access token, so the error goes straight to the caller.
TEST_F(APIClientTest, InvalidCurrentPasswordIsNotRefreshed) {
    signIn();
    try {
        runTask(client->post(Endpoints::url("me/password"),
                             ChangePasswordRequest{"not-it", "new-password-1"}));
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status, 401);
        EXPECT_EQ(e.code, "invalid_current_password");
    }
    EXPECT_EQ(count("POST auth/refresh"), 0);
    EXPECT_TRUE(client->isSignedIn());
}

TEST_F(APIClientTest, HundredConcurrentCallsWithAnExpiredTokenRefreshOnce) {
    signIn();
    demoState().expireAccessTokens();
    std::vector<std::shared_ptr<test::TaskProbe<MeResponse>>> probes;
    for (int i = 0; i < 100; ++i)
        probes.push_back(startTask(client->get<MeResponse>(Endpoints::url("me"))));
    ASSERT_TRUE(test::spinUntil(
        [&] { return std::all_of(probes.begin(), probes.end(), [](auto& p) { return p->done; }); },
        30000));
    for (auto& p : probes)
        EXPECT_EQ(p->get().user.id, "u_demo");
    EXPECT_EQ(count("POST auth/refresh"), 1);
    // 100 calls refused with the expired token plus 100 retries with the new one make 200, while
    // all of them share the single refresh.
    EXPECT_EQ(count("GET me"), 200);
}

TEST_F(APIClientTest, RefreshRefusedSignsOutAndDeletesTheItem) {
    signIn();
    demoState().expireAccessTokens();
    demoState().expireRefreshTokens();
    try {
        runTask(client->get<MeResponse>(Endpoints::url("me")));
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status, 401);
        // The code is that of the refused refresh, not of the GET that led to it.
        EXPECT_EQ(e.code, "invalid_refresh");
    }
    EXPECT_FALSE(client->isSignedIn());
    EXPECT_TRUE(secrets.items.empty());
    EXPECT_EQ(states, (std::vector<ClientState>{ClientState::signedIn, ClientState::signedOut}));
}

TEST_F(APIClientTest, RefreshAnsweredWithAPauseKeepsTheSession) {
    for (int status : {429, 408, 503}) {
        // Signs in again on each pass, since the previous pass left the access token expired on
        // the server. Clearing states then leaves only what the failed refresh reports.
        signIn();
        states.clear();
        const auto before = stored();
        demoState().expireAccessTokens();
        // The error code is the same for all three passes, so only the status varies. With 503,
        // for example, the GET gets a 401, the refresh gets the 503, and the caller sees the 503
        // with the stored session unchanged.
        server->failNext("POST", "auth/refresh", status, "rate_limited");
        try {
            runTask(client->get<MeResponse>(Endpoints::url("me")));
            FAIL() << status;
        } catch (const APIError& e) {
            EXPECT_EQ(e.status, status);
        }
        EXPECT_TRUE(client->isSignedIn()) << status;
        EXPECT_EQ(stored(), before) << status;
        EXPECT_EQ(states, std::vector<ClientState>{ClientState::reconnecting}) << status;
    }
}

TEST_F(APIClientTest, LocalRefreshExpiryAndThresholds) {
    signIn();
    // 61 or exactly 60 seconds left: nothing; 59 left: a refresh.
    clock.advance(std::chrono::seconds(900 - 61));
    runTask(client->refreshIfNeeded());
    clock.advance(std::chrono::seconds(1));
    runTask(client->refreshIfNeeded());
    EXPECT_EQ(count("POST auth/refresh"), 0);
    // The token lasts 900 seconds: 839 passed leaves 61, one more leaves 60, and this one leaves
    // 59. The limit is therefore strict, with exactly 60 still counting as fresh.
    clock.advance(std::chrono::seconds(1));
    runTask(client->refreshIfNeeded());
    EXPECT_EQ(count("POST auth/refresh"), 1);

    // At the refresh expiry nothing is sent: the client signs out at once.
    clock.setNow(stored()->refreshExpiresAt);
    demoState().expireAccessTokens();
    EXPECT_THROW(runTask(client->get<MeResponse>(Endpoints::url("me"))), APIError);
    // The count stays at 1 from the threshold check above, so the expiry was judged by the local
    // clock alone. Being exactly at the expiry time already counts as expired.
    EXPECT_EQ(count("POST auth/refresh"), 1);
    EXPECT_FALSE(client->isSignedIn());
}

TEST_F(APIClientTest, TransportFailureReportsReconnecting) {
    signIn();
    states.clear();
    // Listening and then closing yields a port number with nothing behind it, so the connection is
    // refused without a made-up port that might be in use.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // Swapped only after signing in, which needs the dev server; TearDown restores the base that
    // was there before the test.
    Endpoints::setApiBaseForTesting(QUrl(QString("http://127.0.0.1:%1").arg(port)));
    try {
        runTask(client->get<MeResponse>(Endpoints::url("me")));
        FAIL();
    } catch (const APIError& e) {
        // Status 0 marks a failure with no HTTP answer at all, which sets it apart from errors the
        // server sent.
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.code, "transport");
        EXPECT_FALSE(e.displayText().contains(QString::number(port)));
    }
    EXPECT_EQ(states, std::vector<ClientState>{ClientState::reconnecting});
    EXPECT_TRUE(client->isSignedIn());
}

TEST_F(APIClientTest, AnswerShapes) {
    signIn();
    // A 2xx the client cannot read.
    dev::Response garbage = dev::Response::json(QJsonObject{{"workspaces", "secret-token"}});
    // The body is valid JSON, but "workspaces" is a string where a list is expected, so the answer
    // fails in decoding and not in parsing.
    server->scriptNext("GET", "workspaces", dev::Script{garbage, 0, {}, {}});
    try {
        runTask(client->get<WorkspaceListResponse>(Endpoints::url("workspaces")));
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status, 200);
        EXPECT_EQ(e.code, "decode_failed");
        // The detail may name the field that failed but must not quote its value, since a response
        // can carry secrets into error text.
        EXPECT_TRUE(e.detail->contains("workspaces"));
        EXPECT_FALSE(e.detail->contains("secret-token"));
    }
    server->scriptNext("GET", "me", dev::Script{dev::Response::empty(204), 0, {}, {}});
    EXPECT_THROW(runTask(client->get<MeResponse>(Endpoints::url("me"))), APIError);

    // retryAfter of the body beats the header; the header counts without one.
    dev::Response limited = dev::Response::json(
        QJsonObject{{"error", "rate_limited"}, {"message", "slow down"}, {"retryAfter", 10}}, 503);
    limited.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "120"));
    // Scripted answers for the same route are used up in the order they were added, so the three
    // queued here must match the order of the Expect rows below.
    server->scriptNext("GET", "me", dev::Script{limited, 0, {}, {}});
    dev::Response headerOnly =
        dev::Response::json(QJsonObject{{"error", "rate_limited"}, {"message", "m"}}, 503);
    headerOnly.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "120"));
    server->scriptNext("GET", "me", dev::Script{headerOnly, 0, {}, {}});
    dev::Response html = dev::Response::text("<html>bad gateway</html>", 502);
    server->scriptNext("GET", "me", dev::Script{html, 0, {}, {}});
    // One expected APIError per scripted answer. The HTML page is the odd one out: it is not JSON,
    // so the code is empty and detail, retryAfter and body are all absent, leaving only the
    // status.
    struct Expect {
        qint64 status;
        QString code;
        std::optional<QString> detail;
        std::optional<qint64> retryAfter;
        bool body;
    };
    for (const Expect& x : {Expect{503, "rate_limited", "slow down", 10, true},
                            Expect{503, "rate_limited", "m", 120, true},
                            Expect{502, "", std::nullopt, std::nullopt, false}}) {
        try {
            runTask(client->get<MeResponse>(Endpoints::url("me")));
            FAIL();
        } catch (const APIError& e) {
            EXPECT_EQ(e.status, x.status);
            EXPECT_EQ(e.code, x.code);
            EXPECT_EQ(e.detail, x.detail);
            EXPECT_EQ(e.retryAfter, x.retryAfter);
            EXPECT_EQ(e.body.has_value(), x.body);
            EXPECT_FALSE(e.agentCode);
        }
    }
    EXPECT_EQ(states,
              std::vector<ClientState>{ClientState::signedIn});  // HTTP failures report nothing

    // Writes answer their bytes; an empty 2xx is empty bytes.
    EXPECT_TRUE(runTask(client->del(Endpoints::url("me/cursor-api-key"))).isEmpty());
}

TEST_F(APIClientTest, NoCookiesAndNoBearerAcrossOrigins) {
    signIn();
    server->route("GET", "test/cookie", [](const dev::Request&) {
        dev::Response r = dev::Response::json(QJsonObject{{"ok", true}});
        r.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "sid=abc; Path=/"));
        return r;
    });
    runTask(client->get<JSONValue>(Endpoints::url("test/cookie")));
    // The second request is the one that matters: a client with a cookie jar would send back the
    // sid set by the first answer.
    runTask(client->get<JSONValue>(Endpoints::url("test/cookie")));
    EXPECT_FALSE(server->requests().back().headers.contains("cookie"));

    // A redirect to another origin is not followed, so the token never goes there.
    dev::DevServer elsewhere;
    ASSERT_NE(elsewhere.listen(0), 0);
    // This route answers with valid JSON, so following the redirect would make the call succeed
    // and the EXPECT_THROW below fail.
    elsewhere.route("GET", "steal",
                    [](const dev::Request&) { return dev::Response::json(QJsonObject{}); });
    server->route("GET", "test/redirect", [&elsewhere](const dev::Request&) {
        dev::Response r = dev::Response::empty(302);
        r.headers.append(std::pair<QByteArray, QByteArray>(
            "Location", (elsewhere.baseUrl() + "steal").toUtf8()));
        return r;
    });
    EXPECT_THROW(runTask(client->get<JSONValue>(Endpoints::url("test/redirect"))), APIError);
    EXPECT_TRUE(elsewhere.log().isEmpty());
}

TEST_F(APIClientTest, NoSessionSendsNothing) {
    try {
        runTask(client->get<MeResponse>(Endpoints::url("me")));
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status, 401);
        EXPECT_EQ(e.code, "not_signed_in");
    }
    runTask(client->revokeOtherSessions());  // nothing, no throw
    EXPECT_TRUE(server->log().isEmpty());
    EXPECT_TRUE(states.empty());
    // A refused identifier never reaches the network either.
    signIn();
    EXPECT_THROW(runTask(client->get<MeResponse>(Endpoints::url({"agent", "hosts", ".."}))),
                 APIError);
    // The single entry is the sign-in; the ".." segment was refused before a request was made.
    EXPECT_EQ(server->log().size(), 1);
}

TEST_F(APIClientTest, LateRefreshNeverReplacesANewerSignIn) {
    signIn();
    demoState().expireAccessTokens();
    // Holds the refresh answer back for 1.5 seconds, leaving time for another sign-in while it is
    // under way.
    server->delayNext("POST", "auth/refresh", 1500);
    auto call = startTask(client->get<MeResponse>(Endpoints::url("me")));
    // Waits until the server has logged the refresh; signing in earlier could replace the session
    // before there was a refresh to be late.
    ASSERT_TRUE(test::spinUntil([&] { return count("POST auth/refresh") == 1; }));
    // Meanwhile somebody else signs in on this computer.
    runTask(client->logIn("ada@varnu.dev", "varnu-demo-password"));
    const auto adas = stored();
    ASSERT_TRUE(test::spinUntil([&] { return call->done; }));
    EXPECT_EQ(stored(), adas);
    EXPECT_EQ(client->currentUserId(), "u_ada");
    // The waiting call belonged to the replaced session: it fails instead of running as Ada.
    EXPECT_THROW(call->get(), APIError);
    // Only the first, refused attempt is logged. A second entry would mean the old call had been
    // repeated with Ada's token.
    EXPECT_EQ(count("GET me"), 1);
    EXPECT_EQ(runTask(client->get<MeResponse>(Endpoints::url("me"))).user.id, "u_ada");
}

TEST_F(APIClientTest, RevokeOthersAfterARefreshKeepsTheRefreshedSession) {
    signIn();
    auto other = makeClient();  // a second session of the same user
    // Both clients share one secret store, so this sign-in overwrites the stored item. The server
    // now has two sessions for the user.
    runTask(other->logIn("demo@varnu.dev", "varnu-demo-password"));
    demoState().expireAccessTokens();
    runTask(client->revokeOtherSessions());
    EXPECT_EQ(count("POST auth/refresh"), 1);
    // The first attempt is refused for its expired token and the second follows the refresh, so
    // the last request is the retry.
    EXPECT_EQ(count("POST me/sessions/revoke-others"), 2);
    const auto requests = server->requests();
    const auto last = requests.back();
    const auto body = dev::bodyAs<RevokeOtherSessionsRequest>(last);
    ASSERT_TRUE(body);
    const auto now = stored();
    // The refresh rotates the refresh token, so the body has to be built anew for the retry.
    // Repeating the first body would ask the server to keep a token that has been replaced.
    EXPECT_EQ(body->keepRefreshToken, now->refreshToken);  // the refreshed token
    EXPECT_EQ(body->keepFingerprint, fingerprint);
    // The stored expiry is now 3600 seconds ahead, not the 900 a sign-in gives.
    EXPECT_EQ(now->accessExpiresAt, clock.now().addSecs(3600));
    EXPECT_EQ(demoState().sessions.size(), 1u);
    EXPECT_EQ(runTask(client->get<MeResponse>(Endpoints::url("me"))).user.id, "u_demo");
}

TEST_F(APIClientTest, RevokeOthersWithoutANewTokenLeavesTheSession) {
    signIn();
    // Raw bytes are kept rather than a decoded session, so a rewrite that changed any byte of the
    // item would be noticed.
    const QByteArray before = secrets.items.begin()->second;
    server->scriptNext("POST", "me/sessions/revoke-others",
                       dev::Script{dev::Response::json(QJsonObject{}), 0, {}, {}});
    runTask(client->revokeOtherSessions());
    EXPECT_EQ(secrets.items.begin()->second, before);
}

TEST_F(APIClientTest, LogOutEndsTheSessionWhateverTheAnswer) {
    signIn();
    // Copied before logging out, because the stored item is gone by the time the request body is
    // checked.
    const QString refresh = stored()->refreshToken;
    server->failNext("POST", "auth/logout", 500, "oops");
    runTask(client->logOut());
    EXPECT_FALSE(client->isSignedIn());
    EXPECT_TRUE(secrets.items.empty());
    EXPECT_EQ(states.back(), ClientState::signedOut);
    const auto body = dev::bodyAs<LogoutRequest>(server->requests().back());
    ASSERT_TRUE(body);
    EXPECT_EQ(body->refreshToken, refresh);
    EXPECT_EQ(body->deviceFingerprint, fingerprint);
    // The session to end is named by the refresh token in the body, so no bearer token is sent and
    // an expired access token cannot get in the way.
    EXPECT_TRUE(header(server->requests().back(), "authorization").isEmpty());

    // Signed out already: nothing sent, the item still cleared and signedOut reported.
    fingerprint.reset();
    secrets.items[{VarnuKeychain::service(), "session"}] = "junk";
    // Earlier requests stay in the log, so the check is that its size does not grow.
    const auto sent = server->log().size();
    runTask(client->logOut());
    EXPECT_EQ(server->log().size(), sent);
    EXPECT_TRUE(secrets.items.empty());
}

TEST_F(APIClientTest, SingleSignOnOutcomes) {
    auto providers = runTask(client->ssoProviders());
    ASSERT_EQ(providers.providers.size(), 2u);
    EXPECT_EQ(providers.providers[0].id, "github");

    demoState().ssoCodes["code-1"] = {"u_demo", {}};
    runTask(client->exchangeSso("code-1", "verifier"));
    EXPECT_EQ(client->currentUserId(), "u_demo");
    EXPECT_TRUE(header(server->requests().back(), "x-varnu-client").isEmpty());
    EXPECT_TRUE(dev::bodyAs<SsoExchangeRequest>(server->requests().back()));

    // The last value picks the server's answer: false leads to a verification mail and no new
    // session, true (as for req-2) to a sign-in.
    demoState().ssoPending["req-1"] = {"someone@varnu.dev", {}, false};
    auto pending = runTask(client->completeSso("req-1", "VARNU-BETA", "v"));
    EXPECT_EQ(pending.kind, APIClient::SsoCompletion::Kind::verificationSent);
    EXPECT_EQ(pending.email, "someone@varnu.dev");
    EXPECT_EQ(client->currentUserId(), "u_demo");  // unchanged

    demoState().ssoPending["req-2"] = {"ada@varnu.dev", {}, true};
    EXPECT_EQ(runTask(client->completeSso("req-2", "VARNU-BETA", "v")).kind,
              APIClient::SsoCompletion::Kind::signedIn);
    EXPECT_EQ(client->currentUserId(), "u_ada");

    // The status is spelled in a way the client does not accept, so the answer counts as
    // unreadable instead of as a pending verification.
    server->scriptNext(
        "POST", "auth/sso/complete",
        dev::Script{
            dev::Response::json(QJsonObject{{"status", "Email_Verification_Sent"}}), 0, {}, {}});
    try {
        runTask(client->completeSso("req-3", "x", "v"));
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.code, "decode_failed");
        EXPECT_EQ(e.detail, "unrecognised /auth/sso/complete body");
    }
}

TEST_F(APIClientTest, DestroyingTheClientCancelsQuietly) {
    signIn();
    states.clear();
    server->delayNext("GET", "me", 500);
    auto call = startTask(client->get<MeResponse>(Endpoints::url("me")));
    // The request must have reached the server, with its answer held back 500 ms, so that the
    // client is destroyed in the middle of a call.
    ASSERT_TRUE(test::spinUntil([&] { return count("GET me") == 1; }));
    client.reset();
    // Checked without spinning the event loop: destroying the client ends the waiting call before
    // reset() returns.
    ASSERT_TRUE(call->done);
    try {
        call->get();
        FAIL();
    } catch (const APIError& e) {
        EXPECT_TRUE(e.isCancelled());
    }
    // A cancelled call is not a lost connection, so neither reconnecting nor signedOut may be
    // reported.
    EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace varnu
