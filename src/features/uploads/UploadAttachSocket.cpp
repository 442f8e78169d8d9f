/*
 * Runs the socket that carries plain uploads and lets coroutines wait for what it receives. open
 * connects and waits until an attached frame, a close, a lost sign-in or a timeout settles the
 * open waiter. send then writes frames, and awaitAck pairs an upload id with its acknowledgement,
 * whichever of the two comes first. Each waiter is taken out of its member or map before it is
 * settled, so that no second path finds it there. Both ways of ending, handleClose and close, fail
 * whatever is still waiting.
 */
#include "features/uploads/UploadAttachSocket.h"

#include <QMetaObject>

#include "attach/CloseCodes.h"
#include "platform/Clock.h"
#include "wire/Endpoints.h"
#include "wire/WireUploads.h"

namespace varnu {

UploadAttachSocket::UploadAttachSocket(AttachAuth& auth, Clock& clock, QString workspaceId,
                                       QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_workspaceId(std::move(workspaceId)),
      m_channel(auth, clock, {}) {
    LiveChannel::Handlers handlers;
    handlers.received = [this](QByteArray& text) -> std::optional<QCoro::Task<>> {
        // close() clears m_connected, so frames and closes delivered after it are ignored.
        if (m_connected)
            handle(text);
        return std::nullopt;
    };
    handlers.closed = [this](int code, const std::optional<QString>& reason) {
        if (m_connected)
            handleClose(code, reason);
    };
    handlers.opened = [this] { opened(); };
    handlers.signedOut = [this] {
        m_connected = false;
        const UploadFailure failure =
            UploadFailure::socketRefused(QStringLiteral("you're not signed in"));
        m_openFailure = failure;
        if (auto waiter = std::exchange(m_openWaiter, std::nullopt))
            waiter->fail(failure);
    };
    m_channel.setHandlers(std::move(handlers));
}

UploadAttachSocket::~UploadAttachSocket() {
    close();
}

UploadFailure UploadAttachSocket::failureOfClose(int code, const std::optional<QString>& reason,
                                                 const std::optional<QString>& lastErrorCode) {
    // The last error code from the server takes part in the classification, so the same close code
    // can be read differently after an error frame. Terminal, stuck and expired-session closes
    // become refusals; a restart and everything else count as a lost connection.
    const CloseClass kind = CloseCodes::classify(code, reason, lastErrorCode);
    if (const auto* terminal = std::get_if<CloseClass::Terminal>(&kind.value))
        return UploadFailure::socketRefused(terminal->label);
    if (const auto* stuck = std::get_if<CloseClass::Stuck>(&kind.value))
        return UploadFailure::socketRefused(stuck->label);
    if (kind.is<CloseClass::Reauthenticate>())
        return UploadFailure::socketRefused(
            QStringLiteral("your session expired — reconnect the terminal, then attach again"));
    if (kind.is<CloseClass::Restart>())
        return UploadFailure::connectionLost(
            QStringLiteral("Varnu is updating — attach again in a moment"));
    return UploadFailure::connectionLost(QStringLiteral("connection lost"));
}

QCoro::Task<> UploadAttachSocket::open() {
    // An attached socket is reused, so callers may call open() before each upload.
    if (m_didAttach && m_connected)
        co_return;
    if (m_connected)
        close();  // a connection that never attached goes before the next one
    m_didAttach = false;
    m_openFailure.reset();
    m_lastErrorCode.reset();
    UploadWait<bool> wait;
    // The waiter and m_connected are set before connecting, because the channel's handlers look at
    // both and would ignore or lose an early answer. The member is a copy of wait, and settling it
    // ends the await below.
    m_openWaiter = wait;
    m_connected = true;
    m_channel.connectTo(Endpoints::attach(m_workspaceId, Endpoints::AttachKind::agent), false);
    co_await wait;
}

void UploadAttachSocket::opened() {
    QPointer<UploadAttachSocket> self(this);
    // The time limit starts when the channel opens, not when open() is called. A new ticket makes
    // an earlier attempt's timer stale.
    detach(runAttachWait(self, m_attempt.begin(), &m_clock), "upload socket attach wait");
}

QCoro::Task<> UploadAttachSocket::runAttachWait(QPointer<UploadAttachSocket> self,
                                                Generation::Ticket ticket, Clock* clock) {
    QCoro::Task<> sleeping = clock->sleep(kAttachWait);
    co_await std::move(sleeping);
    // The sleep is not interrupted by success; the timer wakes anyway and leaves if the socket has
    // attached, closed or begun another attempt.
    if (!self || !self->m_attempt.isCurrent(ticket) || !self->m_connected || self->m_didAttach)
        co_return;
    const UploadFailure failure =
        UploadFailure::connectionLost(QStringLiteral("the control plane didn't answer"));
    // The connection itself is not closed here. m_connected stays true, and the next open() sees a
    // connection that never attached and closes it first.
    self->m_openFailure = failure;
    if (auto waiter = std::exchange(self->m_openWaiter, std::nullopt))
        waiter->fail(failure);
}

void UploadAttachSocket::handle(const QByteArray& text) {
    const UploadSocketFrame frame = UploadSocketFrame::decode(text);
    if (std::holds_alternative<UploadSocketFrame::Attached>(frame.value)) {
        m_didAttach = true;
        if (auto waiter = std::exchange(m_openWaiter, std::nullopt))
            waiter->resolve(true);
    } else if (const auto* error = std::get_if<UploadSocketFrame::Error>(&frame.value)) {
        // Only the first code counts: it decides how a close that follows is read.
        if (!m_lastErrorCode && error->code)
            m_lastErrorCode = error->code;
    } else if (const auto* ack = std::get_if<UploadSocketFrame::Ack>(&frame.value)) {
        const QString id = ack->ack.uploadId;
        if (auto it = m_ackWaiters.find(id); it != m_ackWaiters.end()) {
            // Copied out first, since erase invalidates the iterator.
            UploadWait<UploadAckFrame> waiter = *it;
            m_ackWaiters.erase(it);
            waiter.resolve(ack->ack);
        } else if (m_begun.contains(id)) {
            // Kept only for an upload this socket began and nobody has claimed yet: ids are
            // random per attempt, so any other ack is never asked for and would only pile up.
            m_begun.remove(id);
            m_earlyAcks.insert(id, ack->ack);
        }
    }
}

void UploadAttachSocket::handleClose(int code, const std::optional<QString>& reason) {
    const UploadFailure failure = failureOfClose(code, reason, m_lastErrorCode);
    // Once attached, the open waiter has already been resolved, so only the acknowledgement
    // waiters remain to be failed.
    if (!m_didAttach) {
        m_openFailure = failure;
        if (auto waiter = std::exchange(m_openWaiter, std::nullopt))
            waiter->fail(failure);
    }
    m_didAttach = false;
    m_connected = false;
    m_attempt.cancel();
    // Early acknowledgements are left in place: one that arrived before the socket dropped can
    // still be claimed by awaitAck. Only close() throws them away.
    failAllAcks(failure);
}

void UploadAttachSocket::close() {
    // Makes a pending attach timer stale, so it cannot fail the waiter of a later open().
    m_attempt.cancel();
    m_channel.closeSocket();
    m_connected = false;
    m_didAttach = false;
    const UploadFailure closed = UploadFailure::connectionLost(QStringLiteral("connection closed"));
    failAllAcks(closed);
    m_earlyAcks.clear();
    m_begun.clear();
    if (auto waiter = std::exchange(m_openWaiter, std::nullopt))
        waiter->fail(closed);
}

qint64 UploadAttachSocket::unsentBytes() const {
    return m_channel.unsentBytes();
}

void UploadAttachSocket::send(const UploadFrame& frame) {
    // This tests for a connection, not for the attached state; callers have to await open() before
    // sending.
    if (!m_connected)
        throw UploadFailure::connectionLost(QStringLiteral("disconnected"));
    // Recorded before the frame goes out, so an acknowledgement that arrives before awaitAck is
    // called is recognised and kept.
    if (const auto* begin = std::get_if<UploadFrame::Begin>(&frame.value()))
        m_begun.insert(begin->uploadId);
    m_channel.send(frame.text());
}

QCoro::Task<UploadAckFrame> UploadAttachSocket::awaitAck(QString uploadId,
                                                         std::chrono::milliseconds timeout,
                                                         std::shared_ptr<UploadCancel> cancel) {
    // Looked up before the cancel test: an acknowledgement already here is returned even if the
    // upload has been cancelled since.
    if (auto it = m_earlyAcks.find(uploadId); it != m_earlyAcks.end()) {
        UploadAckFrame ack = *it;
        m_earlyAcks.erase(it);
        co_return ack;
    }
    m_begun.remove(uploadId);  // from here the waiter takes its ack
    if (cancel && cancel->cancelled())
        throw Cancelled();
    UploadWait<UploadAckFrame> wait;
    m_ackWaiters.insert(uploadId, wait);
    // From here on the timeout, the cancel hook, an arriving frame and a close compete to settle
    // the same wait. Each holds or finds a copy of it.
    QPointer<UploadAttachSocket> self(this);
    detach(runAckTimeout(self, uploadId, wait, timeout, &m_clock), "upload acknowledgement wait");
    if (cancel) {
        // Handled after the cancelling turn: a close in that same turn wins.
        cancel->setHook([self, uploadId, wait]() mutable {
            if (!self) {
                wait.fail(Cancelled());
                return;
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, uploadId, wait]() mutable {
                    // If the wait is already settled, its map entry was removed by whoever settled
                    // it.
                    if (self && !wait.settled())
                        self->m_ackWaiters.remove(uploadId);
                    wait.fail(Cancelled());
                },
                Qt::QueuedConnection);
        });
    }
    std::exception_ptr error;
    std::optional<UploadAckFrame> ack;
    // The outcome is held back so that the hook is cleared on success and on failure alike. The
    // code after the await uses only the coroutine's own variables, so the socket may be gone by
    // then.
    try {
        ack = co_await wait;
    } catch (...) {
        error = std::current_exception();
    }
    if (cancel)
        cancel->setHook({});
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*ack);
}

QCoro::Task<> UploadAttachSocket::runAckTimeout(QPointer<UploadAttachSocket> self, QString uploadId,
                                                UploadWait<UploadAckFrame> wait,
                                                std::chrono::milliseconds timeout, Clock* clock) {
    QCoro::Task<> sleeping = clock->sleep(timeout);
    co_await std::move(sleeping);
    // An acknowledgement, close or cancellation came first; this timer has nothing left to end.
    if (wait.settled())
        co_return;
    if (self)
        self->m_ackWaiters.remove(uploadId);
    wait.fail(UploadFailure::ackTimedOut());
}

void UploadAttachSocket::failAllAcks(const UploadFailure& failure) {
    // The map is emptied before any waiter is failed, so a wait registered in reaction is not
    // failed with the old ones.
    const QHash<QString, UploadWait<UploadAckFrame>> waiters = std::exchange(m_ackWaiters, {});
    for (UploadWait<UploadAckFrame> waiter : waiters)
        waiter.fail(failure);
}

void UploadAttachSocket::discardAck(const QString& uploadId) {
    // Removing the waiter does not settle it: its timeout holds a copy and still ends it. A later
    // acknowledgement for this id is dropped.
    m_ackWaiters.remove(uploadId);
    m_earlyAcks.remove(uploadId);
    m_begun.remove(uploadId);
}

}  // namespace varnu
