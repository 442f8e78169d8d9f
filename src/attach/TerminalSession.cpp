/*
 * Joins a socket channel, an encryption driver and a terminal buffer, and routes what passes
 * between them. A preflight asks the driver first and connects only when it answers ready or not
 * encrypted. A message given to readFrame is decoded on the spot or goes through the driver; both
 * ways end in handle, which deals with pongs and errors and leaves other frames to the subclass.
 * Work that may finish late holds a QPointer, and the preflight a ticket as well, checked before
 * the session is touched.
 */
#include "attach/TerminalSession.h"

#include <utility>

#include "attach/AttachAuth.h"
#include "platform/Diagnostics.h"

namespace varnu {

namespace {
// The close code a socket reports when a message went over the size limit.
constexpr int kTerminalCloseTooMuchData = 1009;
}  // namespace

// Code "denied" with message "no access" gives "denied: no access"; a missing or empty message
// gives the code alone, without the colon.
QString TerminalSession::LiveError::label() const {
    if (!message || message->isEmpty())
        return code;
    return code + QStringLiteral(": ") + *message;
}

TerminalSession::TerminalSession(AttachAuth& auth, std::unique_ptr<EncryptionDriver> driver,
                                 Clock& clock, std::function<QUrl(const QString&)> attachUrl,
                                 QObject* parent)
    : QObject(parent),
      m_e2e(std::move(driver)),
      m_attachUrl(std::move(attachUrl)),
      m_channel(auth, clock, [](int seq) { return ClientFrame::ping(seq).encode(); }) {
    // The terminal has to exist before the handlers below are set, since waitingElsewhere and
    // clearScreen use it unchecked.
    makeTerminal();
    connect(&m_channel, &LiveChannel::changed, this, &TerminalSession::changed);
    LiveChannel::Handlers handlers;
    handlers.received = [this](QByteArray& bytes) { return receive(bytes); };
    handlers.closed = [this](int code, const std::optional<QString>& reason) {
        qCWarning(logAttach).noquote() << QStringLiteral("socket died code=%1 http=- reason=%2")
                                              .arg(code)
                                              .arg(reason.value_or(QStringLiteral("-")));
        if (code == kTerminalCloseTooMuchData)
            replayTooLarge();  // reconnecting would fetch the same replay again
        else
            handleClose(code, reason);
    };
    handlers.opened = [this] { m_e2e->socketOpened(); };
    handlers.signedOut = [this] { showSignedOut(); };
    handlers.reconnectDue = [this] { reconnectNow(); };
    handlers.ready = [this] { return isReady(); };
    handlers.waitingElsewhere = [this] { return m_terminal->emulator().queuedBytes(); };
    m_channel.setHandlers(std::move(handlers));
    QPointer<TerminalSession> self(this);
    m_e2e->sendRaw = [self](const QByteArray& utf8) {
        if (self)
            self->m_channel.send(utf8);
    };
    m_e2e->clearScreen = [self] {
        if (self)
            self->m_terminal->clearForReplay();
    };
    m_e2e->mustDisconnect = [self](const E2EBlock& block) {
        if (!self)
            return;
        // The teardown comes before the report, so the blocked state is set last and nothing done
        // while closing the socket replaces it.
        self->teardownSocket();
        self->showBlocked(block);
    };
}

TerminalSession::~TerminalSession() = default;

void TerminalSession::reconnectNow() {
    teardownSocket();
    // Has to happen before the new connection: handle keeps only the first error code, so one left
    // over would decide what the next connection's close means.
    forgetLastError();
    setLiveError(std::nullopt);
    connectAgain();
}

// The encryption preflight.

void TerminalSession::preflight(AttachTarget target) {
    detach(runPreflight(this, m_preflight.begin(), std::move(target)), "attach preflight");
}

QCoro::Task<> TerminalSession::runPreflight(QPointer<TerminalSession> self,
                                            Generation::Ticket ticket, AttachTarget target) {
    if (!self)
        co_return;
    // Taken while the session is known to exist; after the wait below, the session is not touched
    // until it has been checked again.
    EncryptionDriver* driver = self->m_e2e.get();
    auto pending = driver->preflight(std::move(target));
    const EncryptionDriver::Preflight result = co_await pending;
    // During the wait the session may have been destroyed or the preflight cancelled; a late
    // answer must then neither open a socket nor change the state.
    if (!self || !self->m_preflight.isCurrent(ticket))
        co_return;
    qCInfo(logAttach).noquote() << "preflight -> " + result.describe();
    switch (result.readiness) {
        case EncryptionDriver::Readiness::ready:
        case EncryptionDriver::Readiness::notEncrypted:
            self->connectSocket(false);
            break;
        case EncryptionDriver::Readiness::blocked:
            self->showBlocked(result.block);
            break;
        case EncryptionDriver::Readiness::awaitingTrust:
            self->showAwaitingTrust();
            break;
    }
}

// Frames.

std::optional<QCoro::Task<>> TerminalSession::readFrame(const OutputFrameScan::Head& head,
                                                        QByteArray& bytes) {
    // A head that could not be placed goes to the driver too, whatever its type says. The bytes
    // are moved into the task, which leaves the caller's buffer given up on both roads.
    const bool typed = head.kind == OutputFrameScan::Head::Kind::typed;
    if (!typed || EncryptionDriver::reads(head.type))
        return runDriven(this, std::move(bytes));
    const std::optional<RawServerFrame> raw = RawServerFrame::decode(bytes);
    bytes = QByteArray();
    if (raw)
        handle(ServerFrame(*raw));
    return std::nullopt;  // not a frame of ours: dropped without a word
}

QCoro::Task<> TerminalSession::runDriven(QPointer<TerminalSession> self, QByteArray bytes) {
    if (!self)
        co_return;
    auto passing =
        LiveChannel::throughDriver(&self->m_channel, self->m_e2e.get(), std::move(bytes));
    const std::optional<ServerFrame> frame = co_await passing;
    if (self && frame)
        self->handle(*frame);
}

void TerminalSession::handle(const ServerFrame& frame) {
    if (std::holds_alternative<ServerFrame::Pong>(frame.value)) {
        m_channel.setHealth(Health::healthy);
    } else if (auto* error = std::get_if<ServerFrame::Error>(&frame.value)) {
        // Two records with different rules: after errors A and then B on one connection, the last
        // error code is still A, for judging the close, while the live error shown is B.
        if (!m_lastErrorCode) {
            m_lastErrorCode = error->code;
            m_lastErrorMessage = error->message;
        }
        setLiveError(LiveError{error->code, error->message});
    } else {
        handleFrame(frame);
    }
}

// The control plane's health.

void TerminalSession::followControlPlane() {
    // Without a probe neither this nor whenControlPlaneDown does anything, so the flag keeps its
    // value and `then` is not run.
    if (!m_probe)
        return;
    QPointer<TerminalSession> self(this);
    m_probe([self](bool down) {
        if (self)
            self->setControlPlaneDown(down);
    });
}

void TerminalSession::whenControlPlaneDown(std::function<void()> then) {
    if (!m_probe)
        return;
    QPointer<TerminalSession> self(this);
    m_probe([self, then = std::move(then)](bool down) {
        if (self && down)
            then();
    });
}

// The terminal.

void TerminalSession::makeTerminal() {
    // Others may share ownership of the old buffer and keep it alive. Cutting its connections
    // stops its typing and its parsing from reaching this session once the new terminal is in
    // place.
    if (m_terminal) {
        m_terminal->disconnect(this);
        m_terminal->emulator().disconnect(this);
    }
    m_terminal = std::make_shared<TerminalBuffer>();
    // The one road from the terminal to the program: typed keys, pastes and the
    // terminal's answers, whether or not a view shows it.
    connect(m_terminal.get(), &TerminalBuffer::input, this,
            [this](const QByteArray& utf8) { sendInput(utf8); });
    // Each parsed slice may bring the backlog under the mark where reading resumes.
    connect(&m_terminal->emulator(), &TerminalEmulator::damaged, this,
            [this] { m_channel.updateReading(); });
}

}  // namespace varnu
