#include "attach/AttachWebSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "attach/WebSocketHandshake.h"

namespace varnu {

namespace {
constexpr int kText = 0x1;
constexpr int kClose = 0x8;
constexpr int kPong = 0xA;
constexpr qsizetype kChunk = 64 * 1024;
// Connections whose close handshake has started and not ended (main thread only).
int g_closing = 0;
}  // namespace

AttachWebSocket::AttachWebSocket(qint64 maxMessage, QObject* parent)
    : QObject(parent), m_maxMessage(maxMessage), m_reader(maxMessage) {}

AttachWebSocket::~AttachWebSocket() {
    if (m_countedClosing)
        --g_closing;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QByteArray AttachWebSocket::encodeFrame(int opcode, QByteArrayView payload, quint32 mask) {
    const qint64 n = payload.size();
    QByteArray out;
    out.reserve(n + 14);
    out += char(0x80 | (opcode & 0x0F));
    if (n < 126) {
        out += char(0x80 | n);
    } else if (n < 65536) {
        out += char(0x80 | 126);
        out += char(n >> 8);
        out += char(n & 0xFF);
    } else {
        out += char(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out += char((n >> shift) & 0xFF);
    }
    unsigned char key[4];
    for (int i = 0; i < 4; ++i)
        key[i] = (mask >> (24 - 8 * i)) & 0xFF;
    out.append(reinterpret_cast<const char*>(key), 4);
    const qsizetype at = out.size();
    out.append(payload);
    char* p = out.data() + at;
    for (qsizetype i = 0; i < n; ++i)
        p[i] = char(p[i] ^ key[i & 3]);
    return out;
}

void AttachWebSocket::open(const QUrl& url, const QByteArray& bearer) {
    m_url = url;
    m_bearer = bearer;
    m_key = WebSocketHandshake::newKey();
    const bool secure = url.scheme() == QLatin1String("wss");
    QTcpSocket* socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket = socket;
    // Bounded: while nobody takes what arrived, the socket stops reading and TCP's window
    // closes on the sender.
    socket->setReadBufferSize(kReadBuffer);
    connect(socket, &QTcpSocket::readyRead, this, &AttachWebSocket::readInput);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        // Whatever the socket still holds is read first (also when reading is paused, once
        // it resumes): the end comes after the data.
        m_peerGone = true;
        readInput();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState)
            finish(kAbnormal, {});
    });
    m_stage = Stage::connecting;
    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
        connect(ssl, &QSslSocket::encrypted, this, &AttachWebSocket::onConnected);
        ssl->connectToHostEncrypted(url.host(), port);
    } else {
        connect(socket, &QTcpSocket::connected, this, &AttachWebSocket::onConnected);
        socket->connectToHost(url.host(), port);
    }
}

void AttachWebSocket::onConnected() {
    if (m_stage != Stage::connecting || !m_socket)
        return;
    m_stage = Stage::upgrading;
    m_socket->write(WebSocketHandshake::request(m_url, m_key, m_bearer));
}

bool AttachWebSocket::readAnswer() {
    const QByteArray head = m_socket->peek(WebSocketHandshake::kMaxHead);
    qsizetype size = 0;
    switch (WebSocketHandshake::readAnswer(head, m_key, &size)) {
        case WebSocketHandshake::Answer::incomplete:
            if (m_peerGone)
                break;
            return false;
        case WebSocketHandshake::Answer::accepted:
            m_socket->skip(size);
            m_stage = Stage::open;
            Q_EMIT opened();
            return true;
        case WebSocketHandshake::Answer::refused:
            break;
    }
    const QPointer<AttachWebSocket> self(this);
    finish(kAbnormal, {});
    if (self)
        abort();
    return false;
}

void AttachWebSocket::readInput() {
    if (!m_socket)
        return;
    const QPointer<AttachWebSocket> self(this);
    if (m_stage == Stage::upgrading && !readAnswer())
        return;
    if (!self || !m_socket)
        return;
    if (m_chunk.size() != kChunk)
        m_chunk.resize(kChunk);
    while (self && m_socket && !m_paused && (m_stage == Stage::open || m_stage == Stage::closing)) {
        const qsizetype want = std::min(m_reader.wanted(), kChunk);
        const qint64 n = want > 0 ? m_socket->read(m_chunk.data(), want) : 0;
        if (n <= 0)
            break;
        if (std::optional<WebSocketFrameReader::Event> event =
                m_reader.take(QByteArrayView(m_chunk.constData(), n)))
            handle(*event);
    }
    if (self && m_socket && m_peerGone && !m_paused && m_socket->bytesAvailable() == 0)
        finish(kAbnormal, {});
}

void AttachWebSocket::handle(const WebSocketFrameReader::Event& event) {
    using Kind = WebSocketFrameReader::Event::Kind;
    switch (event.kind) {
        case Kind::text:
            if (m_stage == Stage::open)
                Q_EMIT textReceived(event.payload);
            break;
        case Kind::ping:
            sendFrame(kPong, event.payload);
            break;
        case Kind::pong:
            break;
        case Kind::close: {
            // Answer with the same code (none when none came), then let the server end TCP.
            if (m_stage == Stage::open) {
                QByteArray body;
                if (event.code != 1005) {
                    body += char(event.code >> 8);
                    body += char(event.code & 0xFF);
                }
                sendFrame(kClose, body);
            }
            if (m_socket)
                m_socket->disconnectFromHost();
            finish(event.code, QString::fromUtf8(event.payload));
            break;
        }
        case Kind::failure: {
            QByteArray body;
            body += char(event.code >> 8);
            body += char(event.code & 0xFF);
            sendFrame(kClose, body);
            if (m_socket)
                m_socket->disconnectFromHost();
            finish(event.code, {});
            break;
        }
    }
}

void AttachWebSocket::sendFrame(int opcode, QByteArrayView payload) {
    if (!m_socket || (m_stage != Stage::open && m_stage != Stage::closing))
        return;
    m_socket->write(encodeFrame(opcode, payload, QRandomGenerator::system()->generate()));
}

qint64 AttachWebSocket::bytesToWrite() const {
    return m_socket ? m_socket->bytesToWrite() : 0;
}

void AttachWebSocket::sendText(QByteArrayView utf8) {
    if (m_stage == Stage::open)
        sendFrame(kText, utf8);
}

void AttachWebSocket::close(int code) {
    if (m_stage == Stage::done || m_stage == Stage::closing)
        return;
    if (m_stage != Stage::open || !m_socket) {
        abort();
        deleteLater();
        return;
    }
    // The closing handshake: our close frame, then the peer's answer, then the peer ends TCP.
    // Ending TCP at once would let the peer see the connection dropped (1006), not the code
    // sent. The wait is bounded: a peer that never answers is cut off.
    QByteArray body;
    body += char(code >> 8);
    body += char(code & 0xFF);
    m_stage = Stage::closing;
    m_countedClosing = true;
    ++g_closing;
    sendFrame(kClose, body);
    m_paused = false;  // the answer must be read, whatever was waiting before it
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(kCloseWait, this, [this] {
        abort();
        deleteLater();
    });
    scheduleRead();
}

int AttachWebSocket::closingCount() {
    return g_closing;
}

void AttachWebSocket::finishClosing(std::chrono::milliseconds bound) {
    const QDeadlineTimer deadline(bound);
    while (g_closing > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents,
                                        int(std::max<qint64>(1, deadline.remainingTime())));
        // A connection that ended deletes itself later; outside the event loop "later" is now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void AttachWebSocket::abort() {
    m_stage = Stage::done;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void AttachWebSocket::setReadingPaused(bool paused) {
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!paused)
        scheduleRead();
}

void AttachWebSocket::scheduleRead() {
    // What waits in the socket's buffer raises no new signal: read it on the next turn, so
    // the reader that resumed is never re-entered.
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_readScheduled = false;
            readInput();
        },
        Qt::QueuedConnection);
}

void AttachWebSocket::finish(int code, const QString& reason) {
    if (m_stage == Stage::done)
        return;
    // After our own close nothing more is reported: the handshake only ends the connection.
    const bool report = m_stage != Stage::closing;
    m_stage = Stage::done;
    if (report)
        Q_EMIT closed(code, reason);
}

}  // namespace varnu
