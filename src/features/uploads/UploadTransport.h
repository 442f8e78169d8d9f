#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "features/uploads/UploadSocketFrame.h"

namespace varnu {

class UploadFrame;

// The cancellation of one transfer: the queue's cancel button sets it; a wait that can end
// early (the acknowledgement's, the receipt's) leaves a hook that ends it at once.
class UploadCancel {
public:
    bool cancelled() const { return m_cancelled; }
    void cancel() {
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (auto hook = std::exchange(m_hook, {}))
            hook();
    }
    // Set while a wait is suspended, cleared when it ends.
    void setHook(std::function<void()> hook) { m_hook = std::move(hook); }

private:
    bool m_cancelled = false;
    std::function<void()> m_hook;
};

// How the queue reaches the upload socket of its workspace. Failures are UploadFailure; a
// cancelled wait ends with Cancelled.
class UploadTransport {
public:
    virtual ~UploadTransport() = default;
    // Connected and "attached" when it returns; at once when already attached.
    virtual QCoro::Task<> open() = 0;
    // One frame handed to the socket as one text message.
    virtual void send(const UploadFrame& frame) = 0;
    // The acknowledgement of `uploadId` (also one that came before the wait), or the
    // time-out, the socket's end, or `cancel`.
    virtual QCoro::Task<UploadAckFrame> awaitAck(QString uploadId,
                                                 std::chrono::milliseconds timeout,
                                                 std::shared_ptr<UploadCancel> cancel) = 0;
    // Nothing about `uploadId` stays stored.
    virtual void discardAck(const QString& uploadId) = 0;
    // The socket is gone and nobody waits any more.
    virtual void close() = 0;
    // Bytes sent and not yet written to the network.
    virtual qint64 unsentBytes() const { return 0; }
};

}  // namespace varnu
