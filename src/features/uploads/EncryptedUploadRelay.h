#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "e2e/E2EChannelState.h"
#include "e2e/E2ESession.h"

namespace varnu {

class E2ESession;

// How the queue of an encrypted workspace reaches its encrypted channel. Failures of the
// send are UploadFailure values.
class EncryptedUploadRelay {
public:
    virtual ~EncryptedUploadRelay() = default;
    // Seals and sends one whole file; returns once every frame is handed over, without
    // waiting for the agent's receipt.
    virtual QCoro::Task<> sendEncryptedUpload(QString filename, QByteArray bytes,
                                              QString uploadId) = 0;
    // Why a sealed upload cannot start now, as a sentence; none when it can.
    virtual std::optional<QString> encryptedUploadBlocker() const = 0;
};

// The relay bound to one encrypted session: it turns the channel's states into the blocker
// sentence and the session's refusals into UploadFailure values. Main thread only.
class E2ESessionUploadRelay final : public EncryptedUploadRelay {
public:
    // `unsent` says what the session's socket holds not yet written (see E2ESession::upload).
    explicit E2ESessionUploadRelay(E2ESession* session, std::function<qint64()> unsent = {})
        : m_session(session), m_unsent(std::move(unsent)) {}

    void channelStateChanged(const E2EChannelState& state);
    QCoro::Task<> sendEncryptedUpload(QString filename, QByteArray bytes,
                                      QString uploadId) override;
    std::optional<QString> encryptedUploadBlocker() const override;

private:
    QPointer<E2ESession> m_session;
    std::function<qint64()> m_unsent;
    std::optional<QString> m_blocker;
};

// The relay a workspace's queue holds from the start, before any encrypted session exists:
// the workspace's page attaches the session of its driver and feeds it the channel's states.
// Until a session is attached it refuses sealed uploads. Main thread only.
class DeferredEncryptedUploadRelay final : public EncryptedUploadRelay {
public:
    // `unsent` goes to every session's relay: what the workspace's socket holds unwritten.
    explicit DeferredEncryptedUploadRelay(std::function<qint64()> unsent = {})
        : m_unsent(std::move(unsent)) {}
    // None leaves the current session in place; the same session changes nothing.
    void attach(E2ESession* session);
    void channelStateChanged(const E2EChannelState& state);
    // The channel went away: its session is let go, and until the next state every sealed
    // upload is refused with `reason` (none: the channel simply isn't open).
    void channelClosed(std::optional<QString> reason);
    // Back to empty, for the channel of another session.
    void reset();
    QCoro::Task<> sendEncryptedUpload(QString filename, QByteArray bytes,
                                      QString uploadId) override;
    std::optional<QString> encryptedUploadBlocker() const override;

    bool hasSession() const { return m_inner != nullptr; }

private:
    std::function<qint64()> m_unsent;
    std::optional<QString> m_closed;
    std::shared_ptr<E2ESessionUploadRelay> m_inner;
    std::optional<E2EChannelState> m_pending;
    QPointer<E2ESession> m_attached;
};

}  // namespace varnu
