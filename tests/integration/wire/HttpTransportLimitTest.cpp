#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "support/DevServerFixture.h"
#include "support/RunTask.h"
#include "wire/HttpTransport.h"

namespace varnu {
namespace {

// A loopback server that answers every request with `head` and then `bodyBytes` bytes of
// body, and then keeps the connection open: a client that waits for the end of such an
// answer waits until its transfer timeout.
class HostileServer {
public:
    HostileServer(QByteArray head, qint64 bodyBytes) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, head, bodyBytes] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, bodyBytes] {
                if (!socket->readAll().contains("\r\n\r\n") ||
                    socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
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

TEST(HttpTransportLimit, AnAnswerOverTheLimitFailsAsSoonAsItPassesIt) {
    constexpr qint64 limit = HttpTransport::kMaxBodyBytes;
    struct Case {
        const char* name;
        QByteArray head;
        qint64 bodyBytes;
    };
    const Case cases[] = {
        // No length: the limit is passed while the body streams in.
        {"unannounced", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n", limit + 1},
        // A length over the limit: nothing of the body needs to arrive.
        {"announced",
         "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(limit + 1) + "\r\n\r\n", 0},
        // An error answer is no exception.
        {"error", "HTTP/1.1 500 Oops\r\n\r\n", limit + 1},
    };
    for (const Case& c : cases) {
        HostileServer server(c.head, c.bodyBytes);
        const std::optional<APIError> error = sendTo(server.url());
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->status, 0) << c.name;
        EXPECT_EQ(error->code, "answer_too_large") << c.name;
        EXPECT_EQ(error->displayText(),
                  "answer_too_large: The service's answer was larger than 32 MiB, so it wasn't "
                  "read.")
            << c.name;
    }
}

TEST(HttpTransportLimit, AnAnswerOfExactlyTheLimitIsRead) {
    const qint64 limit = HttpTransport::kMaxBodyBytes;
    HostileServer server(
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(limit) + "\r\n\r\n", limit);
    QByteArray body;
    EXPECT_FALSE(sendTo(server.url(), &body));
    EXPECT_EQ(body.size(), limit);
}

}  // namespace
}  // namespace varnu
