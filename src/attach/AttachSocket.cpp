#include "attach/AttachSocket.h"

#include <QCoreApplication>

#include "attach/AttachWebSocket.h"
#include "platform/Clock.h"

namespace varnu {

AttachSocket::AttachSocket(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

AttachSocket::~AttachSocket() {
    if (m_socket)
        letGo(std::exchange(m_socket, nullptr));  // nobody is told
}

void AttachSocket::letGo(AttachWebSocket* ws) {
    ws->disconnect(this);
    // The closing handshake outlives this object: the connection goes to the application,
    // which ends it with the handshake or at its own end, whichever comes first.
    ws->setParent(QCoreApplication::instance());
    ws->close(AttachWebSocket::kGoingAway);  // deletes itself once the connection is down
}

void AttachSocket::drop(AttachWebSocket* ws) {
    ws->disconnect(this);
    ws->abort();
    ws->deleteLater();
}

void AttachSocket::open(const QUrl& url, const QString& token) {
    if (m_socket) {
        // Never leave an earlier socket running behind the new one.
        drop(std::exchange(m_socket, nullptr));
    }
    const Generation::Ticket ticket = m_generation.begin();
    m_outbox.clear();
    m_upgraded = false;
    auto* ws = new AttachWebSocket(m_maxMessage, this);
    ws->setReadingPaused(m_paused);
    connect(ws, &AttachWebSocket::textReceived, this, [this, ws, ticket](const QByteArray& text) {
        if (ws == m_socket)
            Q_EMIT received(ticket, text);
    });
    connect(ws, &AttachWebSocket::closed, this, [this, ws, ticket](int code, const QString& text) {
        if (ws != m_socket)
            return;
        std::optional<QString> reason;
        if (!text.isEmpty())
            reason = text;
        if (code == 1005)
            code = 0;  // the peer's close named no code
        // 1013 "try again later" and 1014 "bad gateway" are a server-side restart or
        // overload as much as 1012 "service restart" is.
        if (code == 1013 || code == 1014)
            code = kRestart;
        Q_EMIT closed(ticket, code, reason);
    });
    connect(ws, &AttachWebSocket::opened, this, [this, ws] {
        if (ws != m_socket)
            return;
        m_upgraded = true;
        for (const QByteArray& text : std::exchange(m_outbox, {}))
            ws->sendText(text);
    });
    m_socket = ws;
    ws->open(url, token.toUtf8());
    detach(runAttachTimeout(this, ticket), "attach timeout");
}

QCoro::Task<> AttachSocket::runAttachTimeout(QPointer<AttachSocket> self,
                                             Generation::Ticket ticket) {
    Clock* clock = &self->m_clock;
    auto sleeping = clock->sleep(kAttachTimeout);
    co_await sleeping;
    if (!self || !self->isCurrent(ticket) || !self->m_socket || self->m_upgraded)
        co_return;
    // The upgrade never completed (a relay that took the connection and went quiet): a
    // failed try like a refused one.
    self->m_socket->abort();
    Q_EMIT self->closed(ticket, kAbnormal, std::nullopt);
}

void AttachSocket::close() {
    m_generation.cancel();
    m_outbox.clear();
    if (!m_socket)
        return;
    letGo(std::exchange(m_socket, nullptr));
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
    send(text.toUtf8());
}

void AttachSocket::send(const QByteArray& utf8) {
    if (!m_socket)
        return;
    if (m_upgraded)
        m_socket->sendText(utf8);
    else
        m_outbox.push_back(utf8);  // sent once the handshake completes
}

qint64 AttachSocket::unsentBytes() const {
    qint64 held = m_socket ? m_socket->bytesToWrite() : 0;
    for (const QByteArray& text : m_outbox)
        held += text.size();
    return held;
}

void AttachSocket::setReadingPaused(bool paused) {
    m_paused = paused;
    if (m_socket)
        m_socket->setReadingPaused(paused);
}

}  // namespace varnu
