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

const char WorkspaceSession::kScreenClear[] = "\x1b[2J\x1b[3J\x1b[H";

namespace {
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
// The close code a socket reports when a message went over the size limit.
constexpr int kCloseTooMuchData = 1009;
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
    return {};
}

WorkspaceSession::WorkspaceSession(AttachAuth& auth, std::unique_ptr<EncryptionDriver> driver,
                                   Clock& clock, QObject* parent)
    : QObject(parent),
      m_e2e(std::move(driver)),
      m_attachUrl(
          [](const QString& id) { return Endpoints::attach(id, Endpoints::AttachKind::agent); }),
      m_channel(auth, clock, [](int seq) { return ClientFrame::ping(seq).encode(); }) {
    makeTerminal();
    connect(&m_channel, &LiveChannel::changed, this, &WorkspaceSession::changed);
    LiveChannel::Handlers handlers;
    handlers.received = [this](QByteArray& bytes) { return receive(bytes); };
    handlers.closed = [this](int code, const std::optional<QString>& reason) {
        processClose(code, reason);
    };
    handlers.opened = [this] { m_e2e->socketOpened(); };
    handlers.signedOut = [this] { setState(State::closed(QStringLiteral("not signed in"))); };
    handlers.reconnectDue = [this] {
        teardownSocket();
        m_lastErrorCode.reset();
        m_lastErrorMessage.reset();
        setLiveError(std::nullopt);
        beginConnect();
    };
    handlers.ready = [this] { return m_state.kind == State::Kind::ready; };
    handlers.waitingElsewhere = [this] { return m_terminal->emulator().queuedBytes(); };
    m_channel.setHandlers(std::move(handlers));
    QPointer<WorkspaceSession> self(this);
    m_e2e->sendRaw = [self](const QByteArray& utf8) {
        if (self)
            self->m_channel.send(utf8);
    };
    m_e2e->unsentBytes = [self]() -> qint64 { return self ? self->m_channel.unsentBytes() : 0; };
    m_e2e->writeOutput = [self](const QByteArray& utf8) {
        if (self)
            self->deliverOutputBytes(utf8);
    };
    m_e2e->clearScreen = [self] {
        if (self)
            self->m_terminal->clearForReplay();
    };
    m_e2e->keyReady = [self] {
        if (!self)
            return;
        self->m_keyReady = true;
        Q_EMIT self->keyReady();
    };
    m_e2e->mustDisconnect = [self](const E2EBlock& block) {
        if (!self)
            return;
        self->teardownSocket();
        self->setState(State::e2eBlocked(block));
    };
}

WorkspaceSession::~WorkspaceSession() {
    teardownSocket();
    m_e2e->teardown();
}

// Observed setters: notify only on a real change.

void WorkspaceSession::setState(State state) {
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT changed();
}

void WorkspaceSession::setLiveError(std::optional<LiveError> error) {
    if (error == m_liveError)
        return;
    m_liveError = std::move(error);
    Q_EMIT changed();
}

void WorkspaceSession::setPainted(bool painted) {
    if (painted == m_painted)
        return;
    m_painted = painted;
    Q_EMIT changed();
}

void WorkspaceSession::setControlPlaneDown(bool down) {
    if (down == m_controlPlaneDown)
        return;
    m_controlPlaneDown = down;
    Q_EMIT changed();
}

// Opening and connecting.

void WorkspaceSession::open(const AttachTarget& target) {
    qCInfo(logAttach).noquote() << QStringLiteral("open ws=%1 e2e=%2 session=%3")
                                       .arg(target.id.left(8))
                                       .arg(target.e2eEnabled)
                                       .arg(quintptr(this) % 100000);
    teardownSocket();
    m_target = target;
    m_channel.setAttempt(0);
    m_reauthConsumed = false;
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
    if (!m_target)
        return;
    qCInfo(logAttach).noquote()
        << QStringLiteral("beginConnect attempt=%1").arg(m_channel.attempt());
    setState(State::connecting());
    detach(runPreflight(this, m_preflight.begin(), *m_target), "attach preflight");
}

QCoro::Task<> WorkspaceSession::runPreflight(QPointer<WorkspaceSession> self,
                                             Generation::Ticket ticket, AttachTarget target) {
    if (!self)
        co_return;
    EncryptionDriver* driver = self->m_e2e.get();
    auto pending = driver->preflight(target);
    const EncryptionDriver::Preflight result = co_await pending;
    if (!self || !self->m_preflight.isCurrent(ticket))
        co_return;
    qCInfo(logAttach).noquote() << "preflight -> " + result.describe();
    switch (result.readiness) {
        case EncryptionDriver::Readiness::ready:
        case EncryptionDriver::Readiness::notEncrypted:
            self->connectSocket(false);
            break;
        case EncryptionDriver::Readiness::blocked:
            self->setState(State::e2eBlocked(result.block));
            break;
        case EncryptionDriver::Readiness::awaitingTrust:
            self->setState(State::awaitingE2ETrust());
            break;
    }
}

void WorkspaceSession::connectSocket(bool forceRefresh) {
    if (!m_target)
        return;
    setState(State::connecting());
    m_lastErrorCode.reset();
    m_lastErrorMessage.reset();
    m_channel.connectTo(m_attachUrl ? m_attachUrl(m_target->id) : QUrl(), forceRefresh);
}

void WorkspaceSession::teardownSocket() {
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
        handlePlainOutput(std::move(bytes));
        return std::nullopt;
    }
    const bool typed = head.kind == OutputFrameScan::Head::Kind::typed;
    if (typed && head.type.startsWith(kTranscriptPrefix)) {
        Q_EMIT transcriptFrame(bytes);
        return std::nullopt;
    }
    if (!typed || EncryptionDriver::reads(head.type))
        return runDriven(this, std::move(bytes));
    const std::optional<RawServerFrame> raw = RawServerFrame::decode(bytes);
    bytes = QByteArray();
    if (raw)
        handle(ServerFrame(*raw));
    return std::nullopt;  // not a frame of ours: dropped without a word
}

QCoro::Task<> WorkspaceSession::runDriven(QPointer<WorkspaceSession> self, QByteArray bytes) {
    if (!self)
        co_return;
    auto passing =
        LiveChannel::throughDriver(&self->m_channel, self->m_e2e.get(), std::move(bytes));
    const std::optional<ServerFrame> frame = co_await passing;
    if (self && frame)
        self->handle(*frame);
}

void WorkspaceSession::dropClear(const char* what) {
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
        dropClear("output");
        return;
    }
    deliverOutputBytes(content);
    setState(State::ready(true));
}

void WorkspaceSession::processClose(int code, const std::optional<QString>& reason) {
    qCWarning(logAttach).noquote() << QStringLiteral("socket died code=%1 http=- reason=%2")
                                          .arg(code)
                                          .arg(reason.value_or(QStringLiteral("-")));
    if (code == kCloseTooMuchData) {
        m_e2e->socketClosed();
        setState(State::stuck(kReplayTooLarge, 4500));
        return;
    }
    handleClose(code, reason);
}

// Frames.

void WorkspaceSession::handle(const ServerFrame& frame) {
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
        if (!snapshot->content.isEmpty() && !encrypted) {
            m_terminal->clearForReplay();
            emit_(snapshot->content);
        } else if (!snapshot->content.isEmpty()) {
            dropClear("snapshot");
        }
        if (snapshot->enc)
            m_e2e->openSnapshot(*snapshot->enc, snapshot->seq.value_or(0));
    } else if (std::holds_alternative<ServerFrame::Pong>(frame.value)) {
        m_channel.setHealth(Health::healthy);
    } else if (auto* error = std::get_if<ServerFrame::Error>(&frame.value)) {
        if (!m_lastErrorCode) {
            m_lastErrorCode = error->code;
            m_lastErrorMessage = error->message;
        }
        setLiveError(LiveError{error->code, error->message});
    } else if (std::holds_alternative<ServerFrame::EncryptedOutput>(frame.value)) {
        setState(State::closed(kHostEncrypts));
        teardownSocket();
    }
}

void WorkspaceSession::handleAttached(const ServerFrame::Attached& attached) {
    QPointer<WorkspaceSession> self(this);
    m_e2e->requestSnapshot = [self] {
        if (self)
            self->send(ClientFrame::snapshotRequest());
    };
    const bool encrypted = m_target && m_target->e2eEnabled;
    m_attached = true;
    Q_EMIT this->attached();
    // On an encrypted workspace only a sealed snapshot may paint the screen.
    const bool writeClear = !attached.initialContent.isEmpty() && !encrypted;
    if (writeClear) {
        m_terminal->clearForReplay();
        emit_(attached.initialContent);
    } else if (!attached.initialContent.isEmpty()) {
        dropClear("initial content");
    }
    if (attached.enc)
        m_e2e->openSnapshot(*attached.enc, attached.seq.value_or(0));
    else if (!writeClear && m_e2e->hasSession())
        m_e2e->setSnapshotMissing(true);
    setState(State::ready(writeClear || attached.enc.has_value()));
    qCInfo(logAttach).noquote()
        << QStringLiteral("attach ack — attempt reset from %1").arg(m_channel.attempt());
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
            m_reauthConsumed = true;
            // The server just refused this token: refresh it before the next socket.
            connectSocket(true);
            break;
        case D::reconnect:
        case D::giveUp:
            if (decision.controlPlaneRestarting) {
                setControlPlaneDown(true);
                m_channel.setAttempt(0);
            }
            scheduleReconnect(decision);
            break;
    }
}

void WorkspaceSession::scheduleReconnect(const ReconnectPolicy::Decision& next) {
    qCInfo(logAttach).noquote()
        << QStringLiteral("scheduleReconnect attempt=%1").arg(m_channel.attempt());
    QPointer<WorkspaceSession> self(this);
    if (next.kind == ReconnectPolicy::Decision::Kind::giveUp) {
        setState(State::closed(kGiveUp));
        if (m_probe)
            m_probe([self](bool down) {
                if (self && down && self->m_state == State::closed(kGiveUp))
                    self->setState(State::closed(kStillUpdating));
            });
        return;
    }
    m_channel.setAttempt(next.attempt);
    m_channel.setReconnectDelay(next.delayMs);
    setState(State::reconnecting(next.attempt));
    m_channel.scheduleReconnect(next.delayMs);
    if (m_probe)
        m_probe([self](bool down) {
            if (self)
                self->setControlPlaneDown(down);
        });
}

void WorkspaceSession::teardown() {
    teardownSocket();
    m_channel.resetPane();
    m_e2e->teardown();
    setState(State::idle());
    m_channel.setHealth(Health::unknown);
    m_target.reset();
    makeTerminal();
    setPainted(false);
    m_channel.setReconnectDelay(0);
    setControlPlaneDown(false);
    setLiveError(std::nullopt);
    m_channel.forgetSize();
    Q_EMIT changed();  // a new terminal
}

void WorkspaceSession::manualReconnect() {
    if (m_state.kind == State::Kind::sessionEnded)
        return;
    m_channel.setAttempt(0);
    m_reauthConsumed = false;
    setControlPlaneDown(false);
    teardownSocket();
    m_lastErrorCode.reset();
    m_lastErrorMessage.reset();
    setLiveError(std::nullopt);
    beginConnect();
}

// Terminal side.

void WorkspaceSession::makeTerminal() {
    if (m_terminal) {
        m_terminal->disconnect(this);
        m_terminal->emulator().disconnect(this);
    }
    m_terminal = std::make_shared<TerminalBuffer>();
    // The one road from the terminal to the program: typed keys, pastes and the
    // terminal's answers, whether or not a pane shows it.
    connect(m_terminal.get(), &TerminalBuffer::input, this, &WorkspaceSession::sendInput);
    // Each parsed slice may bring the backlog under the mark where reading resumes.
    connect(&m_terminal->emulator(), &TerminalEmulator::damaged, this,
            [this] { m_channel.updateReading(); });
}

void WorkspaceSession::emit_(const QString& text) {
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

void WorkspaceSession::viewportChanged(int cols, int rows) {
    m_channel.viewportChanged(cols, rows);
}

void WorkspaceSession::send(const ClientFrame& frame) {
    m_channel.send(frame);
}

void WorkspaceSession::sendRaw(const QString& text) {
    m_channel.send(text.toUtf8());
}

void WorkspaceSession::sendInput(const QByteArray& utf8) {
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
