/*
 * Runs one agent terminal as a state machine over a channel that holds the socket. Opening stores
 * the target and starts the preflight; connecting, being blocked and waiting for trust are
 * separate steps that each set the state. Received bytes are sorted by their head into terminal
 * output, transcript signals and frames to decode, and the "attached" frame is what makes the
 * connection count as good and resets the tries. A close goes through ReconnectPolicy, which picks
 * a final state, a connect with a refreshed token or another try after a wait. Clear screen
 * content for an encrypted workspace is counted and dropped on each of these paths.
 */
#include "attach/WorkspaceSession.h"

#include <optional>

#include "attach/APIClientAttachAuth.h"
#include "attach/OutputFrameScan.h"
#include "attach/ReconnectPolicy.h"
#include "e2e/E2EEncoding.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "wire/Endpoints.h"

namespace varnu {

namespace {
// Besides being shown, this text is compared in scheduleReconnect() to tell whether the session
// still stands at "gave up".
const QString kGiveUp = QStringLiteral(
    "Varnu is up — the agent on this machine isn't answering. Check that it's awake.");
const QString kStillUpdating = QStringLiteral(
    "Varnu is still updating — nothing to check on your side. Try Reconnect in a moment.");
const QString kReplayTooLarge =
    QStringLiteral("this session's replay is too large for the app to receive");
const QString kHostEncrypts = QStringLiteral(
    "the host is encrypting this session but this workspace isn't marked "
    "encrypted — reconnect to re-read it");
constexpr QByteArrayView kTranscriptPrefix = "transcript_";
}  // namespace

QString WorkspaceSession::State::describe() const {
    switch (kind) {
        case Kind::idle:
            return "idle";
        case Kind::connecting:
            return "connecting";
        case Kind::awaitingE2ETrust:
            return "awaitingE2ETrust";
        case Kind::e2eBlocked:
            return "e2eBlocked(" + block.title() + ")";
        case Kind::ready:
            return QStringLiteral("ready(sawOutput: %1)").arg(sawOutput);
        case Kind::reconnecting:
            return QStringLiteral("reconnecting(attempt: %1)").arg(attempt);
        case Kind::sessionEnded:
            return "sessionEnded(" + reason.value_or("nil") + ")";
        case Kind::stuck:
            return QStringLiteral("stuck(%1, %2)").arg(label).arg(code);
        case Kind::closed:
            return "closed(" + label + ")";
    }
    // Reached only if `kind` holds no listed value; without a default case the compiler can warn
    // when a new phase is not handled.
    return {};
}

WorkspaceSession::WorkspaceSession(AttachAuth& auth, std::unique_ptr<EncryptionDriver> driver,
                                   Clock& clock, QObject* parent)
    : TerminalSession(
          auth, std::move(driver), clock,
          [](const QString& id) { return Endpoints::attach(id, Endpoints::AttachKind::agent); },
          parent) {
    // The driver's callbacks may be called after this object is gone, so they hold a QPointer,
    // which then reads as null, instead of a bare `this`.
    QPointer<WorkspaceSession> self(this);
    m_e2e->unsentBytes = [self]() -> qint64 { return self ? self->m_channel.unsentBytes() : 0; };
    m_e2e->writeOutput = [self](const QByteArray& utf8) {
        if (self)
            self->deliverOutputBytes(utf8);
    };
    m_e2e->keyReady = [self] {
        if (!self)
            return;
        // Set before the signal, so a slot that asks isKeyReady() already gets true.
        self->m_keyReady = true;
        Q_EMIT self->keyReady();
    };
}

WorkspaceSession::~WorkspaceSession() {
    // Done here and not left to the base class: the driver's callbacks and the detached() signal
    // use members of this class, which still exist at this point.
    teardownSocket();
    m_e2e->teardown();
}

void WorkspaceSession::showSignedOut() {
    setState(State::closed(QStringLiteral("not signed in")));
}

void WorkspaceSession::showBlocked(const E2EBlock& block) {
    setState(State::e2eBlocked(block));
}

void WorkspaceSession::showAwaitingTrust() {
    setState(State::awaitingE2ETrust());
}

// Opening and connecting.

void WorkspaceSession::open(const AttachTarget& target) {
    qCInfo(logAttach).noquote() << QStringLiteral("open ws=%1 e2e=%2 session=%3")
                                       .arg(target.id.left(8))
                                       .arg(target.e2eEnabled)
                                       .arg(quintptr(this) % 100000);
    // The old socket and preflight end before the target changes, so slots of detached() still see
    // the old target and nothing of the old connection runs on under the new one.
    teardownSocket();
    m_target = target;
    startTriesAfresh();
    m_channel.resetJiggle();
    setControlPlaneDown(false);
    if (target.ended) {
        setState(State::sessionEnded(target.endedReason));
        return;
    }
    beginConnect();
}

void WorkspaceSession::open(const Workspace& workspace) {
    open(attachTarget(workspace));
}

void WorkspaceSession::beginConnect() {
    // teardown() clears the target, so a retry that comes in after it does nothing.
    if (!m_target)
        return;
    qCInfo(logAttach).noquote()
        << QStringLiteral("beginConnect attempt=%1").arg(m_channel.attempt());
    // Set before the preflight, so a state that the preflight leads to (blocked, awaiting trust)
    // is not overwritten by this one.
    setState(State::connecting());
    preflight(*m_target);
}

void WorkspaceSession::connectSocket(bool forceRefresh) {
    if (!m_target)
        return;
    // Set again because reauthentication comes straight here from handleClose(), without
    // beginConnect() and its preflight.
    setState(State::connecting());
    // handleClose() gives the last error to the policy; one left from an earlier socket would
    // decide the close of this one.
    forgetLastError();
    m_channel.connectTo(attachUrl(m_target->id), forceRefresh);
}

void WorkspaceSession::teardownSocket() {
    // Both flags fall before detached() goes out, so its slots see the session as detached. The
    // signal is sent on each call, even when nothing was attached.
    m_attached = false;
    m_keyReady = false;
    Q_EMIT detached();
    m_preflight.cancel();
    m_channel.closeSocket();
}

// Receiving, in the channel's order. The frame's head is read once. Plain output, the bulk of
// what arrives, goes straight to the terminal as bytes (a driver never takes it); transcript
// frames go on as they came; the driver sees only the types it reads (and what the quick
// reading could not place); the rest is decoded as a frame of this socket.

std::optional<QCoro::Task<>> WorkspaceSession::receive(QByteArray& bytes) {
    const OutputFrameScan::Head head = OutputFrameScan::readHead(bytes);
    if (head.kind == OutputFrameScan::Head::Kind::plainOutput) {
        // The buffer is moved away here, so `bytes` must not be read after this call.
        handlePlainOutput(std::move(bytes));
        return std::nullopt;
    }
    const bool typed = head.kind == OutputFrameScan::Head::Kind::typed;
    if (typed && head.type.startsWith(kTranscriptPrefix)) {
        Q_EMIT transcriptFrame(bytes);
        return std::nullopt;
    }
    return readFrame(head, bytes);
}

void WorkspaceSession::dropClear(const char* what) {
    // A power of two has a single bit, so n & (n - 1) is 0: 4 & 3 gives 0 and is logged, 6 & 5
    // gives 4 and is not. Neither open() nor teardown() resets the count; it covers the session
    // object's whole life.
    ++m_clearDropped;
    // Counted always, written at 1, 2, 4, 8... so a relay that floods cannot flood the log.
    if ((m_clearDropped & (m_clearDropped - 1)) == 0)
        E2ELog::note(QStringLiteral("dropped cleartext %1 on an encrypted workspace (%2 so far)")
                         .arg(QLatin1String(what))
                         .arg(m_clearDropped));
}

void WorkspaceSession::handlePlainOutput(QByteArray content) {
    // An encrypted workspace shows only what its channel opened; clear output is refused.
    if (m_target && m_target->e2eEnabled) {
        // The state is left as it was: refused output must not make the session look ready.
        dropClear("output");
        return;
    }
    deliverOutputBytes(content);
    setState(State::ready(true));
}

void WorkspaceSession::replayTooLarge() {
    // No retry is scheduled from here; manualReconnect() can still start again, as it turns away
    // only an ended session.
    m_e2e->socketClosed();
    setState(State::stuck(kReplayTooLarge, 4500));
}

// Frames.

void WorkspaceSession::handleFrame(const ServerFrame& frame) {
    const bool encrypted = m_target && m_target->e2eEnabled;
    if (auto* attached = std::get_if<ServerFrame::Attached>(&frame.value)) {
        handleAttached(*attached);
    } else if (auto* output = std::get_if<ServerFrame::Output>(&frame.value)) {
        // An encrypted workspace shows only what its channel opened; clear output is refused.
        if (encrypted) {
            dropClear("output");
            return;
        }
        deliverOutput(output->text);
        setState(State::ready(true));
    } else if (auto* snapshot = std::get_if<ServerFrame::LateSnapshot>(&frame.value)) {
        // The snapshot replaces the screen, so the terminal is cleared first, or the replay would
        // be added below the old text. Empty content leaves the screen alone.
        if (!snapshot->content.isEmpty() && !encrypted) {
            m_terminal->clearForReplay();
            emit_(snapshot->content);
        } else if (!snapshot->content.isEmpty()) {
            dropClear("snapshot");
        }
        if (snapshot->enc)
            m_e2e->openSnapshot(*snapshot->enc, snapshot->seq.value_or(0));
    } else if (std::holds_alternative<ServerFrame::EncryptedOutput>(frame.value)) {
        // Stops without a retry: m_target would keep its e2eEnabled flag, so connecting again with
        // it would change nothing. A new open() with a freshly read target is needed.
        setState(State::closed(kHostEncrypts));
        teardownSocket();
    }
}

void WorkspaceSession::handleAttached(const ServerFrame::Attached& attached) {
    QPointer<WorkspaceSession> self(this);
    // Installed before openSnapshot() and setSnapshotMissing() below, so the driver can already
    // ask for a snapshot while it handles them.
    m_e2e->requestSnapshot = [self] {
        if (self)
            self->send(ClientFrame::snapshotRequest());
    };
    const bool encrypted = m_target && m_target->e2eEnabled;
    m_attached = true;
    // The parameter hides the signal of the same name, hence `this->`.
    Q_EMIT this->attached();
    // On an encrypted workspace only a sealed snapshot may paint the screen.
    const bool writeClear = !attached.initialContent.isEmpty() && !encrypted;
    if (writeClear) {
        m_terminal->clearForReplay();
        emit_(attached.initialContent);
    } else if (!attached.initialContent.isEmpty()) {
        dropClear("initial content");
    }
    // A sealed snapshot goes to the driver. With none, and no clear content painted either, a
    // driver that has a session is told that the snapshot is missing.
    if (attached.enc)
        m_e2e->openSnapshot(*attached.enc, attached.seq.value_or(0));
    else if (!writeClear && m_e2e->hasSession())
        m_e2e->setSnapshotMissing(true);
    // With no content and no sealed snapshot this is ready(false): attached, but no output seen
    // yet. The first plain output then makes it ready(true).
    setState(State::ready(writeClear || attached.enc.has_value()));
    qCInfo(logAttach).noquote()
        << QStringLiteral("attach ack — attempt reset from %1").arg(m_channel.attempt());
    // The tries are reset on this frame and not in connectSocket(), so sockets that fail before
    // attaching still use them up.
    m_channel.setAttempt(0);
    setControlPlaneDown(false);
    setLiveError(std::nullopt);
    m_channel.jiggleOnce();
}

void WorkspaceSession::jiggle() {
    m_channel.jiggle();
}

// Closes and reconnection.

void WorkspaceSession::handleClose(int numeric, const std::optional<QString>& reason) {
    qCInfo(logAttach).noquote() << QStringLiteral("close numeric=%1 reason=%2 lastErr=%3 state=%4")
                                       .arg(numeric)
                                       .arg(reason.value_or(QStringLiteral("-")))
                                       .arg(m_lastErrorCode.value_or(QStringLiteral("nil")))
                                       .arg(m_state.describe());
    // The driver hears of the close before the decision, because reauthentication below opens the
    // next socket at once.
    m_e2e->socketClosed();
    setLiveError(std::nullopt);
    using K = State::Kind;
    ReconnectPolicy::Close close;
    close.numeric = numeric;
    close.reason = reason;
    close.lastErrorCode = m_lastErrorCode;
    close.lastErrorMessage = m_lastErrorMessage;
    close.attempt = m_channel.attempt();
    close.reauthConsumed = m_reauthConsumed;
    // Reads the state as it stood before the close, so no setState() may come earlier in this
    // method. The policy learns that the session already shows something a mere close should not
    // simply replace.
    close.holding = m_state.kind == K::sessionEnded || m_state.kind == K::e2eBlocked ||
                    m_state.kind == K::awaitingE2ETrust;
    const ReconnectPolicy::Decision decision = ReconnectPolicy::decide(close);
    using D = ReconnectPolicy::Decision::Kind;
    switch (decision.kind) {
        case D::stay:
            break;
        case D::closed:
            setState(State::closed(decision.label));
            break;
        case D::stuck:
            setState(State::stuck(decision.label, decision.code));
            break;
        case D::reauthenticate:
            // Set before connecting, so if the refreshed token is refused as well, the policy sees
            // that this attempt was already spent.
            m_reauthConsumed = true;
            // The server just refused this token: refresh it before the next socket.
            connectSocket(true);
            break;
        // Both kinds share a path because backoff() in scheduleReconnect() says whether a try is
        // left. A restarting control plane sets the count to 0 first, so those closes do not use
        // up the tries.
        case D::reconnect:
        case D::giveUp:
            if (decision.controlPlaneRestarting) {
                setControlPlaneDown(true);
                m_channel.setAttempt(0);
            }
            scheduleReconnect();
            break;
    }
}

// The tries and their waits are the channel's backoff, the one the policy's decisions name.
void WorkspaceSession::scheduleReconnect() {
    qCInfo(logAttach).noquote()
        << QStringLiteral("scheduleReconnect attempt=%1").arg(m_channel.attempt());
    if (!m_channel.backoff()) {
        setState(State::closed(kGiveUp));
        // The answer may come later, when the user has already reconnected; the label changes only
        // if the session still shows kGiveUp.
        whenControlPlaneDown([this] {
            if (m_state == State::closed(kGiveUp))
                setState(State::closed(kStillUpdating));
        });
        return;
    }
    // The attempt is read after backoff(), so the state shows the count as that call left it.
    setState(State::reconnecting(m_channel.attempt()));
    followControlPlane();
}

void WorkspaceSession::teardown() {
    teardownSocket();
    m_channel.resetPane();
    m_e2e->teardown();
    setState(State::idle());
    m_channel.setHealth(Health::unknown);
    m_target.reset();
    // The new terminal drops the old screen, and `painted` falls with it. open() alone does not do
    // this, so it goes on with the current terminal.
    makeTerminal();
    setPainted(false);
    m_channel.setReconnectDelay(0);
    setControlPlaneDown(false);
    setLiveError(std::nullopt);
    m_channel.forgetSize();
    Q_EMIT changed();  // a new terminal
}

void WorkspaceSession::manualReconnect() {
    // An ended session has nothing to attach to again; only open() with another target leads out
    // of it.
    if (m_state.kind == State::Kind::sessionEnded)
        return;
    startTriesAfresh();
    setControlPlaneDown(false);
    reconnectNow();
}

// Terminal side.

void WorkspaceSession::emit_(const QString& text) {
    // Leaves m_painted as it was, so clear replays written through here do not count as painted;
    // the two deliver methods below set it. The underscore keeps the name clear of Qt's `emit`
    // macro.
    m_terminal->write(text);
}

void WorkspaceSession::deliverOutput(const QString& text) {
    if (text.isEmpty())
        return;
    setPainted(true);
    emit_(text);
}

void WorkspaceSession::deliverOutputBytes(const QByteArray& utf8) {
    if (utf8.isEmpty())
        return;
    setPainted(true);
    m_terminal->writeBytes(utf8);
}

void WorkspaceSession::sendRaw(const QString& text) {
    m_channel.send(text.toUtf8());
}

void WorkspaceSession::sendInput(const QByteArray& utf8) {
    // True means the driver has dealt with the keys; sending them below as well would type them
    // twice.
    if (m_e2e->sendTyped(utf8))
        return;
    if (!m_channel.hasSocket())
        return;  // keys typed without a socket are not kept for later
    send(ClientFrame::input(utf8));
}

// Heartbeat and visibility: the channel's, with this session's readiness.

void WorkspaceSession::resumeHeartbeat() {
    m_channel.resumeHeartbeat();
}

void WorkspaceSession::pauseHeartbeat() {
    m_channel.pauseHeartbeat();
}

void WorkspaceSession::paneCameOnScreen() {
    m_channel.paneCameOnScreen();
}

void WorkspaceSession::paneWentOffScreen() {
    m_channel.paneWentOffScreen();
}

void WorkspaceSession::appVisibilityChanged(bool visible) {
    m_channel.appVisibilityChanged(visible);
}

}  // namespace varnu
