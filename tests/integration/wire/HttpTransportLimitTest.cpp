#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

#include "design/BillingFailure.h"
#include "support/DevServerFixture.h"
#include "support/FakeReachability.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/HttpTransport.h"

namespace varnu {
namespace {

// Calls `answer` once, when the first request's head has come in on `socket`.
void answerFirstRequest(QTcpSocket* socket, std::function<void()> answer) {
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
        if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        answer();
    });
}

// A loopback server that answers every request with `head` and then `bodyBytes` bytes of
// body, and then keeps the connection open: a client that waits for the end of such an
// answer waits until its transfer timeout.
class HostileServer {
public:
    HostileServer(QByteArray head, qint64 bodyBytes) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, head, bodyBytes] {
            m_server.setProperty("reached", true);
            QTcpSocket* socket = m_server.nextPendingConnection();
            answerFirstRequest(socket, [socket, head, bodyBytes] {
                socket->write(head);
                const QByteArray chunk(1024 * 1024, 'x');
                for (qint64 sent = 0; sent < bodyBytes; sent += chunk.size())
                    socket->write(chunk.constData(), qMin<qint64>(chunk.size(), bodyBytes - sent));
            });
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/big").arg(m_server.serverPort()));
    }
    bool wasReached() const { return m_server.property("reached").toBool(); }

private:
    QTcpServer m_server;
};

std::optional<APIError> sendTo(const QUrl& url, QByteArray* body = nullptr) {
    HttpTransport transport;
    try {
        const QByteArray answer = test::runTask(transport.send(APIRequest::get(url), {}), 8000);
        if (body)
            *body = answer;
    } catch (const APIError& e) {
        return e;
    } catch (const std::exception& e) {
        // Still waiting for the rest of the body.
        ADD_FAILURE() << e.what();
    }
    return std::nullopt;
}

// An answer over the limit fails as soon as it passes it, and stays an answer: it keeps the
// status the service sent, so it is worded as a failed answer and never as a network that
// cannot be reached (the person would check a connection that works).
TEST(HttpTransportLimit, AnAnswerOverTheLimitFailsAsSoonAsItPassesIt) {
    constexpr qint64 limit = HttpTransport::kMaxBodyBytes;
    const QString unread =
        "answer_too_large: The service's answer was larger than 32 MiB, so it wasn't read.";
    struct Case {
        const char* name;
        QByteArray head;
        qint64 bodyBytes;
        qint64 status;
        QString sentence;  // as a page that loads from the service words it
    };
    const Case cases[] = {
        // No length: the limit is passed while the body streams in.
        {"unannounced", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n", limit + 1, 200,
         unread},
        // A length over the limit: nothing of the body needs to arrive.
        {"announced",
         "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(limit + 1) + "\r\n\r\n", 0, 200,
         unread},
        // An error answer is no exception.
        {"error", "HTTP/1.1 500 Oops\r\n\r\n", limit + 1, 500,
         "Varnu is having trouble right now. Try again in a moment."},
    };
    for (const Case& c : cases) {
        HostileServer server(c.head, c.bodyBytes);
        const std::optional<APIError> error = sendTo(server.url());
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->status, c.status) << c.name;
        EXPECT_EQ(error->code, "answer_too_large") << c.name;
        EXPECT_EQ(error->displayText(), unread) << c.name;
        EXPECT_EQ(BillingFailure::describe(*error), c.sentence) << c.name;
    }
    // No answer at all is still status 0, the one that says the network is the trouble.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl gone(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    const std::optional<APIError> unreachable = sendTo(gone);
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(unreachable->status, 0);
    EXPECT_EQ(BillingFailure::describe(*unreachable),
              "Can't reach Varnu. Check your connection, then try again.");
}

TEST(HttpTransportLimit, AnAnswerOfExactlyTheLimitIsRead) {
    const qint64 limit = HttpTransport::kMaxBodyBytes;
    HostileServer server(
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(limit) + "\r\n\r\n", limit);
    QByteArray body;
    EXPECT_FALSE(sendTo(server.url(), &body));
    EXPECT_EQ(body.size(), limit);
}

// A loopback server that answers with `body` a piece at a time, a millisecond apart, so the
// client takes it in over many turns; with `announced` false the answer has no length and
// ends when the connection closes.
class PiecewiseServer {
public:
    PiecewiseServer(QByteArray body, bool announced) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, body, announced] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            answerFirstRequest(socket, [socket, body, announced] {
                socket->write(announced
                                  ? "HTTP/1.1 200 OK\r\nContent-Length: " +
                                        QByteArray::number(body.size()) + "\r\n\r\n"
                                  : QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"));
                auto* timer = new QTimer(socket);
                auto sent = std::make_shared<qsizetype>(0);
                QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
                    constexpr qsizetype kPiece = 48 * 1024 + 7;
                    socket->write(body.mid(*sent, kPiece));
                    *sent += kPiece;
                    if (*sent >= body.size()) {
                        timer->stop();
                        socket->disconnectFromHost();
                    }
                });
                timer->start(1);
            });
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/pieces").arg(m_server.serverPort()));
    }

private:
    QTcpServer m_server;
};

// The body is taken in as it arrives: the pieces make the whole body, in order, whether or not
// the answer said how long it is.
TEST(HttpTransportBody, AnAnswerThatArrivesInPiecesIsReadWhole) {
    QByteArray expected(1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < expected.size(); ++i)
        expected[i] = char(i * 131 % 251);
    for (const bool announced : {true, false}) {
        PiecewiseServer server(expected, announced);
        QByteArray body;
        EXPECT_FALSE(sendTo(server.url(), &body)) << announced;
        EXPECT_EQ(body.size(), expected.size()) << announced;
        EXPECT_TRUE(body == expected) << announced;
    }
}

// A request made while the system reports no network waits for one, up to the request's
// timeout, sending nothing until then.
struct OfflineRequest {
    HostileServer server{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", 2};
    test::FakeReachability reachability;
    test::ManualClock clock;
    HttpTransport transport;
    int transportFailures = 0;
    std::shared_ptr<test::TaskProbe<QByteArray>> probe;

    OfflineRequest() {
        reachability.setOnline(false);
        transport.waitForConnectivity(&reachability, &clock);
        probe = test::startTask(
            transport.send(APIRequest::get(server.url()), [this] { ++transportFailures; }));
    }
    // Lets real sockets work for a moment.
    void settle() { test::runEventsFor(50); }
};

TEST(HttpTransportConnectivity, ARequestMadeOfflineIsSentOnceTheNetworkComes) {
    OfflineRequest r;
    r.clock.advance(std::chrono::seconds(59));
    r.settle();
    EXPECT_FALSE(r.probe->done);
    EXPECT_FALSE(r.server.wasReached());
    EXPECT_EQ(r.transport.inFlight(), 0);

    r.reachability.setOnline(true);
    r.clock.advance(kReachabilityPoll);
    ASSERT_TRUE(test::spinUntil([&] { return r.probe->done; }));
    EXPECT_EQ(r.probe->get(), "xx");
    EXPECT_EQ(r.transportFailures, 0);
}

TEST(HttpTransportConnectivity, NoNetworkForTheWholeTimeoutFailsAsATimedOutTransfer) {
    OfflineRequest r;
    r.clock.advance(std::chrono::milliseconds(APIRequest::kTimeoutMs));
    ASSERT_TRUE(r.probe->done);
    try {
        r.probe->get();
        ADD_FAILURE() << "the request succeeded without a network";
    } catch (const APIError& e) {
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.code, "transport");
        EXPECT_EQ(e.displayText(), APIError::transport(QNetworkReply::TimeoutError).displayText());
    }
    EXPECT_EQ(r.transportFailures, 1);
    r.settle();
    EXPECT_FALSE(r.server.wasReached());
}

TEST(HttpTransportConnectivity, CancellingWhileWaitingIsACancellationAndAnOnlineSendIsImmediate) {
    OfflineRequest r;
    r.transport.cancelAll();
    r.clock.advance(kReachabilityPoll);
    ASSERT_TRUE(r.probe->done);
    try {
        r.probe->get();
        ADD_FAILURE() << "the cancelled request succeeded";
    } catch (const APIError& e) {
        EXPECT_TRUE(e.isCancelled());
    }
    EXPECT_EQ(r.transportFailures, 0);

    // With a network, nothing waits on the clock.
    r.reachability.setOnline(true);
    EXPECT_EQ(test::runTask(r.transport.send(APIRequest::get(r.server.url()), {})), "xx");
    EXPECT_EQ(r.clock.sleeperCount(), 0);
}

// A report that has to load first (the system's, early in start-up) is made ready from the
// event loop; a request made before then is sent once it is, and one made after is not held.
struct EarlyRequest {
    HostileServer server{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", 2};
    test::FakeReachability reachability;
    test::ManualClock clock;
    HttpTransport transport;
    std::shared_ptr<test::TaskProbe<QByteArray>> probe;

    EarlyRequest() {
        reachability.setReady(false);
        transport.waitForConnectivity(&reachability, &clock);
        probe = test::startTask(transport.send(APIRequest::get(server.url()), {}));
    }
};

TEST(HttpTransportConnectivity, ARequestMadeBeforeTheReportIsReadyIsSentOnceItIs) {
    EarlyRequest r;
    test::runEventsFor(50);
    EXPECT_FALSE(r.probe->done);
    EXPECT_FALSE(r.server.wasReached());
    EXPECT_EQ(r.reachability.prepared, 1);

    r.reachability.setReady(true);
    ASSERT_TRUE(test::spinUntil([&] { return r.probe->done; }));
    EXPECT_EQ(r.probe->get(), "xx");
    // The server answers one request a connection: the next goes to a fresh one.
    HostileServer next{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", 2};
    EXPECT_EQ(test::runTask(r.transport.send(APIRequest::get(next.url()), {})), "xx");
    EXPECT_EQ(r.reachability.prepared, 1);
    EXPECT_EQ(r.clock.sleeperCount(), 0);
}

TEST(HttpTransportConnectivity, CancellingWhileTheReportLoadsIsACancellation) {
    EarlyRequest r;
    r.transport.cancelAll();
    r.reachability.setReady(true);
    ASSERT_TRUE(test::spinUntil([&] { return r.probe->done; }));
    try {
        r.probe->get();
        ADD_FAILURE() << "the cancelled request succeeded";
    } catch (const APIError& e) {
        EXPECT_TRUE(e.isCancelled());
    }
    test::runEventsFor(50);
    EXPECT_FALSE(r.server.wasReached());
}

}  // namespace
}  // namespace varnu
