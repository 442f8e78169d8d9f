#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/Cancellation.h"

namespace varnu {

class AttachWebSocket;
class Clock;

// The WebSocket of one attach connection at a time, with the bearer token in its header.
// Every connection gets a generation ticket; what it says arrives tagged with that ticket, so
// whatever a replaced or closed connection still says can be told apart and dropped. Texts
// sent while the handshake runs go out once it completes; a handshake that has not completed
// after kAttachTimeout ends the connection as a failed one. Main thread only.
class AttachSocket final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxMessage = 64LL * 1024 * 1024;
    static constexpr std::chrono::seconds kAttachTimeout{60};
    // The code of a connection that ended without a close frame (refused, dropped, timed out).
    static constexpr int kAbnormal = 1006;
    static constexpr int kRestart = 1012;

    explicit AttachSocket(Clock& clock, QObject* parent = nullptr);
    ~AttachSocket() override;

    // Replaces any connection (aborted at once) by a new one to `url`.
    void open(const QUrl& url, const QString& token);
    // Ends the connection with "going away", if there is one: the close frame goes out and
    // the peer's answer is awaited (bounded) even when this object is destroyed right after.
    void close();
    // Forgets a connection that already closed by itself.
    void release();
    void send(const QString& text);
    // The same for text already in UTF-8, as frames are built.
    void send(const QByteArray& utf8);
    // The largest message (and frame) the next connection takes; kMaxMessage unless a test
    // needs the limit reached without moving 64 MiB.
    void setMaxMessage(qint64 bytes) { m_maxMessage = bytes; }
    // While paused, nothing more is read: the socket's bounded buffer fills and TCP holds
    // the sender back. Applies to the current connection and the next ones.
    void setReadingPaused(bool paused);
    bool readingPaused() const { return m_paused; }

    bool isOpen() const { return m_socket != nullptr; }
    // Bytes sent and not yet written to the network (also those waiting for the handshake):
    // a sender of much keeps this bounded.
    qint64 unsentBytes() const;
    Generation::Ticket ticket() const { return m_generation.current(); }
    bool isCurrent(Generation::Ticket ticket) const { return m_generation.isCurrent(ticket); }

Q_SIGNALS:
    // A whole text message, UTF-8 (checked).
    void received(Generation::Ticket ticket, const QByteArray& text);
    // `code` as the peer sent it (0 when its close frame had none; kAbnormal when there was
    // no close frame), or the code this side closed with when the peer sent something wrong.
    void closed(Generation::Ticket ticket, int code, const std::optional<QString>& reason);
    // Something about the connection changed (opened, gone).
    void changed();

private:
    void drop(AttachWebSocket* ws);
    void letGo(AttachWebSocket* ws);
    static QCoro::Task<> runAttachTimeout(QPointer<AttachSocket> self, Generation::Ticket ticket);

    Clock& m_clock;
    AttachWebSocket* m_socket = nullptr;
    bool m_upgraded = false;
    Generation m_generation;
    std::vector<QByteArray> m_outbox;
    qint64 m_maxMessage = kMaxMessage;
    bool m_paused = false;
};

}  // namespace varnu
