/*
 * Runs the key exchange and lifecycle of one encrypted channel. An opened socket queues a hello
 * under a timer that repeats it; the agent's signed answer is checked against the pinned
 * fingerprint and the host's Ed25519 key, then the derived key is installed, held input is flushed
 * and the ready state published. Frames and states leave through two queues, each with its own
 * signal, which the owner drains. Failures of the exchange meet in `fail`, which drops key and
 * held input, while a newly opened socket starts the exchange again unless `shutdown` has run.
 */
#include "e2e/E2ESession.h"

#include "e2e/E2EAAD.h"
#include "e2e/E2ECrypto.h"
#include "e2e/E2EEncoding.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/GcmKey.h"

namespace varnu {
namespace {

const QString kUntrustedMissing =
    QStringLiteral("The session key arrived without the fields we have to check.");
const QString kUntrustedSizes =
    QStringLiteral("The session key didn't decode to the sizes it has to be.");
const QString kUntrustedIdentityKey = QStringLiteral("This host's identity key isn't usable.");
const QString kUntrustedSignature =
    QStringLiteral("The signature on the session key didn't check out.");
const QString kUntrustedAgreement =
    QStringLiteral("This host's key can't be used for key agreement.");

}  // namespace

// The additional data is built from the members because the parameters have been moved from, so
// those members must stay declared ahead of the two heads. An empty type and sequence 0 leave "|0"
// at the end; chopping these 2 bytes leaves the head to which `aad` adds type, bar and number.
E2ESession::E2ESession(QString workspaceId, DeviceIdentity identity, QString pinnedFingerprint,
                       const HostKeyIdentity& hostKey, Clock& clock, QObject* parent)
    : QObject(parent),
      m_workspaceId(std::move(workspaceId)),
      m_pinnedFingerprint(std::move(pinnedFingerprint)),
      m_identity(std::move(identity)),
      m_hostEd25519(hostKey.ed25519Raw),
      m_clock(clock),
      // The fixed heads of the two directions' additional data (see E2EAAD).
      m_aadToAgent(
          E2EAAD::bytes(E2EAAD::clientToAgent(m_identity.kidHex, m_workspaceId, {}, 0)).chopped(2)),
      m_aadFromAgent(E2EAAD::bytes(E2EAAD::agentToClient(m_workspaceId, m_identity.kidHex, {}, 0))
                         .chopped(2)) {}

// Defined here because the header only forward-declares GcmKey, and destroying the unique_ptr
// needs the full type.
E2ESession::~E2ESession() = default;

qint64 E2ESession::nowMs() const {
    return m_clock.monotonic().count();
}

// ---- streams ----------------------------------------------------------------------------

QList<QByteArray> E2ESession::takeOutboundUtf8() {
    return std::exchange(m_outbound, {});
}

QStringList E2ESession::takeOutbound() {
    QStringList frames;
    for (const QByteArray& frame : std::exchange(m_outbound, {}))
        frames.append(QString::fromUtf8(frame));
    return frames;
}

QList<E2EChannelState> E2ESession::takeStates() {
    return std::exchange(m_states, {});
}

void E2ESession::emitFrame(const QString& frame) {
    emitFrame(frame.toUtf8());
}

void E2ESession::emitFrame(QByteArray utf8) {
    if (m_streamsEnded)
        return;
    // Queued before the signal, so a directly connected slot already finds the frame.
    m_outbound.append(std::move(utf8));
    Q_EMIT outboundAvailable();
}

// The cipher is built first: if that throws, `m_sessionKey` hasn't changed, and key and cipher
// never belong to different keys.
void E2ESession::installKey(const QByteArray& key) {
    // Throws when the library refuses the key: the caller treats it like a failed agreement.
    m_cipher = std::make_unique<GcmKey>(key);
    m_sessionKey = key;
}

void E2ESession::dropKey() {
    m_sessionKey.reset();
    m_cipher.reset();
}

void E2ESession::publish(const E2EChannelState& state) {
    // Recorded even after the streams end, so `currentState` stays right without a queued entry.
    m_currentState = state;
    if (m_streamsEnded)
        return;
    m_states.append(state);
    Q_EMIT stateAvailable();
}

// ---- lifecycle ---------------------------------------------------------------------------

void E2ESession::socketOpened() {
    if (m_finished)
        return;
    dropKey();
    m_helloAttempts = 0;
    m_rehandshakeInFlight = false;
    m_renegotiations.clear();
    m_openFailures.clear();
    m_consecutiveSealFailures = 0;
    sendHello();
}

void E2ESession::socketClosed() {
    // A timer left running would find no key and queue a hello for a socket that is gone.
    cancelHandshakeTimeout();
    dropKey();
    m_rehandshakeInFlight = false;
}

void E2ESession::shutdown() {
    m_finished = true;
    cancelHandshakeTimeout();
    dropKey();
    m_queued.clear();
    m_queuedBytes = 0;
    // Frames and states already queued can still be taken; a second call emits nothing.
    if (!m_streamsEnded) {
        m_streamsEnded = true;
        Q_EMIT streamsFinished();
    }
}

// ---- key exchange ------------------------------------------------------------------------

void E2ESession::sendHello() {
    if (m_finished)
        return;
    ++m_helloAttempts;
    // Callers get here without a key, so numbering restarts with the key to come: the first sealed
    // frame carries 1.
    m_txSeq = 0;
    emitFrame(E2EHelloFrame{m_identity.kidB64, m_identity.devicePubB64}.toJsonText());
    const E2EChannelState attempt = E2EChannelState::handshaking(m_helloAttempts);
    if (!(m_currentState == attempt))
        publish(attempt);
    armHandshakeTimeout();
}

void E2ESession::armHandshakeTimeout() {
    const Generation::Ticket ticket = m_handshakeTimer.begin();
    detach(handshakeTimer(QPointer<E2ESession>(this), ticket, &m_clock), "e2e handshake timer");
}

void E2ESession::cancelHandshakeTimeout() {
    m_handshakeTimer.cancel();
}

QCoro::Task<> E2ESession::handshakeTimer(QPointer<E2ESession> self, Generation::Ticket ticket,
                                         Clock* clock) {
    co_await clock->sleep(kHelloInterval);
    // The session may have been destroyed during the sleep, and a cancelled timer wakes with a
    // stale ticket; hence the static coroutine and the weak pointer.
    if (!self || !self->m_handshakeTimer.isCurrent(ticket))
        co_return;
    self->handshakeTimedOut();
}

// With 4 attempts 7 s apart, unanswered hellos go out at 0, 7, 14 and 21 s, and the channel fails
// at 28 s.
void E2ESession::handshakeTimedOut() {
    if (m_finished || m_sessionKey)
        return;
    if (m_helloAttempts < kMaxHelloAttempts)
        sendHello();
    else
        fail(E2EBlock::of(E2EBlock::Kind::handshakeStalled));
}

E2EInbound E2ESession::handleSessionKey(const E2EInboundFrame& frame) {
    // Done for good: an answer still on its way when the session ended installs no key.
    if (m_finished)
        return E2EInbound::handled();
    cancelHandshakeTimeout();
    if (!frame.salt || !frame.agentX25519Pub || !frame.sig || !frame.ts) {
        fail(E2EBlock::sessionKeyUntrusted(kUntrustedMissing));
        return E2EInbound::handled();
    }
    const std::optional<QByteArray> salt = e2eBase64Decode(*frame.salt);
    const std::optional<QByteArray> agentPub =
        salt ? e2eBase64Decode(*frame.agentX25519Pub) : std::nullopt;
    const std::optional<QByteArray> sig = agentPub ? e2eBase64Decode(*frame.sig) : std::nullopt;
    // Each text is decoded only if the one before it succeeded, so a present `sig` proves the
    // other two present and makes their dereferences valid.
    if (!sig || salt->size() != 32 || agentPub->size() != 32 || sig->size() != 64) {
        fail(E2EBlock::sessionKeyUntrusted(kUntrustedSizes));
        return E2EInbound::handled();
    }
    const QString served = e2eFingerprint(*agentPub);
    if (served != m_pinnedFingerprint) {
        E2ELog::note(QStringLiteral("host key pin mismatch — pinned ") + m_pinnedFingerprint +
                     QStringLiteral(", served ") + served);
        fail(E2EBlock::of(E2EBlock::Kind::hostKeyChanged));
        return E2EInbound::handled();
    }
    // The Base64 texts go in exactly as received; "ts" is only ever used in this text.
    const QString signedText = m_workspaceId + u'|' + m_identity.kidB64 + u'|' + *frame.salt +
                               u'|' + *frame.agentX25519Pub + u'|' + QString::number(*frame.ts);
    bool verified = false;
    try {
        verified = Crypto::ed25519Verify(m_hostEd25519, signedText.toUtf8(), *sig);
    } catch (const CryptoError&) {
        // An exception means the host key itself can't be used, unlike a signature that merely
        // doesn't match.
        fail(E2EBlock::sessionKeyUntrusted(kUntrustedIdentityKey));
        return E2EInbound::handled();
    }
    if (!verified) {
        fail(E2EBlock::sessionKeyUntrusted(kUntrustedSignature));
        return E2EInbound::handled();
    }
    QByteArray key;
    try {
        key = E2ECrypto::derive(m_identity.privateKey, *agentPub, *salt, m_workspaceId);
        installKey(key);
    } catch (const std::exception&) {
        fail(E2EBlock::sessionKeyUntrusted(kUntrustedAgreement));
        return E2EInbound::handled();
    }
    m_helloAttempts = 0;
    m_consecutiveSealFailures = 0;
    m_rehandshakeInFlight = false;
    m_openFailures.clear();
    // Needs the key installed and the seal failure count at zero; running before the ready state
    // is published puts held input ahead of whatever is typed in reaction to it.
    flushQueue();
    // A seal failure while flushing fails the channel and drops the key: the channel is
    // then not ready, whatever the exchange achieved.
    if (m_sessionKey && !m_currentState.isReady())
        publish(E2EChannelState::ready());
    return E2EInbound::handled();
}

E2EInbound E2ESession::handleInvalidated(const E2EInboundFrame& frame) {
    const E2EInvalidationReason reason = e2eInvalidationReason(frame.reason);
    // Further notices during the exchange neither restart it nor count towards the limit.
    if (m_rehandshakeInFlight)
        return E2EInbound::handled();
    const qint64 now = nowMs();
    m_renegotiations.removeIf([&](qint64 at) { return now - at > kRenegotiationWindow.count(); });
    // Tested before this one is added: five re-handshakes within 15 s are allowed, the sixth fails
    // the channel.
    if (m_renegotiations.size() >= kMaxRenegotiations) {
        fail(E2EBlock::of(E2EBlock::Kind::channelUnusable));
        return E2EInbound::handled();
    }
    m_renegotiations.append(now);
    dropKey();
    m_rehandshakeInFlight = true;
    m_helloAttempts = 0;
    E2ELog::note(QStringLiteral("session key invalidated (") + e2eInvalidationReasonRaw(reason) +
                 QStringLiteral(") — re-handshaking"));
    sendHello();
    return E2EInbound::handled();
}

void E2ESession::fail(const E2EBlock& block) {
    cancelHandshakeTimeout();
    m_rehandshakeInFlight = false;
    dropKey();
    if (m_queuedBytes > 0)
        E2ELog::note(
            QStringLiteral("dropping %1 queued bytes — channel failed").arg(m_queuedBytes));
    // Emptied before publishing, so a listener sees no held bytes.
    m_queued.clear();
    m_queuedBytes = 0;
    const E2EChannelState failed = E2EChannelState::failed(block);
    if (m_currentState == failed)
        return;
    publish(failed);
}

}  // namespace varnu
