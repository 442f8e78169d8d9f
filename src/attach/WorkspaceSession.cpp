#include "attach/WorkspaceSession.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QWebSocket>
#include <cmath>

#include "attach/APIClientAttachAuth.h"
#include "attach/CloseCodes.h"
#include "attach/ControlPlaneHealth.h"
#include "platform/Cancellation.h"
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
const QString kTranscriptMarker = QStringLiteral("\"type\":\"transcript_");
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

QString WorkspaceSession::LiveError::label() const {
    if (code == QLatin1String("e2e_cleartext_dropped"))
        return QStringLiteral("Encrypted session broken — output withheld. Restart the workspace.");
    if (!message || message->isEmpty())
        return code;
    return code + QStringLiteral(": ") + *message;
}

WorkspaceSession::WorkspaceSession(AttachAuth& auth, std::unique_ptr<EncryptionDriver> driver,
                                   Clock& clock, QObject* parent)
    : QObject(parent),
      m_auth(auth),
      m_e2e(std::move(driver)),
      m_clock(clock),
      m_attachUrl(
          [](const QString& id) { return Endpoints::attach(id, Endpoints::AttachKind::agent); }),
      m_probe([](std::function<void(bool)> done) { ControlPlaneHealth::probe(std::move(done)); }) {
    QPointer<WorkspaceSession> self(this);
    m_e2e->sendRaw = [self](const QString& text) {
        if (self)
            self->sendRaw(text);
    };
    m_e2e->writeOutput = [self](const QString& text) {
        if (self)
            self->deliverOutput(text);
    };
    m_e2e->clearScreen = [self] {
        if (self)
            self->emit_(QString::fromLatin1(kScreenClear));
    };
    m_e2e->keyReady = [self] {
        if (self && self->m_conversation) {
            self->m_conversation->setKeyReady(true);
            self->m_conversation->subscribe();
        }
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

void WorkspaceSession::setConversation(ConversationLink* conversation) {
    m_conversation = conversation;
    if (!m_conversation)
        return;
    QPointer<WorkspaceSession> self(this);
    m_conversation->send = [self](const QString& text) {
        if (self)
            self->sendRaw(text);
    };
}

// Observed setters: notify only on a real change.

void WorkspaceSession::setState(State state) {
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT changed();
}

void WorkspaceSession::setHealth(Health health) {
    if (health == m_health)
        return;
    m_health = health;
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

void WorkspaceSession::setAttempt(int attempt) {
    if (attempt == m_attempt)
        return;
    m_attempt = attempt;
    Q_EMIT changed();
}

void WorkspaceSession::setReconnectDelay(int ms) {
    if (ms == m_reconnectDelayMs)
        return;
    m_reconnectDelayMs = ms;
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
    setAttempt(0);
    m_reauthConsumed = false;
    m_didJiggle = false;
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
    qCInfo(logAttach).noquote() << QStringLiteral("beginConnect attempt=%1").arg(m_attempt);
    setState(State::connecting());
    detach(runPreflight(this, ++m_preflightGen, *m_target), "attach preflight");
}

QCoro::Task<> WorkspaceSession::runPreflight(QPointer<WorkspaceSession> self, quint64 gen,
                                             AttachTarget target) {
    if (!self)
        co_return;
    EncryptionDriver* driver = self->m_e2e.get();
    auto pending = driver->preflight(target);
    const EncryptionDriver::Preflight result = co_await pending;
    if (!self || gen != self->m_preflightGen)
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
    // The connect task belongs to the session: a teardown or a new open cancels it, so a
    // refresh that finishes late never opens a socket nobody owns.
    detach(runConnect(this, ++m_connectGen, m_target->id, forceRefresh), "attach connect");
}

QCoro::Task<> WorkspaceSession::runConnect(QPointer<WorkspaceSession> self, quint64 gen, QString id,
                                           bool forceRefresh) {
    if (!self)
        co_return;
    AttachAuth* auth = &self->m_auth;
    if (forceRefresh) {
        auto refreshing = auth->forceRefresh();
        co_await refreshing;
    } else {
        auto refreshing = auth->refreshIfNeeded();
        co_await refreshing;
    }
    if (!self || gen != self->m_connectGen || !self->m_target || self->m_target->id != id)
        co_return;
    const std::optional<QString> token = auth->currentAccessToken();
    if (!token || token->isEmpty()) {
        self->setState(State::closed(QStringLiteral("not signed in")));
        co_return;
    }
    self->startSocket(*token);
}

void WorkspaceSession::startSocket(const QString& token) {
    if (m_socket) {
        // Never leave an earlier socket running behind the new one.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    ++m_socketGen;
    const QUrl url = m_attachUrl ? m_attachUrl(m_target->id) : QUrl();
    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // One frame can never be larger than the largest message (Qt's own frame limit is far
    // beyond what this app can hold).
    ws->setMaxAllowedIncomingMessageSize(quint64(kMaxMessage));
    ws->setMaxAllowedIncomingFrameSize(quint64(kMaxMessage));
    connect(ws, &QWebSocket::textMessageReceived, this,
            [this, ws](const QString& text) { onSocketText(ws, text); });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] { onSocketGone(ws); });
    connect(ws, &QWebSocket::connected, this, [this, ws] {
        if (ws != m_socket)
            return;
        for (const QString& text : std::exchange(m_outbox, {}))
            ws->sendTextMessage(text);
    });
    m_socket = ws;
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(60000);
    ws->open(request);
    m_e2e->socketOpened();
    if (m_cachedCols > 0 && m_cachedRows > 0)
        send(ClientFrame::resize(m_cachedCols, m_cachedRows));
    startHeartbeat();
    Q_EMIT changed();
}

void WorkspaceSession::teardownSocket() {
    if (m_conversation) {
        m_conversation->setAttached(false);
        m_conversation->setKeyReady(false);
    }
    ++m_reconnectGen;
    ++m_preflightGen;
    ++m_connectGen;
    stopHeartbeat();
    ++m_socketGen;
    m_inbox.clear();
    m_outbox.clear();
    if (m_socket) {
        QWebSocket* ws = std::exchange(m_socket, nullptr);
        ws->disconnect(this);
        ws->close(QWebSocketProtocol::CloseCodeGoingAway);
        ws->deleteLater();
        Q_EMIT changed();
    }
}

// Receiving: every item goes through one ordered pump, so a frame the encryption driver
// takes its time over is never overtaken by the frames behind it.

void WorkspaceSession::onSocketText(QWebSocket* socket, const QString& text) {
    if (socket != m_socket)
        return;
    m_inbox.push_back({m_socketGen, false, text, 0, std::nullopt});
    pumpInbox();
}

void WorkspaceSession::onSocketGone(QWebSocket* socket) {
    if (socket != m_socket)
        return;
    int code = int(socket->closeCode());
    QString reason = socket->closeReason();
    // Qt's socket refuses the close codes it does not list (1012 "service restart", 1013
    // "try again later", 1014 "bad gateway": all a server-side restart or overload) and
    // reports a protocol error without the code. Take such a close as the restart it was.
    if (code == int(QWebSocketProtocol::CloseCodeProtocolError) &&
        reason.startsWith(QLatin1String("Invalid close code"))) {
        code = 1012;
        reason.clear();
    }
    Inbound item;
    item.socketGen = m_socketGen;
    item.isClose = true;
    item.closeCode = code;
    if (!reason.isEmpty())
        item.closeReason = reason;
    m_inbox.push_back(std::move(item));
    pumpInbox();
}

void WorkspaceSession::pumpInbox() {
    if (m_pumping)
        return;
    m_pumping = true;
    detach(runPump(this), "attach receive");
}

QCoro::Task<> WorkspaceSession::runPump(QPointer<WorkspaceSession> self) {
    while (self && !self->m_inbox.empty()) {
        Inbound item = std::move(self->m_inbox.front());
        self->m_inbox.pop_front();
        if (item.socketGen != self->m_socketGen)
            continue;  // a replaced or torn-down socket says nothing
        if (item.isClose) {
            self->processClose(item);
            continue;
        }
        EncryptionDriver* driver = self->m_e2e.get();
        auto consuming = driver->consume(item.text);
        const EncryptionDriver::Disposition disposition = co_await consuming;
        if (!self)
            co_return;
        if (item.socketGen != self->m_socketGen ||
            disposition == EncryptionDriver::Disposition::consumed)
            continue;
        if (item.text.contains(kTranscriptMarker)) {
            if (self->m_conversation)
                self->m_conversation->ingest(item.text);
            continue;
        }
        // One form of a large frame at a time: the text goes once its bytes exist, and the
        // bytes once they are decoded.
        std::optional<RawServerFrame> raw;
        {
            const QByteArray bytes = std::exchange(item.text, QString()).toUtf8();
            raw = RawServerFrame::decode(bytes);
        }
        if (!raw)
            continue;  // not a frame of ours: dropped without a word
        self->handle(ServerFrame(*raw));
    }
    if (self)
        self->m_pumping = false;
}

void WorkspaceSession::processClose(const Inbound& item) {
    // The socket is over: let it go now; the next try opens a new one.
    if (m_socket) {
        QWebSocket* ws = std::exchange(m_socket, nullptr);
        ws->disconnect(this);
        ws->deleteLater();
        ++m_socketGen;
        m_outbox.clear();
        Q_EMIT changed();
    }
    qCWarning(logAttach).noquote() << QStringLiteral("socket died code=%1 http=- reason=%2")
                                          .arg(item.closeCode)
                                          .arg(item.closeReason.value_or(QStringLiteral("-")));
    if (item.closeCode == kCloseTooMuchData) {
        stopHeartbeat();
        m_e2e->socketClosed();
        setState(State::stuck(kReplayTooLarge, 4500));
        return;
    }
    handleClose(item.closeCode, item.closeReason);
}

// Frames.

void WorkspaceSession::handle(const ServerFrame& frame) {
    const bool encrypted = m_target && m_target->e2eEnabled;
    if (auto* attached = std::get_if<ServerFrame::Attached>(&frame.value)) {
        handleAttached(*attached);
    } else if (auto* output = std::get_if<ServerFrame::Output>(&frame.value)) {
        // An encrypted workspace shows only what its channel opened; clear output is refused.
        if (encrypted)
            return;
        deliverOutput(output->text);
        setState(State::ready(true));
    } else if (auto* snapshot = std::get_if<ServerFrame::LateSnapshot>(&frame.value)) {
        if (!snapshot->content.isEmpty() && !encrypted) {
            emit_(QString::fromLatin1(kScreenClear));
            emit_(snapshot->content);
        }
        if (snapshot->enc)
            m_e2e->openSnapshot(*snapshot->enc, snapshot->seq.value_or(0));
    } else if (std::holds_alternative<ServerFrame::Pong>(frame.value)) {
        setHealth(Health::healthy);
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
    if (m_conversation) {
        m_conversation->setEncrypted(encrypted);
        m_conversation->setAttached(true);
        m_conversation->subscribe();
    }
    // On an encrypted workspace only a sealed snapshot may paint the screen.
    const bool writeClear = !attached.initialContent.isEmpty() && !encrypted;
    if (writeClear) {
        emit_(QString::fromLatin1(kScreenClear));
        emit_(attached.initialContent);
    }
    if (attached.enc)
        m_e2e->openSnapshot(*attached.enc, attached.seq.value_or(0));
    else if (!writeClear && m_e2e->hasSession())
        m_e2e->setSnapshotMissing(true);
    setState(State::ready(writeClear || attached.enc.has_value()));
    qCInfo(logAttach).noquote()
        << QStringLiteral("attach ack — attempt reset from %1").arg(m_attempt);
    setAttempt(0);
    setControlPlaneDown(false);
    setLiveError(std::nullopt);
    if (!m_didJiggle) {
        m_didJiggle = true;
        detach(runFirstJiggle(this), "attach jiggle");
    }
}

QCoro::Task<> WorkspaceSession::runFirstJiggle(QPointer<WorkspaceSession> self) {
    Clock* clock = &self->m_clock;
    auto sleeping = clock->sleep(kJiggleDelay);
    co_await sleeping;
    if (self)
        self->jiggle();
}

void WorkspaceSession::jiggle() {
    if (m_cachedCols < 2)
        return;
    send(ClientFrame::resize(m_cachedCols - 1, m_cachedRows));
    detach(runJiggleRestore(this), "attach jiggle restore");
}

QCoro::Task<> WorkspaceSession::runJiggleRestore(QPointer<WorkspaceSession> self) {
    Clock* clock = &self->m_clock;
    auto sleeping = clock->sleep(kJiggleRestore);
    co_await sleeping;
    if (self)
        self->send(ClientFrame::resize(self->m_cachedCols, self->m_cachedRows));
}

// Closes and reconnection.

QString WorkspaceSession::detailed(const QString& label) const {
    if (m_lastErrorMessage && !m_lastErrorMessage->isEmpty())
        return label + QStringLiteral(" (") + *m_lastErrorMessage + QStringLiteral(")");
    return label;
}

void WorkspaceSession::handleClose(int numeric, const std::optional<QString>& reason) {
    qCInfo(logAttach).noquote() << QStringLiteral("close numeric=%1 reason=%2 lastErr=%3 state=%4")
                                       .arg(numeric)
                                       .arg(reason.value_or(QStringLiteral("-")))
                                       .arg(m_lastErrorCode.value_or(QStringLiteral("nil")))
                                       .arg(m_state.describe());
    stopHeartbeat();
    m_e2e->socketClosed();
    setLiveError(std::nullopt);
    using K = State::Kind;
    if (m_state.kind == K::sessionEnded || m_state.kind == K::e2eBlocked ||
        m_state.kind == K::awaitingE2ETrust)
        return;
    const CloseClass cls = CloseCodes::classify(numeric, reason, m_lastErrorCode);
    if (auto* terminal = std::get_if<CloseClass::Terminal>(&cls.value)) {
        setState(State::closed(detailed(terminal->label)));
    } else if (auto* stuck = std::get_if<CloseClass::Stuck>(&cls.value)) {
        setState(State::stuck(detailed(stuck->label), stuck->code));
    } else if (cls.is<CloseClass::Retry>()) {
        scheduleReconnect();
    } else if (cls.is<CloseClass::Reauthenticate>()) {
        if (!m_reauthConsumed) {
            m_reauthConsumed = true;
            // The server just refused this token: refresh it before the next socket.
            connectSocket(true);
        } else {
            setState(State::closed(QStringLiteral("unauthenticated")));
        }
    } else if (cls.is<CloseClass::Restart>()) {
        setControlPlaneDown(true);
        setAttempt(0);
        scheduleReconnect();
    }
}

void WorkspaceSession::scheduleReconnect() {
    qCInfo(logAttach).noquote() << QStringLiteral("scheduleReconnect attempt=%1").arg(m_attempt);
    QPointer<WorkspaceSession> self(this);
    if (m_attempt > kMaxTries - 1) {
        setState(State::closed(kGiveUp));
        if (m_probe)
            m_probe([self](bool down) {
                if (self && down && self->m_state == State::closed(kGiveUp))
                    self->setState(State::closed(kStillUpdating));
            });
        return;
    }
    const int delay = std::min(500 << m_attempt, 10000);
    setAttempt(m_attempt + 1);
    setReconnectDelay(delay);
    setState(State::reconnecting(m_attempt));
    detach(runReconnect(this, ++m_reconnectGen, delay), "attach reconnect");
    if (m_probe)
        m_probe([self](bool down) {
            if (self)
                self->setControlPlaneDown(down);
        });
}

QCoro::Task<> WorkspaceSession::runReconnect(QPointer<WorkspaceSession> self, quint64 gen,
                                             int delayMs) {
    Clock* clock = &self->m_clock;
    auto sleeping = clock->sleep(std::chrono::milliseconds(delayMs));
    co_await sleeping;
    if (!self || gen != self->m_reconnectGen)
        co_return;
    self->teardownSocket();
    self->m_lastErrorCode.reset();
    self->m_lastErrorMessage.reset();
    self->setLiveError(std::nullopt);
    self->beginConnect();
}

void WorkspaceSession::teardown() {
    teardownSocket();
    ++m_offScreenGen;
    m_offScreenPending = false;
    m_paneOnScreen = true;
    m_e2e->teardown();
    setState(State::idle());
    setHealth(Health::unknown);
    m_target.reset();
    const bool hadTerminal = m_terminal != nullptr;
    m_terminal.reset();
    m_pending.clear();
    setPainted(false);
    setReconnectDelay(0);
    setControlPlaneDown(false);
    setLiveError(std::nullopt);
    m_cachedCols = 0;
    m_cachedRows = 0;
    if (hadTerminal)
        Q_EMIT changed();
}

void WorkspaceSession::manualReconnect() {
    if (m_state.kind == State::Kind::sessionEnded)
        return;
    setAttempt(0);
    m_reauthConsumed = false;
    setControlPlaneDown(false);
    teardownSocket();
    m_lastErrorCode.reset();
    m_lastErrorMessage.reset();
    setLiveError(std::nullopt);
    beginConnect();
}

// Terminal side.

void WorkspaceSession::attach(std::shared_ptr<TerminalBridge> terminal) {
    m_terminal = std::move(terminal);
    if (m_terminal && !m_pending.isEmpty())
        m_terminal->write(std::exchange(m_pending, {}));
    Q_EMIT changed();
}

void WorkspaceSession::emit_(const QString& text) {
    if (m_terminal)
        m_terminal->write(text);
    else
        m_pending += text;
}

void WorkspaceSession::deliverOutput(const QString& text) {
    if (text.isEmpty())
        return;
    setPainted(true);
    emit_(text);
}

void WorkspaceSession::viewportChanged(int cols, int rows) {
    if (cols <= 0 || rows <= 0)
        return;
    if (cols == m_cachedCols && rows == m_cachedRows)
        return;
    m_cachedCols = cols;
    m_cachedRows = rows;
    send(ClientFrame::resize(cols, rows));
}

void WorkspaceSession::send(const ClientFrame& frame) {
    sendRaw(QString::fromUtf8(frame.encode()));
}

void WorkspaceSession::sendRaw(const QString& text) {
    if (!m_socket)
        return;
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(text);
    else
        m_outbox.push_back(text);  // sent once the handshake completes
}

void WorkspaceSession::sendInput(const QString& text) {
    if (m_e2e->sendInput(text))
        return;
    if (!m_socket)
        return;  // keys typed without a socket are not kept for later
    send(ClientFrame::input(text));
}

// Texts.

std::optional<QString> WorkspaceSession::reconnectLine() const {
    if (m_state.kind != State::Kind::reconnecting)
        return std::nullopt;
    const long seconds = std::lround(m_reconnectDelayMs / 1000.0);
    if (m_controlPlaneDown)
        return QStringLiteral("Varnu is updating — reconnecting in %1s…").arg(seconds);
    return QStringLiteral("Reconnecting in %1s… (%2/%3)")
        .arg(seconds)
        .arg(m_state.attempt)
        .arg(kMaxTries);
}

QString WorkspaceSession::bootLine() const {
    if (auto line = reconnectLine())
        return *line;
    if (m_state.kind == State::Kind::ready)
        return QStringLiteral("Restoring your session");
    if (m_target && m_target->e2eEnabled)
        return QStringLiteral("Opening the encrypted channel");
    return QStringLiteral("Connecting to the agent");
}

// Heartbeat and visibility.

void WorkspaceSession::startHeartbeat() {
    stopHeartbeat();
    m_pingSeq = 0;
    m_heartbeatRunning = true;
    detach(runHeartbeat(this, ++m_heartbeatGen), "attach heartbeat");
}

void WorkspaceSession::stopHeartbeat() {
    ++m_heartbeatGen;
    m_heartbeatRunning = false;
}

QCoro::Task<> WorkspaceSession::runHeartbeat(QPointer<WorkspaceSession> self, quint64 gen) {
    for (;;) {
        if (!self || gen != self->m_heartbeatGen)
            co_return;
        ++self->m_pingSeq;
        self->send(ClientFrame::ping(self->m_pingSeq));
        Clock* clock = &self->m_clock;
        auto sleeping = clock->sleep(kPingPeriod);
        co_await sleeping;
    }
}

void WorkspaceSession::resumeHeartbeat() {
    if (!m_socket || m_state.kind != State::Kind::ready)
        return;
    if (!m_heartbeatRunning) {
        setHealth(Health::unknown);
        startHeartbeat();
        return;
    }
    ++m_pingSeq;
    send(ClientFrame::ping(m_pingSeq));
}

void WorkspaceSession::pauseHeartbeat() {
    stopHeartbeat();
    if (m_state.kind == State::Kind::ready)
        setHealth(Health::paused);
}

void WorkspaceSession::applyVisibilityRule() {
    if (m_appVisible && m_paneOnScreen)
        resumeHeartbeat();
    else
        pauseHeartbeat();
}

void WorkspaceSession::paneCameOnScreen() {
    ++m_offScreenGen;
    m_offScreenPending = false;
    m_paneOnScreen = true;
    applyVisibilityRule();
}

void WorkspaceSession::paneWentOffScreen() {
    m_offScreenPending = true;
    detach(runOffScreenCheck(this, ++m_offScreenGen), "attach off-screen check");
}

QCoro::Task<> WorkspaceSession::runOffScreenCheck(QPointer<WorkspaceSession> self, quint64 gen) {
    Clock* clock = &self->m_clock;
    auto sleeping = clock->sleep(kOffScreenDebounce);
    co_await sleeping;
    if (!self || gen != self->m_offScreenGen)
        co_return;
    self->m_offScreenPending = false;
    self->m_paneOnScreen = false;
    self->applyVisibilityRule();
}

void WorkspaceSession::appVisibilityChanged(bool visible) {
    if (visible == m_appVisible)
        return;
    m_appVisible = visible;
    applyVisibilityRule();
}

}  // namespace varnu
