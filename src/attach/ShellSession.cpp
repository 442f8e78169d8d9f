/*
 * Runs the plain shell of one workspace over an attach socket, as a state machine. Opening leads
 * through a preflight to connecting; the first message moves it to attaching and the attached
 * frame to ready. A close then leads to a retry, a token refresh, an automatic start of the shell
 * or a failure. Deadlines, the silence watchdog and the spawn request are coroutines holding a
 * ticket, and cancelling the ticket's Generation makes a late result harmless. In an encrypted
 * workspace the shell's output reaches the terminal only through the encryption driver.
 */
#include "attach/ShellSession.h"

#include <cmath>
#include <utility>

#include "attach/APIClientAttachAuth.h"
#include "attach/CloseCodes.h"
#include "attach/OutputFrameScan.h"
#include "attach/ReconnectPolicy.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "wire/APIError.h"
#include "wire/Endpoints.h"
#include "wire/JsonReader.h"

namespace varnu {

namespace {

// An error frame with this code sends the close to noShellIsRunning, whatever the close code is.
constexpr QByteArrayView kSessionGone = "session_gone";

// Names the phases that have a deadline, the same four as in deadlineOf.
// ShellFailure::phaseTimedOut picks its text by these strings, so both places must change
// together.
const char* phaseName(ShellSession::State::Kind kind) {
    using K = ShellSession::State::Kind;
    switch (kind) {
        case K::starting:
            return "starting";
        case K::securing:
            return "securing";
        case K::connecting:
            return "connecting";
        case K::attaching:
            return "attaching";
        default:
            return "";
    }
}

// A state without an entry here may last without limit, such as awaitingTrust, where the session
// waits for a person.
std::optional<std::chrono::milliseconds> deadlineOf(ShellSession::State::Kind kind) {
    using K = ShellSession::State::Kind;
    switch (kind) {
        case K::starting:
            return ShellSession::kStartingDeadline;
        case K::securing:
            return ShellSession::kSecuringDeadline;
        case K::connecting:
            return ShellSession::kConnectingDeadline;
        case K::attaching:
            return ShellSession::kAttachingDeadline;
        default:
            return std::nullopt;
    }
}

}  // namespace

QString ShellSession::State::describe() const {
    switch (kind) {
        case Kind::idle:
            return "idle";
        case Kind::starting:
        case Kind::securing:
        case Kind::connecting:
        case Kind::attaching:
            return QLatin1String(phaseName(kind));
        case Kind::awaitingTrust:
            return "awaitingTrust";
        case Kind::ready:
            return QStringLiteral("ready(sawOutput: %1)").arg(sawOutput);
        case Kind::reconnecting:
            return QStringLiteral("reconnecting(attempt: %1)").arg(attempt);
        case Kind::blocked:
            return block.kind == Block::Kind::e2e ? "blocked(e2e: " + block.e2e.title() + ")"
                                                  : QStringLiteral("blocked(sessionOver)");
        case Kind::failed:
            return "failed(" + failure.headline + ")";
    }
    return {};
}

ShellSession::ShellSession(AttachAuth& auth, std::unique_ptr<EncryptionDriver> driver, Clock& clock,
                           Spawn spawn, Workspace workspace, QObject* parent)
    : TerminalSession(
          auth, std::move(driver), clock,
          [](const QString& id) { return Endpoints::attach(id, Endpoints::AttachKind::shell); },
          parent),
      m_clock(clock),
      m_spawn(std::move(spawn)),
      m_workspace(std::move(workspace)) {
    // The driver keeps this callback, so it holds a guarded pointer: a call made after the session
    // is gone finds null and returns.
    QPointer<ShellSession> self(this);
    m_e2e->writeOutput = [self](const QByteArray& utf8) {
        if (!self || utf8.isEmpty())
            return;
        self->m_terminal->writeBytes(utf8);
        // Output the channel opened is output like any other: the shell is awake.
        self->m_silence.cancel();
        // Only ready and the silent failure move on to ready. In any other state the bytes are
        // written but the state is left alone, so opened output can't skip a phase or hide another
        // failure.
        if (self->m_state.kind == State::Kind::ready ||
            self->m_state == State::failed(ShellFailure::silent()))
            self->setState(State::ready(true));
    };
}

ShellSession::~ShellSession() {
    // Nobody is told of a session that is going: its views go with it or before it.
    blockSignals(true);
    teardownSocket();
    m_e2e->teardown();
}

void ShellSession::showSignedOut() {
    setState(State::failed(ShellFailure::signedOut()));
}

void ShellSession::showBlocked(const E2EBlock& block) {
    setState(State::blocked(Block{Block::Kind::e2e, block, {}}));
}

void ShellSession::showAwaitingTrust() {
    setState(State::of(State::Kind::awaitingTrust));
}

// Later steps read the workspace afresh: a changed e2eEnabled counts from the next plain output, a
// changed status from the next open or automatic start. A spawn already under way keeps its own
// copy.
void ShellSession::setWorkspace(const Workspace& workspace) {
    setObserved(m_workspace, workspace);
}

std::optional<QString> ShellSession::reconnectLine() const {
    if (m_state.kind != State::Kind::reconnecting)
        return std::nullopt;
    // lround takes halves away from zero, so a delay of 500 ms reads as 1s and not 0s; 1400 ms
    // reads as 1s too.
    const long seconds = std::lround(m_channel.reconnectDelayMs() / 1000.0);
    if (controlPlaneDown())
        return QStringLiteral("Varnu is updating — reconnecting in %1s…").arg(seconds);
    return QStringLiteral("Reconnecting in %1s… (%2/%3)")
        .arg(seconds)
        .arg(m_state.attempt)
        .arg(ReconnectPolicy::kMaxTries);
}

// Opening, phases and teardown.

void ShellSession::open() {
    // What an earlier opening left behind goes first. The used-up automatic start is among it;
    // were that flag kept, a reopened session would no longer start a missing shell by itself.
    teardownSocket();
    startTriesAfresh();
    m_channel.resetJiggle();
    m_didAutoStart = false;
    setAttachedAtLeastOnce(false);
    // A finished workspace is blocked before any preflight begins, and manualReconnect doesn't
    // leave a blocked state.
    if (isTerminal(m_workspace.status)) {
        setState(State::blocked(Block{Block::Kind::sessionOver, {}, m_workspace.status}));
        return;
    }
    m_preflight.cancel();
    // Entered before the preflight, so the time allowed for securing already runs while the
    // preflight is at work.
    if (m_workspace.e2eEnabled)
        enter(State::Kind::securing);
    preflight(attachTarget(m_workspace));
}

void ShellSession::enter(State::Kind phase) {
    setState(State::of(phase));
    // The cancel stands outside the condition so that a phase without a deadline also ends the one
    // before it.
    m_phase.cancel();
    if (const auto deadline = deadlineOf(phase))
        detach(runPhaseDeadline(this, m_phase.begin(), phase, *deadline), "shell phase deadline");
}

QCoro::Task<> ShellSession::runPhaseDeadline(QPointer<ShellSession> self, Generation::Ticket ticket,
                                             State::Kind phase, std::chrono::milliseconds after) {
    // After the co_await the session may be gone, so the clock is fetched before it and each later
    // use of self sits behind the null check.
    Clock* clock = &self->m_clock;
    auto sleeping = clock->sleep(after);
    co_await sleeping;
    // A deadline whose phase was left does nothing, even when it fires.
    if (!self || !self->m_phase.isCurrent(ticket) || self->m_state != State::of(phase))
        co_return;
    self->setState(
        State::failed(ShellFailure::phaseTimedOut(QLatin1String(phaseName(phase)), self->host())));
}

// Sets no state. Callers do that right afterwards, or the old phase would stay on view with its
// deadline cancelled and nothing left to end it.
void ShellSession::teardownSocket() {
    m_phase.cancel();
    m_silence.cancel();
    m_e2e->socketClosed();
    m_channel.closeSocket();
    m_channel.setHealth(Health::unknown);
}

void ShellSession::teardown() {
    m_preflight.cancel();
    m_phase.cancel();
    m_e2e->teardown();
    m_spawnTask.cancel();
    // A cancelled runSpawn returns at its ticket check before it clears this flag. Unless it is
    // cleared here, spawnShell would take the old request for a running one and refuse to start
    // another.
    setSpawning(false);
    teardownSocket();
    setState(State{});
    makeTerminal();
    m_channel.forgetSize();
    setAttachedAtLeastOnce(false);
    setLiveError(std::nullopt);
    setControlPlaneDown(false);
    m_channel.setReconnectDelay(0);
    Q_EMIT changed();  // a new terminal
}

void ShellSession::manualReconnect() {
    if (m_state.kind == State::Kind::blocked)
        return;
    // A press of the button counts as a new beginning: the tries and the one automatic start are
    // given back and the wait is dropped.
    startTriesAfresh();
    setControlPlaneDown(false);
    m_channel.setReconnectDelay(0);
    m_didAutoStart = false;
    reconnectNow();
}

// Connecting and receiving.

void ShellSession::connectSocket(bool forceRefresh) {
    enter(State::Kind::connecting);
    // The last error belongs to the connection before this one. If a session_gone were kept,
    // handleClose would take the next close, whatever its cause, for a missing shell.
    forgetLastError();
    m_channel.connectTo(attachUrl(m_workspace.id), forceRefresh);
}

// Every message is taken in the channel's order, so a frame the encryption driver takes its
// time over is never overtaken by the frames behind it.
std::optional<QCoro::Task<>> ShellSession::receive(QByteArray& bytes) {
    // The first message of whatever kind shows that the socket is open, so the attaching deadline
    // takes over from the connecting one.
    if (m_state.kind == State::Kind::connecting)
        enter(State::Kind::attaching);
    const OutputFrameScan::Head head = OutputFrameScan::readHead(bytes);
    // Plain output takes a short way: bytes goes to the terminal at once, no ServerFrame is built,
    // and nullopt tells the channel there is nothing to wait for.
    if (head.kind == OutputFrameScan::Head::Kind::plainOutput) {
        showOutput(bytes);
        return std::nullopt;
    }
    return readFrame(head, bytes);
}

// No retry is scheduled, since attaching again would fetch the same replay.
void ShellSession::replayTooLarge() {
    teardownSocket();
    setState(State::failed(ShellFailure::oversized(host())));
}

// Frame kinds not named here pass through without effect.
void ShellSession::handleFrame(const ServerFrame& frame) {
    if (auto* attached = std::get_if<ServerFrame::Attached>(&frame.value)) {
        handleAttached(*attached);
    } else if (auto* output = std::get_if<ServerFrame::Output>(&frame.value)) {
        showOutput(output->text.toUtf8());
    } else if (std::holds_alternative<ServerFrame::EncryptedOutput>(frame.value)) {
        teardownSocket();
        setState(State::failed(ShellFailure::sealedOutput()));
    }
}

void ShellSession::showOutput(const QByteArray& utf8) {
    // An encrypted workspace shows only what its channel opened.
    if (m_workspace.e2eEnabled)
        return;
    m_terminal->writeBytes(utf8);
    m_silence.cancel();
    // This also brings a shell back from the silent failure, which leaves the socket open.
    setState(State::ready(true));
}

void ShellSession::handleAttached(const ServerFrame::Attached& attached) {
    setAttachedAtLeastOnce(true);
    // The count of tries goes back to 0 on a completed attach, not on an open socket. A connection
    // that opens and closes without attaching therefore still uses up tries.
    m_channel.setAttempt(0);
    // An encrypted workspace ignores plain initial content, by the same rule as in showOutput.
    const bool content = !attached.initialContent.isEmpty() && !m_workspace.e2eEnabled;
    if (content) {
        // The replay brings back earlier output, so the old text is cleared first; otherwise a
        // reconnect would show it twice.
        m_terminal->clearForReplay();
        m_terminal->write(attached.initialContent);
    } else {
        m_terminal->write(QString::fromLatin1(TerminalBuffer::kScreenClear));
    }
    // Comes after the screen is cleared above, or the text the driver opens could be wiped again.
    // A missing seq counts as 0.
    if (attached.enc)
        m_e2e->openSnapshot(*attached.enc, attached.seq.value_or(0));
    // An envelope counts as output even before it is opened. An attach with empty content and no
    // envelope gives ready(false) and arms the watchdog.
    const bool sawOutput = content || attached.enc.has_value();
    setState(State::ready(sawOutput));
    setLiveError(std::nullopt);
    setControlPlaneDown(false);
    if (sawOutput)
        m_silence.cancel();
    else
        armSilenceWatchdog();
    m_channel.jiggleOnce(2);
}

void ShellSession::armSilenceWatchdog() {
    detach(runSilence(this, m_silence.begin()), "shell silence watchdog");
}

QCoro::Task<> ShellSession::runSilence(QPointer<ShellSession> self, Generation::Ticket ticket) {
    Clock* clock = &self->m_clock;
    auto sleeping = clock->sleep(kSilence);
    co_await sleeping;
    // Output that came meanwhile has made the state ready(true), and typing has cancelled the
    // ticket; either one keeps the silence message away.
    if (!self || !self->m_silence.isCurrent(ticket) || self->m_state != State::ready(false))
        co_return;
    // The socket stays open: keystrokes still reach the shell.
    self->setState(State::failed(ShellFailure::silent()));
}

// Closes, reconnects and starting the shell.

void ShellSession::handleClose(int numeric, const std::optional<QString>& reason) {
    m_silence.cancel();
    m_e2e->socketClosed();
    m_channel.setHealth(Health::unknown);
    setLiveError(std::nullopt);
    // The socket's leftovers are cleared in any case, but a blocked session keeps its block and
    // its reason isn't replaced by a disconnect text.
    if (m_state.kind == State::Kind::blocked)
        return;
    std::optional<QString> detail;
    if (m_lastErrorMessage && !m_lastErrorMessage->isEmpty())
        detail = m_lastErrorMessage;
    // Tested before the close is classified: attaching again can't succeed while no shell exists,
    // so this leads to starting one and not to a retry.
    if (m_lastErrorCode && *m_lastErrorCode == QLatin1String(kSessionGone)) {
        noShellIsRunning();
        return;
    }
    const CloseClass cls = CloseCodes::classify(numeric, reason, m_lastErrorCode);
    const std::optional<int> code = CloseCodes::resolveCode(numeric, reason, m_lastErrorCode);
    if (cls.is<CloseClass::Retry>()) {
        // A 4429 close waits at least kRateLimitedWaitMs, while 0 sets no minimum beyond the usual
        // backoff.
        scheduleReconnect(code == 4429 ? kRateLimitedWaitMs : 0);
    } else if (cls.is<CloseClass::Reauthenticate>()) {
        // A refused token is refreshed and tried again at once, without backoff. The flag stops a
        // second refusal from doing the same, which could otherwise go round without a pause.
        if (!m_reauthConsumed) {
            m_reauthConsumed = true;
            connectSocket(true);  // the server just refused this token
        } else {
            setState(State::failed(
                ShellFailure::closed(QStringLiteral("unauthenticated"), detail, host())));
        }
    } else if (cls.is<CloseClass::Restart>()) {
        setControlPlaneDown(true);
        // Reset before the retry is scheduled, so a service that keeps restarting doesn't use up
        // the tries meant for a host that won't answer.
        m_channel.setAttempt(0);
        scheduleReconnect(kRestartWaitMs);
    } else if (auto* stuck = std::get_if<CloseClass::Stuck>(&cls.value)) {
        if (code == 4500)
            setState(State::failed(ShellFailure::lostPTY(host(), detail)));
        else if (code == 4412)
            setState(State::failed(ShellFailure::notRegistered(host(), detail)));
        else
            setState(State::failed(ShellFailure::closed(stuck->label, detail, host())));
    } else if (auto* terminal = std::get_if<CloseClass::Terminal>(&cls.value)) {
        // 4412 is looked for in both this branch and the one above, so the approval text shows
        // whichever class the close was given.
        if (code == 4412)
            setState(State::failed(ShellFailure::notRegistered(host(), detail)));
        else
            setState(State::failed(ShellFailure::closed(terminal->label, detail, host())));
    }
}

void ShellSession::noShellIsRunning() {
    teardownSocket();
    setAttachedAtLeastOnce(false);
    // The flag is set before the spawn. If the new shell is gone again at the next attach, the
    // second visit ends in the noShell failure with its button instead of an endless run of
    // starts.
    if (!m_didAutoStart && !isTerminal(m_workspace.status)) {
        m_didAutoStart = true;
        spawnShell();
        return;
    }
    setState(State::failed(ShellFailure::noShell(host())));
}

void ShellSession::scheduleReconnect(int minimumDelayMs) {
    if (!m_channel.backoff(minimumDelayMs)) {
        const ShellFailure gaveUp = ShellFailure::gaveUp(host());
        setState(State::failed(gaveUp));
        // The answer may come after the person has moved on, for instance by pressing Reconnect,
        // so the text is replaced only while this same failure is on view.
        whenControlPlaneDown([this, gaveUp] {
            if (m_state == State::failed(gaveUp))
                setState(State::failed(ShellFailure::gaveUpControlPlaneDown()));
        });
        return;
    }
    setState(State::reconnecting(m_channel.attempt()));
    followControlPlane();
}

void ShellSession::spawnShell() {
    if (m_isSpawning)
        return;
    setSpawning(true);
    // A socket that is still attached is dropped first, so frames of the old shell don't mix with
    // the start of the new one.
    teardownSocket();
    enter(State::Kind::starting);
    // The coroutine takes the workspace by value, so its messages name the host that was asked
    // even if setWorkspace runs while it waits.
    detach(runSpawn(this, m_spawnTask.begin(), m_workspace), "shell spawn");
}

QCoro::Task<> ShellSession::runSpawn(QPointer<ShellSession> self, Generation::Ticket ticket,
                                     Workspace copy) {
    if (!self || !self->m_spawn)
        co_return;
    bool refused = false;
    std::optional<APIError> failure;
    try {
        QCoro::Task<ShellSpawnResponse> call = self->m_spawn(copy.id);
        const ShellSpawnResponse answer = co_await std::move(call);
        refused = !answer.ok;
    } catch (const DecodeError&) {
        // An answer that does not read counts as started.
    } catch (const APIError& e) {
        // Handled like the DecodeError above: the request was answered, only unreadably, so the
        // session goes on to attach and learns there whether a shell runs.
        if (e.code != QLatin1String("decode_failed"))
            failure = e;
    } catch (const std::exception& e) {
        // Status 0 makes spawnError say that Varnu can't be reached.
        failure = APIError(0, QStringLiteral("transport"), QString::fromUtf8(e.what()));
    }
    // A teardown or cancel during the wait makes the ticket stale, and the answer is then dropped
    // whether it was good or bad.
    if (!self || !self->m_spawnTask.isCurrent(ticket))
        co_return;
    self->setSpawning(false);
    if (failure) {
        self->setState(State::failed(ShellFailure::spawnError(*failure, copy)));
    } else if (refused) {
        self->setState(State::failed(ShellFailure::startRefused(copy.agentHostHostname)));
    } else {
        // ESC[2m draws the notice dim and ESC[0m ends that, so the shell's own text after it isn't
        // dim as well.
        self->m_terminal->write(QStringLiteral("\r\n\x1b[2m— shell started on ") +
                                copy.agentHostHostname + QStringLiteral("\x1b[0m\r\n"));
        self->connectSocket(false);
    }
}

// Terminal side.

void ShellSession::sendInput(const QByteArray& utf8) {
    if (!m_channel.hasSocket())
        return;  // keys typed without a socket are not kept for later
    // Typing calls off the watchdog but doesn't change the state; only output makes it
    // ready(true).
    m_silence.cancel();
    // True means the driver has taken the keys, and they must not go out a second time as a plain
    // frame.
    if (m_e2e->sendTyped(utf8))
        return;
    send(ClientFrame::input(utf8));
}

void ShellSession::appVisibilityChanged(bool visible) {
    if (!m_channel.setAppVisible(visible))
        return;
    // Becoming visible starts a stopped heartbeat; one that runs keeps its beat.
    if (visible)
        m_channel.resumeHeartbeat(false);
    else
        m_channel.pauseHeartbeat();
}

}  // namespace varnu
