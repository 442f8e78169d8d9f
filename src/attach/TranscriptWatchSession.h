#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "attach/LiveChannel.h"
#include "attach/ReconnectPolicy.h"
#include "attach/ViewerFrames.h"
#include "platform/Cancellation.h"
#include "wire/WireTranscriptShares.h"

namespace varnu {

class AttachAuth;
class Clock;
class ConversationLink;
class E2ESession;
class SealedMemory;

// Reads, live and read-only, the conversation of a workspace that another user shared: its
// own socket to the transcript-watch endpoint, an encrypted channel to the host's agent when
// the host's key is the one the share vouches for, and only the frames a reader may send.
// The transcript frames go to the conversation it feeds; closes are judged by the watch's
// policy: a blocked or revoked share, one re-authentication, reconnects after 0.5, 1, 2, 4,
// 8 and 10 s, then giving up. Main thread only.
class TranscriptWatchSession final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHeartbeat = AttachHeartbeat::kPeriod;
    static constexpr int kMaxAttempts = ReconnectPolicy::kMaxTries;

    struct State {
        enum class Kind { reconnecting, closed, idle, connecting, watching };
        Kind kind = Kind::idle;
        int attempt = 0;  // reconnecting
        QString label;    // closed: what the reader is told
        bool operator==(const State&) const = default;
    };
    // The encrypted channel prepared for one connection: none when the host's key could not
    // be checked (the socket then opens in the clear), `mismatch` when it contradicts the share.
    struct Channel {
        std::shared_ptr<E2ESession> session;
        bool mismatch = false;
    };
    using PrepareChannel = std::function<QCoro::Task<Channel>(
        QString workspaceId, QString agentHostId, std::optional<QString> promisedFingerprint)>;

    // `conversation` is fed for the session's whole life; `sealed` remembers the workspaces
    // seen encrypted, so the agent cannot talk a sealed conversation into the clear.
    TranscriptWatchSession(AttachAuth& auth, Clock& clock, ConversationLink& conversation,
                           PrepareChannel prepare = {}, SealedMemory* sealed = nullptr,
                           QObject* parent = nullptr);
    ~TranscriptWatchSession() override;

    void open(const TranscriptShare& share);
    void close();

    const State& state() const { return m_state; }
    const std::optional<QString>& block() const { return m_block; }
    std::optional<QString> reconnectLine() const;
    int attempt() const { return m_channel.attempt(); }
    bool encrypted() const { return m_e2e != nullptr; }
    const std::optional<QString>& handshakeNote() const { return m_handshakeNote; }

    // Where the watch socket of a workspace lives (tests point it at their server).
    void setSocketUrl(std::function<QUrl(const QString&)> url) { m_url = std::move(url); }
    // Sends a frame a reader may send; anything else is refused and logged.
    void send(const QString& text);

Q_SIGNALS:
    void changed();

private:
    void connectSocket();
    static QCoro::Task<> runConnect(QPointer<TranscriptWatchSession> self,
                                    Generation::Ticket ticket);
    static QCoro::Task<> runReauthenticate(QPointer<TranscriptWatchSession> self,
                                           Generation::Ticket ticket);
    void opened();
    void teardownSocket();
    void stopPumps();
    void ingest(const QByteArray& utf8);
    void dispatch(const QByteArray& utf8, const ViewerFrames::Head& head);
    void handleClose(int code, const std::optional<QString>& reason);
    void scheduleReconnect();
    void setState(State state);
    void setBlock(std::optional<QString> block);
    void closeWith(const QString& label);

    AttachAuth& m_auth;
    ConversationLink& m_conversation;
    PrepareChannel m_prepare;
    SealedMemory* m_sealed;
    std::function<QUrl(const QString&)> m_url;
    LiveChannel m_channel;

    State m_state;
    std::optional<QString> m_block;
    std::optional<QString> m_workspaceId;
    QString m_agentHostId;
    std::optional<QString> m_promised;
    std::optional<QString> m_sharedBy;
    std::shared_ptr<E2ESession> m_e2e;
    QMetaObject::Connection m_pump;
    std::optional<QString> m_handshakeNote;
    std::optional<QString> m_lastErrorCode;
    bool m_reauthConsumed = false;
    bool m_sealedSeen = false;
    Generation m_connect;  // the channel's preparation (and re-authentication) in flight
};

}  // namespace varnu
