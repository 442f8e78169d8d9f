#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>

#include "attach/WebSocketFrameReader.h"

class QTcpSocket;

namespace varnu {

// One client WebSocket connection (RFC 6455) over TCP, or TLS with the system's default
// verification for wss: the upgrade with a bearer token, masked frames out, text messages in
// (fragments joined, UTF-8 checked over the whole message), pings answered, the close
// handshake. Reading can be paused: the socket's own buffer is bounded, so a paused reader
// leaves the rest in the kernel and TCP holds the sender back. Main thread only.
class AttachWebSocket final : public QObject {
    Q_OBJECT
public:
    // What the socket holds read from the network and not yet taken.
    static constexpr qint64 kReadBuffer = 128 * 1024;
    static constexpr int kGoingAway = 1001;
    // Reported when the connection ended without a close frame.
    static constexpr int kAbnormal = 1006;
    // How long a close waits for the peer's answer. A wall-clock bound of the socket itself:
    // a closing connection outlives its owner, and with it the owner's clock.
    static constexpr std::chrono::milliseconds kCloseWait{2000};

    AttachWebSocket(qint64 maxMessage, QObject* parent = nullptr);
    ~AttachWebSocket() override;

    void open(const QUrl& url, const QByteArray& bearer);
    bool isOpen() const { return m_stage == Stage::open; }
    // A text message; dropped unless the connection is open.
    void sendText(QByteArrayView utf8);
    // Starts the close handshake and waits for the peer's answer, at most kCloseWait, before
    // the connection ends; nothing more is reported. The object deletes itself once the
    // connection is down, so it may outlive the one that closed it.
    void close(int code);
    // Ends the connection at once; nothing more is reported.
    void abort();
    // Connections closing now: their close frame sent, the peer's answer not yet in.
    static int closingCount();
    // Runs the event loop until every connection closing now has ended, at most `bound`. At
    // quit the process would otherwise end with close frames still in its own buffers, and
    // each agent would see its connection dropped instead of "going away".
    static void finishClosing(std::chrono::milliseconds bound);
    void setReadingPaused(bool paused);
    bool readingPaused() const { return m_paused; }
    // Bytes handed to the connection and not yet written to the network.
    qint64 bytesToWrite() const;

    // A client frame (always masked).
    static QByteArray encodeFrame(int opcode, QByteArrayView payload, quint32 mask);

Q_SIGNALS:
    void opened();
    void textReceived(const QByteArray& message);
    // Once, when the connection is over: the peer's close code (1005 when it gave none),
    // ours when we refused what it sent, 1006 when the connection just ended.
    void closed(int code, const QString& reason);

private:
    enum class Stage { idle, connecting, upgrading, open, closing, done };

    void onConnected();
    void readInput();
    bool readAnswer();
    void handle(const WebSocketFrameReader::Event& event);
    void sendFrame(int opcode, QByteArrayView payload);
    void finish(int code, const QString& reason);
    void scheduleRead();

    qint64 m_maxMessage;
    WebSocketFrameReader m_reader;
    QPointer<QTcpSocket> m_socket;
    Stage m_stage = Stage::idle;
    QByteArray m_key;
    QByteArray m_bearer;
    QUrl m_url;
    QByteArray m_chunk;
    bool m_paused = false;
    bool m_readScheduled = false;
    bool m_peerGone = false;  // the connection is down; what is buffered is still read
    bool m_countedClosing = false;
};

}  // namespace varnu
