#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "attach/LiveChannel.h"
#include "features/uploads/UploadFailure.h"
#include "features/uploads/UploadTransport.h"
#include "features/uploads/UploadWait.h"
#include "platform/Cancellation.h"

namespace varnu {

class AttachAuth;
class Clock;

// The second attach socket of a plain workspace, which carries its uploads, over a
// LiveChannel without a heartbeat: connects and waits for "attached", sends upload frames, matches
// each "upload_ack" to the upload that waits for it (keeping one that comes early for an upload
// it began), and turns every way the socket ends into one UploadFailure for whoever waits. It
// never reconnects by itself: the next open() does. Main thread only.
class UploadAttachSocket final : public QObject, public UploadTransport {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kAttachWait{20};

    UploadAttachSocket(AttachAuth& auth, Clock& clock, QString workspaceId,
                       QObject* parent = nullptr);
    ~UploadAttachSocket() override;

    QCoro::Task<> open() override;
    void send(const UploadFrame& frame) override;
    QCoro::Task<UploadAckFrame> awaitAck(QString uploadId, std::chrono::milliseconds timeout,
                                         std::shared_ptr<UploadCancel> cancel) override;
    void discardAck(const QString& uploadId) override;
    void close() override;
    qint64 unsentBytes() const override;

    bool attached() const { return m_didAttach; }
    const std::optional<QString>& lastErrorCode() const { return m_lastErrorCode; }
    int earlyAckCount() const { return int(m_earlyAcks.size()); }

    // What a close of the socket means for the uploads that wait on it.
    static UploadFailure failureOfClose(int code, const std::optional<QString>& reason,
                                        const std::optional<QString>& lastErrorCode);

private:
    void opened();
    void handle(const QByteArray& text);
    void handleClose(int code, const std::optional<QString>& reason);
    void failAllAcks(const UploadFailure& failure);
    static QCoro::Task<> runAttachWait(QPointer<UploadAttachSocket> self, Generation::Ticket ticket,
                                       Clock* clock);
    static QCoro::Task<> runAckTimeout(QPointer<UploadAttachSocket> self, QString uploadId,
                                       UploadWait<UploadAckFrame> wait,
                                       std::chrono::milliseconds timeout, Clock* clock);

    Clock& m_clock;
    QString m_workspaceId;
    LiveChannel m_channel;
    bool m_connected = false;  // a connection was started and has not ended
    bool m_didAttach = false;
    std::optional<UploadFailure> m_openFailure;
    std::optional<UploadWait<bool>> m_openWaiter;
    QHash<QString, UploadWait<UploadAckFrame>> m_ackWaiters;
    QHash<QString, UploadAckFrame> m_earlyAcks;
    // Uploads begun on this socket whose ack nobody waits for yet: the only ids an early ack
    // is kept for.
    QSet<QString> m_begun;
    std::optional<QString> m_lastErrorCode;
    Generation m_attempt;
};

}  // namespace varnu
