#pragma once

// The agent's side of a live terminal for the benches: a loopback WebSocket server meant to
// run on a thread of its own (what it does then is not the UI thread's work). It attaches the
// first client, sends output frames on request or streams them for as long as asked, keeping
// the socket's queue short so the stream follows the client's pace, and notes the input
// frames that reach it. One clock (nowNs) serves every thread.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>
#include <atomic>

#include "attach/AttachAuth.h"

namespace varnu::bench {

inline qint64 nowNs() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

inline QString outputFrame(const QString& content) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"type", "output"}, {"content", content}})
                                 .toJson(QJsonDocument::Compact));
}

// About `bytes` of a coloured directory listing, in output frames of at most 64 KiB as an
// agent sends them.
inline QStringList listingFrames(qsizetype bytes) {
    QString text;
    int i = 0;
    while (text.size() < bytes) {
        text += QStringLiteral(
                    "drwxr-xr-x  2 developer staff  %1 Dec 13 12:%2 "
                    "\x1b[01;34mentry_%3_файл\x1b[0m\r\n")
                    .arg(4096 + (i * 37) % 90000, 6)
                    .arg(10 + i % 50)
                    .arg(i);
        ++i;
    }
    QStringList frames;
    constexpr qsizetype kUnits = 8 * 1024;  // well under 64 KiB once escaped
    for (qsizetype at = 0; at < text.size(); at += kUnits)
        frames << outputFrame(text.mid(at, kUnits));
    return frames;
}

class TerminalAgentServer final : public QObject {
public:
    TerminalAgentServer() : m_server(QStringLiteral("bench"), QWebSocketServer::NonSecureMode) {}

    quint16 listen() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QWebSocket::textMessageReceived, this, [](const QString& text) {
                if (text.contains(QLatin1String("\"input\""))) {
                    lastInputNs.store(nowNs());
                    inputs.fetch_add(1);
                }
            });
            connect(m_socket, &QWebSocket::bytesWritten, this, [this] { topUp(); });
            m_socket->sendTextMessage(QStringLiteral(R"({"type":"attached","initialContent":""})"));
        });
        return m_server.serverPort();
    }
    void send(const QStringList& frames) {
        sentNs.store(nowNs());
        for (const QString& f : frames)
            m_socket->sendTextMessage(f);
    }
    // Sends `frames` over and over until stopStreaming(), then `last`.
    void stream(const QStringList& frames) {
        m_stream = frames;
        m_next = 0;
        topUp();
    }
    void stopStreaming(const QString& last) {
        m_stream.clear();
        m_socket->sendTextMessage(last);
    }

    static inline std::atomic<qint64> sentNs{0};
    static inline std::atomic<qint64> lastInputNs{0};
    static inline std::atomic<int> inputs{0};
    static inline std::atomic<qint64> streamed{0};  // bytes of frames streamed

private:
    void topUp() {
        constexpr qint64 kQueued = 256 * 1024;
        while (m_socket && !m_stream.isEmpty() && m_socket->bytesToWrite() < kQueued) {
            const QString& frame = m_stream[m_next];
            m_next = (m_next + 1) % m_stream.size();
            m_socket->sendTextMessage(frame);
            streamed.fetch_add(frame.size());
        }
    }

    QWebSocketServer m_server;
    QWebSocket* m_socket = nullptr;
    QStringList m_stream;
    qsizetype m_next = 0;
};

// A session's access that never needs refreshing.
class NoAuth final : public AttachAuth {
public:
    QCoro::Task<> refreshIfNeeded() override { co_return; }
    QCoro::Task<> forceRefresh() override { co_return; }
    std::optional<QString> currentAccessToken() const override { return QStringLiteral("t"); }
};

}  // namespace varnu::bench
