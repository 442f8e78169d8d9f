#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "e2e/DeviceIdentity.h"
#include "e2e/E2EChannelState.h"
#include "e2e/EncBlock.h"
#include "e2e/HostKeyIdentity.h"
#include "platform/Cancellation.h"

namespace varnu {

class Clock;
class GcmKey;

// The encrypted channel of one workspace over one attach socket at a time: the signed key
// exchange with the agent, the session key, sealing what this computer sends, opening what
// the agent sends, holding typed input while no key is installed, and sealed uploads.
//
// The session never touches a socket. It queues outbound JSON text frames and channel
// states; its owner drains them (`takeOutbound`, `takeStates`) whenever
// `outboundAvailable` / `stateAvailable` fire, and sends the frames in order. Lives on the
// main thread; only `upload` suspends.
class E2ESession : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHelloInterval{7000};
    static constexpr int kMaxHelloAttempts = 4;
    static constexpr std::chrono::milliseconds kRenegotiationWindow{15000};
    static constexpr int kMaxRenegotiations = 5;
    static constexpr std::chrono::milliseconds kOpenFailureWindow{10000};
    static constexpr int kMaxOpenFailures = 5;
    static constexpr qint64 kHeldInputNoticeBytes = 2048;
    static constexpr qint64 kUploadChunkSize = 16'384;
    static constexpr qint64 kUploadPaceFromChunk = 40;
    static constexpr std::chrono::milliseconds kUploadPause{45};
    static constexpr int kMaxFilenameLength = 255;

    // `pinnedFingerprint`: the pinned lowercase hex fingerprint of the host's X25519 key;
    // of `hostKey` only the Ed25519 key is kept (it verifies the agent's signature).
    E2ESession(QString workspaceId, DeviceIdentity identity, QString pinnedFingerprint,
               const HostKeyIdentity& hostKey, Clock& clock, QObject* parent = nullptr);
    ~E2ESession() override;

    const QString& workspaceId() const { return m_workspaceId; }
    const DeviceIdentity& identity() const { return m_identity; }
    bool isReady() const { return m_sessionKey.has_value(); }
    bool isFinished() const { return m_finished; }
    E2EChannelState currentState() const { return m_currentState; }
    qint64 queuedBytes() const { return m_queuedBytes; }

    // The socket is open: drop the key, reset the counters, say hello. Held input stays.
    void socketOpened();
    // The socket is gone: stop the hello timer, drop the key. Held input and state stay.
    void socketClosed();
    // Done for good: drop key and held input, end both streams.
    void shutdown();

    // One inbound text frame exactly as received, as its UTF-8 bytes or as text; what
    // became of it. Never throws.
    E2EInbound receive(QByteArrayView utf8);
    E2EInbound receive(const QString& text);
    // Sends typed input sealed, or holds it until a key is installed.
    void sendInput(const QString& text);

    // Opens an envelope from the agent under the agent-to-client data of `type` and `seq`.
    // Throws E2ECryptoError or CryptoError; counts nothing, changes nothing.
    QByteArray open(const EncBlock& enc, const QString& type, qint64 seq) const;
    // Seals under the client-to-agent data; throws E2ECryptoError(notReady) without a key.
    EncBlock seal(const QByteArray& plaintext, const QString& type, qint64 seq) const;
    // The whole "input" frame for `plaintext` under `seq`, the same text as
    // E2ESealedInputFrame, with the Base64 written straight into it. Throws as `seal`.
    // UTF-8, as it goes on the socket.
    QByteArray sealedInputFrame(const QByteArray& plaintext, qint64 seq) const;

    // Sends one file as a sealed begin frame, sealed chunks and a plain end frame; answers
    // `uploadId` once the last frame is queued (delivery is confirmed by "upload_ack").
    // Throws E2EUploadError when refused before sending, or the sealing error midway.
    // `unsent`, when given, says what the socket holds not yet written: a chunk is sealed
    // only once that is small (kMaxUnsentUploadBytes).
    QCoro::Task<QString> upload(QString filename, QByteArray bytes, QString uploadId,
                                std::function<qint64()> unsent = {});

    // The two streams: everything queued since the last take, in order. Frames are kept as
    // the UTF-8 that goes on the socket; `takeOutbound` answers them as text.
    QList<QByteArray> takeOutboundUtf8();
    QStringList takeOutbound();
    QList<E2EChannelState> takeStates();
    bool streamsEnded() const { return m_streamsEnded; }

Q_SIGNALS:
    void outboundAvailable();
    void stateAvailable();
    void streamsFinished();

protected:
    // AES-256-GCM sealing; a seam so tests can make sealing fail. `aad` may wrap the caller's
    // buffer: it is valid for the call only.
    virtual QByteArray sealPayload(const QByteArray& key, const QByteArray& nonce,
                                   const QByteArray& plaintext, const QByteArray& aad) const;

private:
    void sendHello();
    void armHandshakeTimeout();
    void cancelHandshakeTimeout();
    void handshakeTimedOut();
    E2EInbound handleSessionKey(const E2EInboundFrame& frame);
    E2EInbound handleInvalidated(const E2EInboundFrame& frame);
    // The same for an envelope whose "ct" the frame reader may have decoded already: then
    // (`ctDecoded`) the scratch buffer holds its bytes.
    QByteArray open(const EncBlock& enc, const QString& type, qint64 seq, bool ctDecoded) const;
    E2EInbound dispatch(const E2EInboundFrame& frame, bool ctDecoded);
    E2EInbound handleOutput(const E2EInboundFrame& frame, bool ctDecoded);
    E2EInbound handleUploadAck(const E2EInboundFrame& frame, bool ctDecoded);
    void sealAndSendInput(const QByteArray& bytes);
    void flushQueue();
    QString noteOpenFailure(const QString& what);
    void fail(const E2EBlock& block);
    void publish(const E2EChannelState& state);
    void emitFrame(QByteArray utf8);
    void emitFrame(const QString& frame);
    void installKey(const QByteArray& key);
    void dropKey();
    QByteArray sealed(const QByteArray& plaintext, const QString& type, qint64 seq,
                      QByteArray& nonce) const;
    QByteArray freshNonce() const;
    // The additional data of one payload: a fixed head, the type and the sequence number,
    // written into `buffer` (on the stack: no allocation per message).
    using AadBuffer = QVarLengthArray<char, 192>;
    static QByteArrayView aad(const QByteArray& head, QStringView type, qint64 seq,
                              AadBuffer& buffer);
    qint64 nowMs() const;

    static QCoro::Task<> handshakeTimer(QPointer<E2ESession> self, Generation::Ticket ticket,
                                        Clock* clock);
    static QCoro::Task<QString> runUpload(QPointer<E2ESession> self, QString filename,
                                          QByteArray bytes, QString uploadId,
                                          std::function<qint64()> unsent);

    QString m_workspaceId;
    QString m_pinnedFingerprint;
    DeviceIdentity m_identity;
    QByteArray m_hostEd25519;
    Clock& m_clock;

    QList<QByteArray> m_outbound;
    QList<E2EChannelState> m_states;
    bool m_streamsEnded = false;

    std::optional<QByteArray> m_sessionKey;
    // The session key set up once for every message of this key (see GcmKey).
    std::unique_ptr<GcmKey> m_cipher;
    // The ciphertext of the last opened frame: its storage is reused frame after frame.
    mutable QByteArray m_openScratch;
    // The nonce of the last opened frame, reused the same way.
    mutable QByteArray m_nonceScratch;
    // The sealed bytes of the last input: their storage is reused too.
    mutable QByteArray m_sealScratch;
    QByteArray m_aadToAgent;
    QByteArray m_aadFromAgent;
    // Random bytes drawn ahead for nonces, and how many of them are used.
    mutable QByteArray m_nonces;
    mutable qsizetype m_nonceAt = 0;
    qint64 m_txSeq = 0;
    QList<QByteArray> m_queued;
    qint64 m_queuedBytes = 0;
    int m_helloAttempts = 0;
    Generation m_handshakeTimer;
    bool m_rehandshakeInFlight = false;
    QList<qint64> m_renegotiations;
    QList<qint64> m_openFailures;
    int m_consecutiveSealFailures = 0;
    E2EChannelState m_currentState = E2EChannelState::handshaking(0);
    bool m_finished = false;
};

}  // namespace varnu
