#include "attach/AttachSocket.h"

#include <QNetworkRequest>
#include <QWebSocket>

namespace varnu {

AttachSocket::AttachSocket(QObject* parent) : QObject(parent) {}

AttachSocket::~AttachSocket() {
    if (m_socket)
        m_socket->disconnect(this);  // the children go with this object; nobody is told
}

void AttachSocket::drop(QWebSocket* ws) {
    ws->disconnect(this);
    ws->deleteLater();
}

void AttachSocket::open(const QUrl& url, const QString& token) {
    if (m_socket) {
        // Never leave an earlier socket running behind the new one.
        QWebSocket* old = std::exchange(m_socket, nullptr);
        old->abort();
        drop(old);
    }
    const Generation::Ticket ticket = m_generation.begin();
    m_outbox.clear();
    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // One frame can never be larger than the largest message (Qt's own frame limit is far
    // beyond what this app can hold).
    ws->setMaxAllowedIncomingMessageSize(quint64(m_maxMessage));
    ws->setMaxAllowedIncomingFrameSize(quint64(m_maxMessage));
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws, ticket](const QString& text) {
        if (ws == m_socket)
            Q_EMIT received(ticket, text);
    });
    connect(ws, &QWebSocket::disconnected, this, [this, ws, ticket] {
        if (ws != m_socket)
            return;
        int code = int(ws->closeCode());
        QString reason = ws->closeReason();
        // Qt's socket refuses the close codes it does not list (1012 "service restart", 1013
        // "try again later", 1014 "bad gateway": all a server-side restart or overload) and
        // reports a protocol error without the code. Take such a close as the restart it was.
        if (code == int(QWebSocketProtocol::CloseCodeProtocolError) &&
            reason.startsWith(QLatin1String("Invalid close code"))) {
            code = 1012;
            reason.clear();
        }
        Q_EMIT closed(ticket, code,
                      reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
    });
    connect(ws, &QWebSocket::connected, this, [this, ws] {
        if (ws != m_socket)
            return;
        for (const QString& text : std::exchange(m_outbox, {}))
            ws->sendTextMessage(text);
    });
    m_socket = ws;
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(kTransferTimeoutMs);
    ws->open(request);
}

void AttachSocket::close() {
    m_generation.cancel();
    m_outbox.clear();
    if (!m_socket)
        return;
    QWebSocket* ws = std::exchange(m_socket, nullptr);
    ws->disconnect(this);
    ws->close(QWebSocketProtocol::CloseCodeGoingAway);
    ws->deleteLater();
    Q_EMIT changed();
}

void AttachSocket::release() {
    if (!m_socket)
        return;
    m_generation.cancel();
    m_outbox.clear();
    drop(std::exchange(m_socket, nullptr));
    Q_EMIT changed();
}

void AttachSocket::send(const QString& text) {
    if (!m_socket)
        return;
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(text);
    else
        m_outbox.push_back(text);  // sent once the handshake completes
}

}  // namespace varnu
