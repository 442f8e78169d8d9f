/*
 * Connects one workspace attachment to its encrypted session. preflight() asks the gate for a
 * session and hooks up its outbound frames; consume() then takes inbound frames, writes decoded
 * output and asks for a new snapshot after losses. Sibling drivers are told when this one
 * detaches, and answer by announcing the device again. Callbacks may destroy the driver, so code
 * that goes on after one checks a QPointer, and generation tickets retire coroutines that have
 * been overtaken.
 */
#include "e2e/E2EAttachDriver.h"

#include "e2e/E2EEncoding.h"
#include "e2e/E2ESession.h"
#include "platform/Clock.h"

namespace varnu {

E2EAttachDriver::E2EAttachDriver(E2EGateServices services, Clock& clock, E2EPeerChannels* peers,
                                 QObject* parent)
    : E2EChannelPeer(parent), m_gate(std::move(services)), m_clock(clock), m_peers(peers) {
    // The gate's callbacks hold the driver weakly, so one that arrives after its end does nothing.
    QPointer<E2EAttachDriver> self(this);
    m_gate.onMustDisconnect = [self](const E2EBlock& block) {
        if (!self)
            return;
        // Siblings hear first. The announcement is made once per opened socket, so a
        // socketClosed() that follows does not repeat it.
        self->announceDetachToPeers();
        if (self->mustDisconnect)
            self->mustDisconnect(block);
    };
    m_gate.onChannelState = [self](const E2EChannelState& state) {
        if (self && self->m_uploads.channelState)
            self->m_uploads.channelState(state, self->m_gate.session());
    };
    m_gate.onChannelGone = [self](const std::optional<E2EBlock>& why) {
        if (self && self->m_uploads.gone)
            self->m_uploads.gone(why);
    };
}

E2EAttachDriver::~E2EAttachDriver() {
    m_rehello.cancel();
    if (m_peers)
        m_peers->forget(this);
    stopPumps();
}

// A listener that registers late is told the present state at once: the channel if there is one,
// otherwise the block.
void E2EAttachDriver::listenForUploads(Listener listener) {
    m_uploads = std::move(listener);
    if (m_uploads.channelState && m_gate.channel())
        m_uploads.channelState(*m_gate.channel(), m_gate.session());
    else if (m_uploads.gone && m_gate.block())
        m_uploads.gone(m_gate.block());
}

std::optional<QString> E2EAttachDriver::plainUploadRefusal(const QString& workspaceId) {
    if (const std::optional<E2EBlock> refused = m_gate.refusesPlain(workspaceId))
        return E2EBanner(*refused).text;
    return std::nullopt;
}

// ---- connects ----------------------------------------------------------------------------

QCoro::Task<EncryptionDriver::Preflight> E2EAttachDriver::preflight(AttachTarget target) {
    QPointer<E2EAttachDriver> self(this);
    // This needs the old m_workspaceId, so it has to come before the new id is stored.
    announceDetachToPeers();
    stopPumps();
    m_session.reset();
    // A fresh decoder keeps bytes left over from the last connection out of this one's text.
    m_utf8 = E2EUTF8Stream();
    m_rehello.cancel();
    m_workspaceId = target.id;
    // Taking a ticket outdates any preflight still waiting in prepare().
    const Generation::Ticket ticket = m_preflight.begin();

    auto preparing = m_gate.prepare(target);
    E2EReadiness readiness = co_await std::move(preparing);
    if (!self || !self->m_preflight.isCurrent(ticket)) {
        // A newer preflight or a teardown came first: this one's session is never installed.
        if (auto* ready = std::get_if<E2EReadiness::Ready>(&readiness.value);
            ready && ready->session)
            ready->session->shutdown();
        co_return Preflight{Readiness::blocked, E2EBlock::of(E2EBlock::Kind::channelUnusable)};
    }
    if (auto* ready = std::get_if<E2EReadiness::Ready>(&readiness.value)) {
        self->m_encrypted = true;
        self->m_session = ready->session;
        // The session is already installed, as startPumps() connects to it and drains it at once.
        self->startPumps();
        if (self->m_peers)
            self->m_peers->registerDriver(self, target.id);
        co_return Preflight{Readiness::ready, {}};
    }
    self->m_session.reset();
    if (self->m_peers)
        self->m_peers->forget(self);
    if (std::holds_alternative<E2EReadiness::NotEncrypted>(readiness.value)) {
        self->m_encrypted = false;
        co_return Preflight{Readiness::notEncrypted, {}};
    }
    // Blocked and awaiting trust count as encrypted too, which is what makes sendInput() swallow
    // keystrokes instead of letting them go out plain.
    self->m_encrypted = true;
    if (auto* blocked = std::get_if<E2EReadiness::Blocked>(&readiness.value))
        co_return Preflight{Readiness::blocked, blocked->block};
    co_return Preflight{Readiness::awaitingTrust, {}};
}

void E2EAttachDriver::startPumps() {
    // The direct connection runs drainOutbound() inside the signal, before the emitting call
    // returns.
    m_outboundWatch = connect(m_session.get(), &E2ESession::outboundAvailable, this,
                              &E2EAttachDriver::drainOutbound, Qt::DirectConnection);
    // Frames queued before the connection was made raised no signal here, so they are fetched once
    // by hand.
    drainOutbound();
}

void E2EAttachDriver::stopPumps() {
    // Disconnected first, so nothing that shutdown() emits reaches drainOutbound().
    QObject::disconnect(m_outboundWatch);
    if (m_session)
        m_session->shutdown();
}

void E2EAttachDriver::drainOutbound() {
    if (!m_session)
        return;
    QPointer<E2EAttachDriver> self(this);
    const QList<QByteArray> frames = m_session->takeOutboundUtf8();
    for (const QByteArray& frame : frames) {
        // sendRaw may destroy the driver, so this is checked before each frame; the list is a
        // local and survives.
        if (!self)
            return;
        if (sendRaw)
            sendRaw(frame);
    }
}

void E2EAttachDriver::socketOpened() {
    if (!m_session)
        return;
    // From here the siblings must be told when this connection ends; announceDetachToPeers()
    // clears the mark.
    m_announced = true;
    m_session->socketOpened();
}

void E2EAttachDriver::socketClosed() {
    announceDetachToPeers();
    if (m_session)
        m_session->socketClosed();
}

void E2EAttachDriver::teardown() {
    // Has to run while m_workspaceId is still set, as it is cleared below.
    announceDetachToPeers();
    m_rehello.cancel();
    // A preflight still waiting now finds its ticket outdated, shuts its session down and answers
    // blocked.
    m_preflight.cancel();
    if (m_peers)
        m_peers->forget(this);
    m_workspaceId.reset();
    stopPumps();
    m_gate.teardown();
    m_session.reset();
    m_encrypted = false;
    // Writes out whatever the decoder still held, since no later bytes will complete it.
    const QByteArray tail = m_utf8.flushUtf8();
    if (!tail.isEmpty() && writeOutput)
        writeOutput(tail);
}

// ---- inbound -----------------------------------------------------------------------------

QCoro::Task<EncryptionDriver::Disposition> E2EAttachDriver::consume(QByteArray utf8) {
    // Everything the session does is synchronous: nothing here waits.
    if (!m_session)
        co_return Disposition::forward;
    // A shared copy keeps the session alive through this call, even if a callback resets
    // m_session.
    std::shared_ptr<E2ESession> session = m_session;
    QPointer<E2EAttachDriver> self(this);
    // Taken before receive(), so that keyReady fires only on the frame that turns the key ready,
    // not on later ones.
    const bool wasReady = session->isReady();
    const E2EInbound inbound = session->receive(QByteArrayView(utf8));
    if (!self)
        co_return Disposition::consumed;
    if (const auto* output = std::get_if<E2EInbound::Output>(&inbound.value)) {
        // The decoder can hold bytes back, as the flush in teardown() shows, so an empty result is
        // not written.
        const QByteArray decoded = m_utf8.appendUtf8(output->bytes);
        if (!decoded.isEmpty() && writeOutput)
            writeOutput(decoded);
        co_return Disposition::consumed;
    }
    if (const auto* ack = std::get_if<E2EInbound::UploadAck>(&inbound.value)) {
        if (m_uploads.receipt)
            m_uploads.receipt(ack->receipt);
        co_return Disposition::consumed;
    }
    if (const auto* dropped = std::get_if<E2EInbound::Dropped>(&inbound.value)) {
        // Losses are only counted here. The request for a snapshot waits for a key-exchange frame
        // that leaves the session ready.
        ++m_chunkPersi;
        E2ELog::note("dropped: " + dropped->reason);
        co_return Disposition::consumed;
    }
    if (std::holds_alternative<E2EInbound::Passthrough>(inbound.value))
        co_return Disposition::forward;
    // A key-exchange frame.
    if (!wasReady && session->isReady() && keyReady) {
        keyReady();
        if (!self)
            co_return Disposition::consumed;
    }
    if (m_pendingSnapshot && session->isReady()) {
        // Emptied before drawing, so the snapshot is drawn once. This path returns before the
        // request below, because a picture is already at hand.
        const auto held = *std::exchange(m_pendingSnapshot, std::nullopt);
        drawSnapshot(held.first, held.second);
        co_return Disposition::consumed;
    }
    if ((m_snapshotMissing || m_chunkPersi > 0) && session->isReady()) {
        // Both marks are cleared before asking, so three dropped chunks lead to one request.
        m_snapshotMissing = false;
        m_chunkPersi = 0;
        if (requestSnapshot)
            requestSnapshot();
    }
    co_return Disposition::consumed;
}

void E2EAttachDriver::openSnapshot(EncBlock enc, qint64 seq) {
    if (!m_session)
        return;
    if (!m_session->isReady()) {
        // Drawn by the key-exchange frame that makes the key ready; a newer one replaces it.
        m_pendingSnapshot = std::make_pair(std::move(enc), seq);
        return;
    }
    // An older snapshot still held must not be drawn over this newer one later.
    m_pendingSnapshot.reset();
    drawSnapshot(enc, seq);
}

// The screen is cleared only once there is text to put on it, so a failed open or an empty result
// leaves the present content standing.
void E2EAttachDriver::drawSnapshot(const EncBlock& enc, qint64 seq) {
    QByteArray bytes;
    try {
        bytes = m_session->open(enc, QStringLiteral("workspace.output.snapshot"), seq);
    } catch (const std::exception& error) {
        E2ELog::note(QStringLiteral("snapshot open failed: ") + QString::fromUtf8(error.what()));
        return;
    }
    const QByteArray text = m_utf8.appendUtf8(bytes);
    if (text.isEmpty())
        return;
    if (clearScreen)
        clearScreen();
    if (writeOutput)
        writeOutput(text);
}

// No ready session and a failed open both give nullopt; only the failure is logged.
std::optional<QByteArray> E2EAttachDriver::openSealed(const EncBlock& enc, const QString& type,
                                                      qint64 seq) {
    if (!m_session || !m_session->isReady())
        return std::nullopt;
    try {
        return m_session->open(enc, type, seq);
    } catch (const std::exception& error) {
        E2ELog::note(type + QStringLiteral(" open failed: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

// ---- keystrokes --------------------------------------------------------------------------

bool E2EAttachDriver::sendTyped(const QByteArray& utf8) {
    // A plain workspace's typing goes out as it came; only a sealed one needs it as text.
    return m_encrypted && sendInput(QString::fromUtf8(utf8));
}

bool E2EAttachDriver::sendInput(const QString& text) {
    if (!m_encrypted)
        return false;
    // Without a channel (blocked, awaiting trust, between connects) the keystrokes are
    // dropped: an encrypted workspace never sends them in the clear.
    if (m_session)
        m_session->sendInput(text);
    // True means the text was dealt with here, even when it was dropped, so the caller must not
    // send it plain.
    return true;
}

// ---- sibling drivers ---------------------------------------------------------------------

void E2EAttachDriver::announceDetachToPeers() {
    if (!m_announced || !m_workspaceId)
        return;
    // Cleared before the siblings are called, so a nested call cannot announce twice.
    m_announced = false;
    if (m_peers)
        m_peers->deviceDetached(*m_workspaceId, this);
}

void E2EAttachDriver::peerDeviceDetached() {
    if (!m_encrypted || !m_session)
        return;
    const qint64 now = m_clock.monotonic().count();
    // A sliding window: older entries fall out, and what remains is counted against the budget.
    // This stops sibling drivers from setting each other off without end.
    m_peerRehellos.removeIf([now](qint64 at) { return now - at > kRehelloWindow.count(); });
    if (m_peerRehellos.size() >= kRehelloBudget) {
        E2ELog::note(QStringLiteral(
            "peer detach: over the re-announce budget, leaving it to session_key_invalidated"));
        return;
    }
    m_peerRehellos.append(now);
    // begin() outdates a re-announcement still waiting. Two detaches within one delay use up two
    // entries of the budget but send a single announcement.
    detach(runRehello(this, m_rehello.begin(), &m_clock), "peer re-announce");
}

// The driver may be gone when the sleep ends, so it comes as a weak pointer and is checked
// together with ticket and session. The clock is passed separately, so sleeping does not go
// through the driver.
QCoro::Task<> E2EAttachDriver::runRehello(QPointer<E2EAttachDriver> self, Generation::Ticket ticket,
                                          Clock* clock) {
    auto sleeping = clock->sleep(kRehelloDelay);
    co_await std::move(sleeping);
    if (!self || !self->m_rehello.isCurrent(ticket) || !self->m_session)
        co_return;
    E2ELog::note(
        QStringLiteral("re-announcing this device — another pane on this workspace detached it"));
    self->m_session->socketOpened();
}

}  // namespace varnu
