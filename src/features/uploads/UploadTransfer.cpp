// The transfer of one queued file: plain chunks over the upload socket, or the whole file
// through the encrypted relay, then the agent's acknowledgement and the typed path.
#include <QFile>
#include <QMetaObject>

#include "features/uploads/EncryptedUploadRelay.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadText.h"
#include "platform/Clock.h"

namespace varnu {

namespace {
// How far a transfer got: a cancellation before the end frame (or the sealed hand-over)
// wrote nothing; one after it may still land.
enum class Stage { beforeHandOver, afterHandOver };

// Reads the whole file as it is now, at most one byte past the limit: a file that grew
// past it since it was checked fails as too large, one that shrank or vanished fails as
// unreadable. Never a short file sent as if it were complete.
QByteArray readWhole(const QString& local, const QString& name, qint64 inspected) {
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        throw UploadFailure::unreadable(name, QStringLiteral("it isn't there any more"));
    // Sized by what the file says it holds, not by the largest upload (reading up to the limit
    // at once set aside 20 MiB for every file, however small); a file that gives more than it
    // said (it grew, or it is one whose size reads as 0) is read on, up to the limit.
    const qint64 limit = kMaxUploadBytes + 1;
    QByteArray bytes(std::min(std::max<qint64>(file.size(), 0), qint64(kMaxUploadBytes)) + 1,
                     Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got >= limit)
                break;
            bytes.resize(std::min(limit, std::max<qint64>(got * 2, 64 * 1024)));
        }
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += n;
    }
    bytes.resize(got);
    if (bytes.size() > kMaxUploadBytes)
        throw UploadFailure::tooLarge(name, std::max<qint64>(file.size(), bytes.size()));
    if (file.error() != QFileDevice::NoError)
        throw UploadFailure::unreadable(name, file.errorString());
    if (bytes.size() < inspected)
        throw UploadFailure::unreadable(name, QStringLiteral("it got shorter after it was added"));
    return bytes;
}
}  // namespace

QCoro::Task<> UploadCoordinator::perform(QPointer<UploadCoordinator> self, QUuid id,
                                         std::shared_ptr<UploadCancel> cancel) {
    UploadItem* found = self ? self->find(id) : nullptr;
    if (!found)
        co_return;
    const UploadItem item = *found;
    const QString uploadId = UploadText::randomUploadId();
    Stage stage = Stage::beforeHandOver;
    std::optional<UploadFailure> failure;
    try {
        if (!self->m_workspace.e2eEnabled) {
            // Asked again for every file: the answer may have changed while it waited.
            if (std::optional<UploadFailure> refused = self->refusedInTheClear())
                throw *refused;
            self->setPhase(id, UploadItem::Phase::sending(0));
            QCoro::Task<> opening = self->transport().open();
            co_await std::move(opening);
            if (!self)
                co_return;
            QCoro::Task<QByteArray> reading = self->readFile(item);
            const QByteArray data = co_await std::move(reading);
            if (!self)
                co_return;
            QCoro::Task<> sending = sendCleartext(self, item, data, uploadId, cancel);
            co_await std::move(sending);
            if (!self)
                co_return;
            if (cancel->cancelled())
                throw Cancelled();
            self->sendFrame(UploadFrame::end(uploadId));
            self->setPhase(id, UploadItem::Phase::finishing());
            stage = Stage::afterHandOver;
            QCoro::Task<UploadAckFrame> waiting =
                self->transport().awaitAck(uploadId, kAckWait, cancel);
            const UploadAckFrame ack = co_await std::move(waiting);
            if (!self)
                co_return;
            if (ack.enc)
                throw UploadFailure::ackUnreadable();
            self->report(UploadAckPlaintext{ack.path, ack.relPath, ack.error}, id);
        } else {
            self->setPhase(id, UploadItem::Phase::sealing());
            QCoro::Task<QByteArray> reading = self->readFile(item);
            const QByteArray data = co_await std::move(reading);
            if (!self)
                co_return;
            if (cancel->cancelled())
                throw Cancelled();
            QCoro::Task<> sending = self->sendEncrypted(item.name, data, uploadId);
            co_await std::move(sending);
            if (!self)
                co_return;
            self->setPhase(id, UploadItem::Phase::finishing());
            stage = Stage::afterHandOver;
            QCoro::Task<UploadAckPlaintext> waiting = self->awaitEncryptedReceipt(uploadId, cancel);
            const UploadAckPlaintext ack = co_await std::move(waiting);
            if (!self)
                co_return;
            self->report(ack, id);
        }
        co_return;
    } catch (const UploadFailure& f) {
        failure = f;
    } catch (const Cancelled&) {
        failure = stage == Stage::afterHandOver ? UploadFailure::cancelledLate()
                                                : UploadFailure::cancelledClean();
    } catch (...) {
        failure = UploadFailure::connectionLost(QStringLiteral("connection lost"));
    }
    if (!self)
        co_return;
    self->forget(uploadId);
    self->setPhase(id, UploadItem::Phase::failed(*failure));
}

UploadTransport& UploadCoordinator::transport() {
    if (!m_transport)
        m_transport = m_makeTransport(m_workspace.id);
    return *m_transport;
}

QCoro::Task<QByteArray> UploadCoordinator::readFile(UploadItem item) {
    const QString local = item.url.toLocalFile();
    return onWorker<QByteArray>(
        [local, name = item.name, inspected = item.byteCount] {
            return readWhole(local, name, inspected);
        },
        m_reader);
}

void UploadCoordinator::sendFrame(const UploadFrame& frame) {
    if (!m_transport)
        throw UploadFailure::connectionLost(QStringLiteral("disconnected"));
    m_transport->send(frame);
}

QCoro::Task<> UploadCoordinator::sendCleartext(QPointer<UploadCoordinator> self, UploadItem item,
                                               QByteArray data, QString uploadId,
                                               std::shared_ptr<UploadCancel> cancel) {
    const qint64 size = data.size();
    const qint64 chunkCount = uploadChunkCount(size);
    if (chunkCount > kMaxPlainUploadChunks)
        throw UploadFailure::tooLarge(item.name, size);
    // The gate may turn while the socket opens or between chunks: once it refuses the clear,
    // no more of the file goes out.
    const auto refuseIfTurned = [&self] {
        if (std::optional<UploadFailure> refused = self->refusedInTheClear())
            throw *refused;
    };
    refuseIfTurned();
    self->sendFrame(UploadFrame::begin(uploadId, item.name, size, chunkCount));
    Clock* clock = &self->m_clock;
    // Counted on the clock that keeps running while the computer sleeps: the slots owed for
    // the time asleep are not owed again after it.
    const std::chrono::milliseconds start = clock->continuous();
    for (qint64 i = 0; i < chunkCount; ++i) {
        if (cancel->cancelled())
            throw Cancelled();
        refuseIfTurned();
        const UploadChunkRange range = uploadChunkRange(size, i);
        self->sendFrame(UploadFrame::chunk(
            uploadId, i, QByteArray::fromRawData(data.constData() + range.offset, range.length)));
        // The next chunk is cut only once the socket has written most of what it holds.
        if (self->m_transport && self->m_transport->unsentBytes() > kMaxUnsentUploadBytes) {
            QCoro::Task<> room = roomToSend([self]() -> qint64 {
                return self && self->m_transport ? self->m_transport->unsentBytes() : 0;
            });
            co_await std::move(room);
            if (!self || cancel->cancelled())
                throw Cancelled();
        }
        const qint64 sent = i + 1;
        if (sent >= kPaceFromChunk) {
            // From the 150th chunk on, no faster than 20 chunks a second counted from the
            // start: the first 151 leave at once, every later one waits for its slot.
            const std::chrono::milliseconds slot =
                start +
                std::chrono::milliseconds((sent - kPaceFromChunk) * 1000 / kChunksPerSecond);
            const std::chrono::milliseconds now = clock->continuous();
            if (slot > now) {
                QCoro::Task<> pausing = clock->sleepContinuous(slot - now);
                co_await std::move(pausing);
                if (!self)
                    throw Cancelled();
                if (cancel->cancelled())
                    throw Cancelled();
            }
        }
        self->setPhase(item.id, UploadItem::Phase::sending(double(sent) / double(chunkCount)));
    }
}

QCoro::Task<> UploadCoordinator::sendEncrypted(QString name, QByteArray bytes, QString uploadId) {
    if (!m_relay)
        throw UploadFailure::sealingUnavailable();
    if (std::optional<QString> sentence = m_relay->encryptedUploadBlocker())
        throw UploadFailure::channelNotReady(*sentence);
    // From the first frame on, the receipt may come before the wait for it starts.
    m_sealedAwaited = uploadId;
    // The relay stays alive while it sends, even if this queue goes.
    std::shared_ptr<EncryptedUploadRelay> relay = m_relay;
    QCoro::Task<> sending =
        relay->sendEncryptedUpload(std::move(name), std::move(bytes), std::move(uploadId));
    co_await std::move(sending);
}

QCoro::Task<UploadAckPlaintext> UploadCoordinator::awaitEncryptedReceipt(
    QString uploadId, std::shared_ptr<UploadCancel> cancel) {
    if (auto it = m_encryptedEarly.find(uploadId); it != m_encryptedEarly.end()) {
        const Early early = *it;
        m_encryptedEarly.erase(it);
        m_sealedAwaited.reset();
        if (const auto* ack = std::get_if<UploadAckPlaintext>(&early))
            co_return *ack;
        throw std::get<UploadFailure>(early);
    }
    if (cancel->cancelled())
        throw Cancelled();
    UploadWait<UploadAckPlaintext> wait;
    m_encryptedWaiters.insert(uploadId, wait);
    QPointer<UploadCoordinator> self(this);
    auto timeout = [](QPointer<UploadCoordinator> self, QString uploadId,
                      UploadWait<UploadAckPlaintext> wait, Clock* clock) -> QCoro::Task<> {
        QCoro::Task<> sleeping = clock->sleep(kAckWait);
        co_await std::move(sleeping);
        if (wait.settled())
            co_return;
        if (self)
            self->m_encryptedWaiters.remove(uploadId);
        wait.fail(UploadFailure::ackTimedOut());
    };
    detach(timeout(self, uploadId, wait, &m_clock), "sealed upload receipt wait");
    cancel->setHook([self, uploadId, wait]() mutable {
        auto end = [self, uploadId, wait]() mutable {
            if (self && !wait.settled())
                self->m_encryptedWaiters.remove(uploadId);
            wait.fail(Cancelled());
        };
        if (self)
            QMetaObject::invokeMethod(self.data(), end, Qt::QueuedConnection);
        else
            end();
    });
    std::exception_ptr error;
    std::optional<UploadAckPlaintext> ack;
    try {
        ack = co_await wait;
    } catch (...) {
        error = std::current_exception();
    }
    cancel->setHook({});
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*ack);
}

void UploadCoordinator::report(const UploadAckPlaintext& ack, const QUuid& id) {
    if (ack.error && !ack.error->isEmpty())
        throw UploadFailure::rejected(*ack.error);
    const std::optional<QString> path = ack.relPath ? ack.relPath : ack.path;
    if (!path || path->isEmpty() || !UploadText::canType(*path))
        throw UploadFailure::ackUnreadable();
    setPhase(id, UploadItem::Phase::done(*path));
    if (insertIntoTerminal)
        insertIntoTerminal(UploadText::shellQuote(*path) + u' ');
}

void UploadCoordinator::forget(const QString& uploadId) {
    if (m_transport)
        m_transport->discardAck(uploadId);
    m_encryptedWaiters.remove(uploadId);
    m_encryptedEarly.remove(uploadId);
    if (m_sealedAwaited == uploadId)
        m_sealedAwaited.reset();
}

}  // namespace varnu
