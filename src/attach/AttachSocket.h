#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

#include "platform/Cancellation.h"

class QWebSocket;

namespace varnu {

// The WebSocket of one attach connection at a time, with the bearer token in its header.
// Every connection gets a generation ticket; what it says arrives tagged with that ticket, so
// whatever a replaced or closed connection still says can be told apart and dropped. Texts
// sent while the handshake runs go out once it completes. Main thread only.
class AttachSocket final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxMessage = 64LL * 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 60000;

    explicit AttachSocket(QObject* parent = nullptr);
    ~AttachSocket() override;

    // Replaces any connection (aborted at once) by a new one to `url`.
    void open(const QUrl& url, const QString& token);
    // Ends the connection with "going away", if there is one.
    void close();
    // Forgets a connection that already closed by itself.
    void release();
    void send(const QString& text);
    // The largest message (and frame) the next connection takes; kMaxMessage unless a test
    // needs the limit reached without moving 64 MiB.
    void setMaxMessage(qint64 bytes) { m_maxMessage = bytes; }

    bool isOpen() const { return m_socket != nullptr; }
    Generation::Ticket ticket() const { return m_generation.current(); }
    bool isCurrent(Generation::Ticket ticket) const { return m_generation.isCurrent(ticket); }

Q_SIGNALS:
    void received(Generation::Ticket ticket, const QString& text);
    // `code` as the peer sent it; 0 when none.
    void closed(Generation::Ticket ticket, int code, const std::optional<QString>& reason);
    // Something about the connection changed (opened, gone).
    void changed();

private:
    void drop(QWebSocket* ws);

    QWebSocket* m_socket = nullptr;
    Generation m_generation;
    std::vector<QString> m_outbox;
    qint64 m_maxMessage = kMaxMessage;
};

}  // namespace varnu
