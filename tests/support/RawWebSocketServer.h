#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace varnu::test {

// A WebSocket server written byte by byte, for what a library server will not do: split a
// character across the fragments of a text message, write frames only as fast as the peer
// reads them, or accept the connection and never answer the upgrade. One peer at a time;
// main thread only.
class RawWebSocketServer final : public QObject {
public:
    enum Opcode { continuation = 0x0, text = 0x1, binary = 0x2, close = 0x8, ping = 0x9 };

    RawWebSocketServer();

    // ws://127.0.0.1:<port>/<path>
    QUrl url(const QString& path = QStringLiteral("/attach")) const;
    // When false, connections are accepted and the upgrade request is never answered.
    bool answerUpgrade = true;

    bool upgraded() const { return m_upgraded; }
    int connections() const { return m_connections; }
    // The upgrade request's headers, names in lower case.
    QByteArray requestHeader(const QByteArray& name) const { return m_headers.value(name); }

    // One unmasked frame, queued behind what is already waiting.
    // One unmasked server frame; `rsv` sets reserved bits (0x70) for tests of refusals.
    static QByteArray frame(bool fin, int opcode, QByteArrayView payload, int rsv = 0);
    // Queues bytes for the peer; they are written only while the socket's own write buffer
    // holds less than 64 KiB, so a reader that stops reading stops the writer too.
    void queue(QByteArrayView bytes);
    qint64 pendingBytes() const { return m_pending.size() - m_offset; }

private:
    void onConnection();
    void onRead();
    void pump();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QByteArray m_request;
    QHash<QByteArray, QByteArray> m_headers;
    bool m_upgraded = false;
    int m_connections = 0;
    QByteArray m_pending;
    qsizetype m_offset = 0;
};

}  // namespace varnu::test
