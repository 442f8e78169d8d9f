/*
 * Relays bytes between an accepted client and an upstream socket of its own, driven by socket
 * signals on the event loop. Switching off closes the listener and aborts the tracked sockets;
 * switching on listens again on the port picked at construction.
 */
#include "support/SwitchableProxy.h"

namespace varnu::test {

SwitchableProxy::SwitchableProxy(quint16 targetPort, QObject* parent)
    : QObject(parent), m_targetPort(targetPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &SwitchableProxy::accept);
    // Port 0 lets the system pick a free port; the number is kept because the server forgets it on
    // close.
    m_server.listen(QHostAddress::LocalHost, 0);
    m_port = m_server.serverPort();
}

SwitchableProxy::~SwitchableProxy() {
    for (const auto& s : m_sockets)
        if (s)
            s->abort();
}

QUrl SwitchableProxy::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

void SwitchableProxy::setReachable(bool reachable) {
    if (reachable == isReachable())
        return;
    if (reachable) {
        m_server.listen(QHostAddress::LocalHost, m_port);
        return;
    }
    m_server.close();
    for (const auto& s : m_sockets)
        if (s)
            s->abort();
    m_sockets.clear();
}

void SwitchableProxy::accept() {
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        // As a child of the client, upstream is deleted with it, and the QPointers in m_sockets
        // turn null.
        auto* upstream = new QTcpSocket(client);
        m_sockets << QPointer<QTcpSocket>(client) << QPointer<QTcpSocket>(upstream);
        // Bytes that arrive before upstream is connected stay buffered in the client until the
        // connected handler sends them.
        connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] {
            if (upstream->state() == QAbstractSocket::ConnectedState)
                upstream->write(client->readAll());
        });
        connect(upstream, &QTcpSocket::connected, client,
                [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client,
                [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }
}

}  // namespace varnu::test
