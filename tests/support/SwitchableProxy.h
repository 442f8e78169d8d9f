#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace varnu::test {

// A loopback TCP relay in front of the development control plane that a test can switch
// off: while unreachable it refuses connections (nothing listens on its port) and cuts the
// ones that are open, which the client sees as a transport failure, as when the network
// is gone. Switched on again it listens on the same port.
class SwitchableProxy : public QObject {
    Q_OBJECT
public:
    explicit SwitchableProxy(quint16 targetPort, QObject* parent = nullptr);
    ~SwitchableProxy() override;

    quint16 port() const { return m_port; }
    QUrl baseUrl() const;  // "http://127.0.0.1:<port>/"
    void setReachable(bool reachable);
    bool isReachable() const { return m_server.isListening(); }

private:
    void accept();

    quint16 m_targetPort;
    quint16 m_port = 0;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
};

}  // namespace varnu::test
