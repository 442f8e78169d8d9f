/*
 * Stands in for the upload socket and the relay so that uploads can run without a network, and
 * pumps the event loop while a test waits. The transport's record sits in a shared Log, so a test
 * can still read it after the transport is gone. A sent frame is stored there and then handed to
 * onFrame. On the way back, awaitAck takes an acknowledgement that came early or parks a wait,
 * which ack, a cancel or close then settles.
 */
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "features/uploads/EncryptedUploadRelay.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadFailure.h"
#include "features/uploads/UploadWait.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "wire/WireUploads.h"

namespace varnu {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UploadFailure.
inline void PrintTo(const UploadFailure& f, std::ostream* os) {
    *os << f.message().toStdString();
}
}  // namespace varnu

namespace varnu::test {

// The upload socket as the queue sees it: frames are recorded, acknowledgements are given
// by the test, opening can be made to fail.
class FakeUploadTransport final : public UploadTransport {
public:
    struct Log {
        std::vector<QJsonObject> frames;
        int opens = 0;
        int closes = 0;
        std::optional<UploadFailure> openFailure;
        QHash<QString, UploadWait<UploadAckFrame>> waiters;
        // Acknowledgements given before awaitAck asked for them, one for an upload id; a later one
        // replaces it.
        QHash<QString, UploadAckFrame> early;
        std::function<void(const QJsonObject&)> onFrame;
        // What the socket holds unwritten, as the queue asks it.
        qint64 unsent = 0;
        // How long opening takes, on `clock`.
        std::chrono::milliseconds openDelay{0};
        Clock* clock = nullptr;

        QStringList types() const {
            QStringList out;
            for (const QJsonObject& f : frames)
                out << f.value("type").toString();
            return out;
        }
        // Reads the id from the first frame, so it is empty until something has been sent.
        QString uploadId() const {
            return frames.empty() ? QString() : frames.front().value("uploadId").toString();
        }
        void ack(UploadAckFrame ack) {
            if (auto it = waiters.find(ack.uploadId); it != waiters.end()) {
                auto w = *it;
                // Erased before it is resolved, so the map is already up to date if resolving
                // resumes code that uses it.
                waiters.erase(it);
                w.resolve(ack);
            } else {
                early.insert(ack.uploadId, ack);
            }
        }
    };

    explicit FakeUploadTransport(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    ~FakeUploadTransport() override { close(); }

    QCoro::Task<> open() override {
        // The socket may be closed and gone while it opens: nothing of it is read after the
        // wait but what the wait holds.
        std::shared_ptr<Log> log = m_log;
        std::shared_ptr<bool> closed = m_closed;
        ++log->opens;
        if (log->openDelay.count() > 0 && log->clock) {
            QCoro::Task<> opening = log->clock->sleep(log->openDelay);
            co_await std::move(opening);
        }
        // Checked before openFailure: a transport closed during the delay reports a lost
        // connection even if another failure was set.
        if (*closed)
            throw UploadFailure::connectionLost("connection closed");
        if (log->openFailure)
            throw *log->openFailure;
        co_return;
    }
    void send(const UploadFrame& frame) override {
        const QJsonObject o = frame.toJson();
        m_log->frames.push_back(o);
        // Runs after the frame is recorded and still inside send, so a hook may call ack at once;
        // awaitAck then finds the answer in early.
        if (m_log->onFrame)
            m_log->onFrame(o);
    }
    QCoro::Task<UploadAckFrame> awaitAck(QString uploadId, std::chrono::milliseconds,
                                         std::shared_ptr<UploadCancel> cancel) override {
        if (auto it = m_log->early.find(uploadId); it != m_log->early.end()) {
            UploadAckFrame a = *it;
            m_log->early.erase(it);
            co_return a;
        }
        UploadWait<UploadAckFrame> wait;
        m_log->waiters.insert(uploadId, wait);
        std::weak_ptr<Log> log = m_log;
        // The hook holds the log weakly, so a cancel that comes after the log is gone still fails
        // the wait. Removing the waiter first keeps a late ack from reaching it.
        cancel->setHook([log, uploadId, wait]() mutable {
            if (auto l = log.lock())
                l->waiters.remove(uploadId);
            wait.fail(Cancelled());
        });
        UploadAckFrame a = co_await wait;
        co_return a;
    }
    qint64 unsentBytes() const override { return m_log->unsent; }
    void discardAck(const QString& uploadId) override {
        m_log->waiters.remove(uploadId);
        m_log->early.remove(uploadId);
    }
    void close() override {
        // Closing twice counts once, so an explicit close followed by the destructor leaves closes
        // at 1.
        if (*m_closed)
            return;
        *m_closed = true;
        ++m_log->closes;
        // The map is emptied before the waits fail, so code they resume can change it without
        // disturbing this loop.
        for (auto w : std::exchange(m_log->waiters, {}))
            w.fail(UploadFailure::connectionLost("connection closed"));
    }

private:
    std::shared_ptr<Log> m_log;
    std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
};

// A relay whose blocker and sends the test decides.
class FakeRelay final : public EncryptedUploadRelay {
public:
    QCoro::Task<> sendEncryptedUpload(QString filename, QByteArray bytes,
                                      QString uploadId) override {
        // Recorded before failWith is looked at, so sent includes the sends that fail. Setting
        // failWith inside onSend affects the same send.
        sent.push_back({filename, bytes, uploadId});
        if (onSend)
            onSend(uploadId);
        if (failWith)
            throw *failWith;
        co_return;
    }
    std::optional<QString> encryptedUploadBlocker() const override { return blocker; }

    struct Sent {
        QString filename;
        QByteArray bytes;
        QString uploadId;
    };
    std::vector<Sent> sent;
    std::optional<QString> blocker;
    std::optional<UploadFailure> failWith;
    std::function<void(const QString& uploadId)> onSend;
};

// Runs the event loop for `limit` of real time, or until `done` holds; answers `done`.
inline bool waitReal(std::chrono::milliseconds limit, const std::function<bool()>& done = {}) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done && done())
            return true;
    }
    // Looks once more after the time is up, since the limit may be zero or the loop may have ended
    // first. Without a condition the answer is false, even though the full wait took place.
    return done && done();
}

// Makes several passes because one handler may queue work for the next; it does not wait for
// timers that are not yet due.
inline void pumpEvents(int rounds = 8) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace varnu::test
