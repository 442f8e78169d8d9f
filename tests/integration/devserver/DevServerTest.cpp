/*
 * Starts a real devserver for each test and checks its contract from the client side: plain HTTP
 * answers, scripted failures and delays, WebSocket routing and closing, the checks in front of
 * signed-in routes, and the framing of terminal output. Plain requests go through get(), while the
 * signed-in cases use raw sends so that they can choose method, body and token. Sockets and
 * replies need the event loop, so each wait goes through spinUntil and its condition is tested as
 * events arrive. Scripts must be queued on the server before the request they are meant for.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>
#include <memory>

#include "../wire/RawHttp.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "support/DevServerFixture.h"

namespace varnu {
namespace {

// Adds one blocking GET to the fixture. The status stays 0 when no HTTP answer came, and the body
// is an empty object when the reply isn't a JSON object, so a test on a field then fails by value
// instead of crashing.
class DevServerTest : public test::DevServerFixture {
protected:
    struct Answer {
        int status = 0;
        QJsonObject body;
    };
    Answer get(const QString& path) {
        QNetworkAccessManager nam;
        // The reply is declared after its manager, so it is destroyed first; the manager would
        // otherwise delete the reply as its child and the unique_ptr would delete it again. Paths
        // are relative, such as "health", and resolve against the server's base URL.
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(base().resolved(QUrl(path)))));
        EXPECT_TRUE(test::spinUntil([&] { return reply->isFinished(); }));
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                QJsonDocument::fromJson(reply->readAll()).object()};
    }
};

TEST_F(DevServerTest, ServesHealthOnLoopback) {
    EXPECT_TRUE(server->baseUrl().startsWith("http://127.0.0.1:"));
    Answer a = get("health");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body.value("ok").toBool(), true);
    EXPECT_EQ(server->log().last(), "GET health");
}

TEST_F(DevServerTest, ScriptedFailuresApplyOnceInOrderThenTheRouteAnswersAgain) {
    // Both failures are queued before any request. The first get takes the 503 and the second the
    // 429, and the third finds the queue empty and reaches the real route. The 429 has no detail
    // argument, so only the first answer is checked for one.
    server->failNext("GET", "health", 503, "service_unavailable", "maintenance");
    server->failNext("GET", "health", 429, "rate_limited");
    Answer first = get("health");
    EXPECT_EQ(first.status, 503);
    EXPECT_EQ(first.body.value("error").toString(), "service_unavailable");
    EXPECT_EQ(first.body.value("detail").toString(), "maintenance");
    EXPECT_EQ(get("health").status, 429);
    EXPECT_EQ(get("health").status, 200);
}

TEST_F(DevServerTest, UnknownRoutesAnswerTheErrorBody) {
    Answer a = get("no/such/route");
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(a.body.value("error").toString(), "not_found");
}

TEST_F(DevServerTest, DelayedAnswerArrivesLater) {
    server->delayNext("GET", "health", 150);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(get("health").status, 200);
    // The lower bound is 10 ms under the scripted 150 ms, which leaves room for timer rounding.
    // There is no upper bound, because a busy machine may answer much later.
    EXPECT_GE(t.elapsed(), 140);
}

TEST_F(DevServerTest, SocketsRouteByPatternAndCloseWithAScriptedCode) {
    QString seenId;
    server->socket("echo/{id}", [&](QWebSocket* ws, const dev::Request& req) {
        seenId = req.param("id");
        // The socket is also the context object, so the connection ends with it and the captured
        // pointer can't outlive its target.
        QObject::connect(ws, &QWebSocket::textMessageReceived, ws,
                         [ws](const QString& m) { ws->sendTextMessage(m); });
    });
    QWebSocket client;
    QString echoed;
    QObject::connect(&client, &QWebSocket::textMessageReceived,
                     [&](const QString& m) { echoed = m; });
    QUrl url = base();
    url.setScheme("ws");
    // TolerantMode keeps the existing escapes; the default mode would take each percent sign
    // literally and encode it again. The id holds an escaped space and an escaped slash, so the
    // server must split the path before decoding it: "w%201%2Fx" is one segment and becomes "w
    // 1/x".
    url.setPath("/echo/w%201%2Fx", QUrl::TolerantMode);
    client.open(url);
    ASSERT_TRUE(test::spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    client.sendTextMessage("hi");
    ASSERT_TRUE(test::spinUntil([&] { return !echoed.isEmpty(); }));
    EXPECT_EQ(echoed, "hi");
    EXPECT_EQ(seenId, "w 1/x");

    server->closeSockets(4401, "expired");
    ASSERT_TRUE(
        test::spinUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    // 4401 lies in the range WebSocket leaves to applications (4000 to 4999) and has no named
    // enumerator, hence the cast to int.
    EXPECT_EQ(int(client.closeCode()), 4401);
}

// Every signed-in area shares one prologue: a missing or unknown bearer token is a 401 the
// client refreshes on, and a host or workspace the caller may not see is a 404 naming what
// was missing, before any route body runs.
TEST_F(DevServerTest, SignedInRoutesRefuseStrangersAndTargetsTheCallerCannotSee) {
    // Signs in directly on the server's state, without an HTTP login, so this test depends on no
    // login route.
    const QByteArray token =
        dev::demo(*server).signIn(dev::DemoState::kDemoUserId).accessToken.toUtf8();
    struct Case {
        const char* method;
        const char* path;
        const char* missing;  // the error for an id the caller cannot see; "" for no id
    };
    const Case cases[] = {
        {"GET", "me", ""},
        {"GET", "workspaces", ""},
        {"GET", "agent/hosts/h_nope/fs?path=%2F", "host_not_found"},
        {"GET", "agent/hosts/h_nope/pubkey", "host_not_found"},
        {"GET", "agent/hosts/h_nope/users", "host_not_found"},
        {"GET", "workspaces/w_nope/diff", "workspace_not_found"},
        {"POST", "workspaces/w_nope/ack-attention", "workspace_not_found"},
        {"GET", "workspaces/w_nope/transcript-shares", "workspace_not_found"},
    };
    // Each case is sent three times: with an empty token, with an unknown one and with the valid
    // one. The first two must give 401 even for h_nope and w_nope, so a stranger can't learn from
    // the answer whether an id exists. Only the valid token gets as far as the 404.
    for (const Case& c : cases) {
        // Adds the method and path, such as "GET me", to each failure message, since all cases
        // share the same assertions.
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const QUrl url = base().resolved(QUrl(QString::fromLatin1(c.path)));
        const QByteArray body = QByteArray(c.method) == "GET" ? QByteArray() : "{}";
        for (const QByteArray& stranger : {QByteArray(), QByteArray("at_unknown")}) {
            const test::RawAnswer refused = test::rawSend(url, c.method, body, stranger);
            EXPECT_EQ(refused.status, 401);
            EXPECT_EQ(refused.error(), "unauthenticated");
        }
        const test::RawAnswer answer = test::rawSend(url, c.method, body, token);
        // Tests the first character: an empty string means the path names no target, so the
        // signed-in caller gets 200.
        if (*c.missing) {
            EXPECT_EQ(answer.status, 404);
            EXPECT_EQ(answer.error(), c.missing);
        } else {
            EXPECT_EQ(answer.status, 200);
        }
    }
}

}  // namespace
}  // namespace varnu

namespace varnu {
namespace {

// The simulated agent frames output as the real one does: no message above 64 KiB, each cut
// between characters, so a large burst of non-ASCII output arrives whole.
TEST_F(DevServerTest, LargeOutputGoesInMessagesOfAtMost64KiBCutBetweenCharacters) {
    // Accepts any token for the attach socket, so the "Bearer t" below works without a sign-in.
    server->area<dev::AttachArea>().acceptToken = [](const QString&) { return true; };
    QWebSocket client;
    qsizetype largest = 0;
    QString output;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& m) {
        // Measures the whole message, JSON envelope included, in UTF-8 bytes as it travels. The
        // QString's own length would count each Ж as 1 instead of 2 and miss messages up to twice
        // the limit.
        largest = std::max(largest, m.toUtf8().size());
        const QJsonObject f = QJsonDocument::fromJson(m.toUtf8()).object();
        if (f.value("type").toString() == "output")
            output += f.value("content").toString();
    });
    QUrl url = base();
    url.setScheme("ws");
    url.setPath("/workspaces/big/attach");
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer t");
    client.open(request);
    ASSERT_TRUE(test::spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    // About 1 MiB of two-byte characters in one write of the shell, then a marker.
    client.sendTextMessage(
        R"({"type":"input","data":"for i in $(seq 1 16); do printf 'Ж%.0s' $(seq 1 32768); done; echo; echo big-done\r"})");
    // The newline before the marker matters: the terminal may echo the typed command, where
    // "big-done" follows a space, and that must not end the wait early. The bare echo in the
    // command closes the long line, so the real marker starts a new one.
    ASSERT_TRUE(test::spinUntil([&] { return output.contains("\nbig-done"); }, 60000));
    EXPECT_LE(largest, 64 * 1024);
    // 16 rounds of 32768 characters make 524288, or 1048576 bytes at two bytes each, so at least
    // 16 messages are needed. The check is "at least" because an echo of the command can add a Ж
    // of its own.
    EXPECT_GE(output.count(QChar(0x0416)), 16 * 32768);
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);  // never refused as bad UTF-8
}

}  // namespace
}  // namespace varnu
