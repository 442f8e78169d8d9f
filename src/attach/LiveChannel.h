#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "attach/AttachHeartbeat.h"
#include "attach/AttachSocket.h"
#include "attach/ClientFrame.h"
#include "attach/ServerFrame.h"
#include "platform/Cancellation.h"

namespace varnu {

class AttachAuth;
class Clock;
class EncryptionDriver;

// The life of one live socket, whatever it carries: connecting with a fresh token, the
// messages read in order through one pump that holds the sender back while too much waits,
// the close handed to the owner once, reconnects with backoff, the heartbeat and its health,
// the visibility rule that pauses it, and the size of the terminal behind it with the jiggle
// after the first attach. The sessions compose it and add their own frames and phases; it
// decides nothing about what a close means. Main thread only.
class LiveChannel final : public QObject {
    Q_OBJECT
public:
    enum class Health { unknown, healthy, paused };

    static constexpr qint64 kReadBacklog = 256 * 1024;
    static constexpr std::chrono::milliseconds kOffScreenDebounce{250};
    static constexpr std::chrono::milliseconds kJiggleDelay{120};
    static constexpr std::chrono::milliseconds kJiggleRestore{80};

    // One received message. What is handled at once answers nothing; a message whose handling
    // waits (an encryption driver) answers the task, and the pump takes the next message only
    // once it finished. The waiting is not counted against the turn's budget.
    using Receive = std::function<std::optional<QCoro::Task<>>(QByteArray& text)>;
    // The text of ping number `seq`; none: the channel has no heartbeat.
    using Ping = std::function<QByteArray(int seq)>;

    struct Handlers {
        Receive received;
        // The socket ended by itself (not by closeSocket()): once per connection, after every
        // message it sent before. The socket is already let go and the heartbeat stopped.
        std::function<void(int code, const std::optional<QString>& reason)> closed;
        // A connection just started (its handshake may still run; what is sent waits for it).
        std::function<void()> opened;
        // A connect found no token to open with.
        std::function<void()> signedOut;
        // The wait of scheduleReconnect() is over.
        std::function<void()> reconnectDue;
        // Whether the owner counts as attached and ready: a resumed heartbeat needs it.
        std::function<bool()> ready;
        // What else waits to be shown (a terminal's unparsed output), counted into the backlog.
        std::function<qint64()> waitingElsewhere;
    };

    LiveChannel(AttachAuth& auth, Clock& clock, Ping ping, QObject* parent = nullptr);
    ~LiveChannel() override;

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

    // Connecting: the token is refreshed (forced after a refusal), then the socket opens to
    // `url` with it. A later connect, closeSocket() or the channel's end cancels it.
    void connectTo(const QUrl& url, bool forceRefresh);
    // Ends the current connection with the closing handshake; pending connects, reconnect
    // waits, the heartbeat and every message not yet handled are dropped.
    void closeSocket();
    bool hasSocket() const { return m_socket.isOpen(); }
    // The current connection's ticket: a task that waited checks it is still current.
    Generation::Ticket ticket() const { return m_socket.ticket(); }
    bool isCurrent(Generation::Ticket ticket) const { return m_socket.isCurrent(ticket); }
    void send(const QByteArray& utf8) { m_socket.send(utf8); }
    void send(const ClientFrame& frame) { m_socket.send(frame.encode()); }
    // Bytes sent and not yet written to the network (see AttachSocket::unsentBytes).
    qint64 unsentBytes() const { return m_socket.unsentBytes(); }
    // Offers a received message to an encryption driver, which may take its time; answers the
    // frame it passed on, when it did and the connection it came on is still current.
    static QCoro::Task<std::optional<ServerFrame>> throughDriver(QPointer<LiveChannel> self,
                                                                 EncryptionDriver* driver,
                                                                 QByteArray bytes);
    // Reading pauses while this much and more waits; call when what waits elsewhere shrank.
    void updateReading();
    qint64 backlog() const;
    void setMaxMessage(qint64 bytes) { m_socket.setMaxMessage(bytes); }

    // Reconnecting: the tries since the last attach and the wait before the next one.
    int attempt() const { return m_attempt; }
    void setAttempt(int attempt);
    int reconnectDelayMs() const { return m_reconnectDelayMs; }
    void setReconnectDelay(int ms);
    // Waits `delayMs`, then calls reconnectDue (a later schedule or closeSocket() cancels it).
    void scheduleReconnect(int delayMs);
    // The next try with ReconnectPolicy's backoff (0.5, 1, 2, 4, 8, 10 s, never less than
    // `minimumDelayMs`): counts it, schedules it and answers its wait; nothing once all tries
    // are spent. Every session reconnects through it.
    std::optional<int> backoff(int minimumDelayMs = 0);

    // The heartbeat: a ping at once, then every period while it runs.
    void startHeartbeat();
    void stopHeartbeat() { m_heartbeat.stop(); }
    bool heartbeatRunning() const { return m_heartbeat.running(); }
    Health health() const { return m_health; }
    void setHealth(Health health);
    // With a socket and the owner ready: restarts a stopped heartbeat (health unknown until the
    // next pong), else pings at once when `pingWhenRunning`.
    void resumeHeartbeat(bool pingWhenRunning = true);
    // Stops the heartbeat; the health turns paused while the owner is ready.
    void pauseHeartbeat();

    // Visibility: the heartbeat runs while the application is visible and the pane on
    // screen; a pane gone for less than the debounce changes nothing.
    bool appVisible() const { return m_appVisible; }
    // Stores the application's visibility; answers whether it changed.
    bool setAppVisible(bool visible);
    void appVisibilityChanged(bool visible);
    void paneCameOnScreen();
    void paneWentOffScreen();
    bool paneOnScreen() const { return m_paneOnScreen; }
    // Forgets a pending off-screen check and counts the pane on screen again.
    void resetPane();

    // The terminal's size: sent on every change and with every new connection.
    void viewportChanged(int cols, int rows);
    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    void forgetSize();
    // One column less, then the size again a moment later: the program redraws its screen.
    // Needs at least two columns and `minRows` rows.
    void jiggle(int minRows = 1);
    // The jiggle after the first attach since resetJiggle(): kJiggleDelay after now.
    void jiggleOnce(int minRows = 1);
    void resetJiggle() { m_didJiggle = false; }

Q_SIGNALS:
    // Something observed changed: the socket, the health, the attempt or the delay.
    void changed();

private:
    struct Inbound {
        Generation::Ticket ticket = 0;
        bool isClose = false;
        QByteArray text;
        int closeCode = 0;
        std::optional<QString> closeReason;
    };

    void receive(Inbound item);
    void applyVisibilityRule();
    static QCoro::Task<> runPump(QPointer<LiveChannel> self);
    static QCoro::Task<> runConnect(QPointer<LiveChannel> self, Generation::Ticket ticket, QUrl url,
                                    bool forceRefresh);
    static QCoro::Task<> runReconnect(QPointer<LiveChannel> self, Generation::Ticket ticket,
                                      int delayMs);
    static QCoro::Task<> runOffScreenCheck(QPointer<LiveChannel> self, Generation::Ticket ticket);
    static QCoro::Task<> runJiggle(QPointer<LiveChannel> self, std::chrono::milliseconds delay,
                                   bool restore, int minRows);

    AttachAuth& m_auth;
    Clock& m_clock;
    Ping m_ping;
    Handlers m_handlers;
    AttachSocket m_socket;
    AttachHeartbeat m_heartbeat;
    Health m_health = Health::unknown;
    std::deque<Inbound> m_inbox;
    qint64 m_inboxBytes = 0;
    bool m_pumping = false;
    QTimer m_pumpTimer;  // the pump's next turn
    int m_attempt = 0;
    int m_reconnectDelayMs = 0;
    bool m_appVisible = true;
    bool m_paneOnScreen = true;
    int m_cols = 0;
    int m_rows = 0;
    bool m_didJiggle = false;
    Generation m_connect;
    Generation m_reconnect;
    Generation m_offScreen;
};

}  // namespace varnu
