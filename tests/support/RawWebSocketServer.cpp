/*
 * Speaks just enough of the WebSocket protocol to upgrade one client and send it bytes the test
 * has prepared. Reads gather the HTTP request until its headers are complete, and the 101 answer
 * then opens the way for pump(). queue() appends to a buffer that pump() empties piece by piece,
 * called again whenever the socket reports written bytes. Bytes queued before a client connects
 * wait for the upgrade.
 */
#include "support/RawWebSocketServer.h"

#include <QCryptographicHash>

namespace varnu::test {

namespace {
constexpr qint64 kWriteWindow = 64 * 1024;
}

RawWebSocketServer::RawWebSocketServer() {
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &RawWebSocketServer::onConnection);
}

QUrl RawWebSocketServer::url(const QString& path) const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

// The length takes the shortest of three forms: 5 bytes give the single byte 5, 300 give 126, 1,
// 44, and 65536 or more give 127 and eight bytes, high byte first.
QByteArray RawWebSocketServer::frame(bool fin, int opcode, QByteArrayView payload, int rsv) {
    QByteArray out;
    out += char((fin ? 0x80 : 0) | (rsv & 0x70) | (opcode & 0x0f));
    const qint64 n = payload.size();
    if (n < 126) {
        out += char(n);
    } else if (n < 65536) {
        out += char(126);
        out += char(n >> 8);
        out += char(n & 0xff);
    } else {
        out += char(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out += char((n >> shift) & 0xff);
    }
    out += payload;
    return out;
}

void RawWebSocketServer::queue(QByteArrayView bytes) {
    if (m_offset == m_pending.size()) {
        m_pending.clear();
        m_offset = 0;
    }
    m_pending += bytes;
    pump();
}

void RawWebSocketServer::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        // The newest client replaces the old one and must upgrade afresh. m_pending and m_offset
        // are kept, so unsent bytes go to the new client.
        if (m_peer)
            m_peer->abort();
        m_peer = socket;
        m_request.clear();
        m_headers.clear();
        m_upgraded = false;
        connect(socket, &QTcpSocket::readyRead, this, &RawWebSocketServer::onRead);
        connect(socket, &QTcpSocket::bytesWritten, this, &RawWebSocketServer::pump);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void RawWebSocketServer::onRead() {
    if (!m_peer)
        return;
    if (m_upgraded || !answerUpgrade) {
        m_peer->readAll();  // what the client says is not needed here
        return;
    }
    m_request += m_peer->readAll();
    const qsizetype end = m_request.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = m_request.left(end).split('\n');
    // Starts at 1 to skip the request line; trimming removes the carriage return left by splitting
    // at newlines.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            m_headers.insert(lines[i].left(colon).trimmed().toLower(),
                             lines[i].mid(colon + 1).trimmed());
    }
    // The handshake rule of RFC 6455: SHA-1 over the client's key joined to this fixed text, in
    // Base64. A conforming client drops the connection if it does not match.
    const QByteArray accept = QCryptographicHash::hash(m_headers.value("sec-websocket-key") +
                                                           "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                       QCryptographicHash::Sha1)
                                  .toBase64();
    m_peer->write(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
        accept + "\r\n\r\n");
    m_upgraded = true;
    pump();
}

void RawWebSocketServer::pump() {
    if (!m_peer || !m_upgraded)
        return;
    while (m_offset < m_pending.size() && m_peer->bytesToWrite() < kWriteWindow) {
        // Hands over at most 64 KiB a turn, and only while less than that is unsent, so the
        // socket's buffer stays under 128 KiB.
        const qsizetype n = std::min<qsizetype>(kWriteWindow, m_pending.size() - m_offset);
        m_peer->write(m_pending.constData() + m_offset, n);
        m_offset += n;
    }
}

}  // namespace varnu::test
