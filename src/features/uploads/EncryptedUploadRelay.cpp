/*
 * Turns the encrypted channel's state into a sentence that blocks uploads, and passes files to the
 * session behind that channel. The deferred relay stands in front: attach builds an inner relay
 * for a session, state changes are remembered and forwarded, and sends go through whichever inner
 * relay is current. The inner relay hands the bytes to the session and rewraps what it throws as
 * UploadFailure. The blocker is only advice to the caller: sending does not consult it.
 */
#include "features/uploads/EncryptedUploadRelay.h"

#include "e2e/E2ESession.h"
#include "e2e/E2EUploadError.h"
#include "features/uploads/UploadFailure.h"

namespace varnu {

void E2ESessionUploadRelay::channelStateChanged(const E2EChannelState& state) {
    // States other than the three tested here clear the blocker, so uploads are then let through.
    if (std::holds_alternative<E2EChannelState::Handshaking>(state.value))
        m_blocker = QStringLiteral(
            "Still setting up the encrypted channel. Try the attachment again in a moment.");
    else if (std::holds_alternative<E2EChannelState::HoldingInput>(state.value))
        m_blocker = QStringLiteral(
            "The encrypted channel is still opening — anything you send "
            "is being held. Try again in a moment.");
    else if (const auto* failed = std::get_if<E2EChannelState::Failed>(&state.value))
        m_blocker = failed->block.detail();
    else
        m_blocker.reset();
}

std::optional<QString> E2ESessionUploadRelay::encryptedUploadBlocker() const {
    return m_blocker;
}

QCoro::Task<> E2ESessionUploadRelay::sendEncryptedUpload(QString filename, QByteArray bytes,
                                                         QString uploadId) {
    QPointer<E2ESession> session = m_session;
    // The guarded pointer turns null once the session is destroyed, so a relay that outlives its
    // session refuses instead of calling into it.
    if (!session)
        throw UploadFailure::sealingUnavailable();
    try {
        QCoro::Task<QString> sending =
            session->upload(std::move(filename), std::move(bytes), std::move(uploadId), m_unsent);
        co_await std::move(sending);
    } catch (const E2EUploadError& refused) {
        throw UploadFailure::channelNotReady(refused.message());
    } catch (...) {
        // A sealing failure, a cancellation, anything else: nothing of it is shown.
        throw UploadFailure::sealingFailed();
    }
}

void DeferredEncryptedUploadRelay::attach(E2ESession* session) {
    // The guarded m_attached turns null with its session, so a new session that reuses the old
    // address is not mistaken for the same one.
    if (!session || (m_inner && m_attached == session))
        return;
    m_attached = session;
    m_inner = std::make_shared<E2ESessionUploadRelay>(session, m_unsent);
    // The channel may have reported its state before the session was attached; without this replay
    // the new relay would start with no blocker.
    if (m_pending)
        m_inner->channelStateChanged(*m_pending);
}

void DeferredEncryptedUploadRelay::channelStateChanged(const E2EChannelState& state) {
    m_closed.reset();
    m_pending = state;
    if (m_inner)
        m_inner->channelStateChanged(state);
}

void DeferredEncryptedUploadRelay::channelClosed(std::optional<QString> reason) {
    // The last state said nothing of the session that is gone: a ready channel that closed
    // must not let the next file through on its word.
    reset();
    // Set after reset(), which clears m_closed too.
    m_closed = reason ? std::move(*reason) : UploadFailure::sealingUnavailable().message();
}

void DeferredEncryptedUploadRelay::reset() {
    m_closed.reset();
    m_pending.reset();
    m_inner.reset();
    m_attached = nullptr;
}

std::optional<QString> DeferredEncryptedUploadRelay::encryptedUploadBlocker() const {
    // The close reason is tested first because reset() has also dropped the inner relay, and the
    // general sentence below would hide it.
    if (m_closed)
        return m_closed;
    if (!m_inner)
        return QStringLiteral(
            "The encrypted channel isn't up yet. Try the attachment again in a moment.");
    return m_inner->encryptedUploadBlocker();
}

QCoro::Task<> DeferredEncryptedUploadRelay::sendEncryptedUpload(QString filename, QByteArray bytes,
                                                                QString uploadId) {
    if (!m_inner)
        throw UploadFailure::sealingUnavailable();
    // The inner relay stays alive while it sends, even if a new session replaces it.
    std::shared_ptr<E2ESessionUploadRelay> inner = m_inner;
    QCoro::Task<> sending =
        inner->sendEncryptedUpload(std::move(filename), std::move(bytes), std::move(uploadId));
    co_await std::move(sending);
}

}  // namespace varnu
