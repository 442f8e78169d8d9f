#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "e2e/E2EFrames.h"
#include "features/uploads/UploadCalls.h"
#include "features/uploads/UploadItem.h"
#include "features/uploads/UploadTransport.h"
#include "features/uploads/UploadWait.h"
#include "platform/Cancellation.h"
#include "platform/Worker.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireUploads.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class Clock;
class EncryptedUploadRelay;
class UploadFrame;

// The upload queue of one workspace: takes local files, checks each, sends them one at a
// time into the workspace's uploads folder (plain chunks over the upload socket, or sealed
// through the encrypted relay), waits for the agent's acknowledgement and types the landed
// path into the terminal. Keeps a row per file for the views, answers whether uploads can
// start at all, and owns the upload socket between transfers (closed after 6 idle seconds).
// Main thread only.
class UploadCoordinator final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kAckWait{90};
    static constexpr std::chrono::seconds kIdleLinger{6};
    static constexpr qint64 kPaceFromChunk = 150;
    static constexpr qint64 kChunksPerSecond = 20;

    using MakeTransport = std::function<std::unique_ptr<UploadTransport>(const QString& id)>;

    struct Services {
        UploadCalls calls;
        Clock& clock;
        // The upload socket of a workspace id (the plain path).
        MakeTransport makeTransport;
        // Where files are read, off the main thread (empty: the worker pool).
        WorkerRunner reader = {};
    };

    UploadCoordinator(Services services, Workspace workspace, std::optional<YouAre> youAre,
                      std::shared_ptr<EncryptedUploadRelay> relay, QObject* parent = nullptr);
    ~UploadCoordinator() override;

    const std::vector<UploadItem>& items() const { return m_items; }
    const Workspace& workspace() const { return m_workspace; }
    void setWorkspace(const Workspace& workspace);
    const std::optional<YouAre>& youAre() const { return m_youAre; }
    void setYouAre(const std::optional<YouAre>& youAre);
    std::optional<QUuid> currentItemId() const { return m_currentItemId; }
    bool hasTransport() const { return m_transport != nullptr; }

    // Types text at the workspace's terminal prompt; set by the workspace page.
    std::function<void(const QString&)> insertIntoTerminal;
    // The admission gate's word on a workspace reported unencrypted: the sentence when this
    // computer has seen it encrypted, so no file may go to it in the clear; set with the
    // workspace's live session.
    std::function<std::optional<QString>(const QString& workspaceId)> plainRefusal;

    // Why no upload can start now, or none.
    std::optional<UploadFailure> blocker() const;
    // Rows neither done nor failed.
    int activeCount() const;
    // The mean progress of the queued, sending and finishing rows; none without any.
    std::optional<double> overallProgress() const;
    // Where the host folder browser starts: the workspace's folder, when it has one.
    std::optional<QString> browseStartPath() const;

    void enqueue(const QList<QUrl>& urls);
    void cancel(const QUuid& id);
    void retry(const QUuid& id);
    void dismiss(const QUuid& id);
    void dismissFinished();
    // Stops everything; rows stay as they are.
    void teardown();

    // The uploads folder: its listing, and deleting one file of it. Errors are APIError.
    QCoro::Task<WorkspaceUploadsListing> listUploads();
    QCoro::Task<> deleteUpload(QString name);

    // A receipt of a sealed upload from the encrypted channel (unreadable: it did not open).
    // Only the upload being sent and not yet answered is listened for: a receipt for any
    // other id is dropped, so an agent cannot fill memory with answers nobody asked for.
    void deliverReceipt(const E2EUploadReceipt& receipt);
    // Receipts kept for an upload that is not waiting for them yet (at most one).
    int earlyReceiptCount() const { return int(m_encryptedEarly.size()); }

Q_SIGNALS:
    void changed();

private:
    using Early = std::variant<UploadAckPlaintext, UploadFailure>;

    std::variant<UploadItem, UploadFailure> inspect(const QUrl& url) const;
    std::optional<UploadFailure> refusedInTheClear() const;
    UploadItem* find(const QUuid& id);
    void setPhase(const QUuid& id, UploadItem::Phase phase);
    void startPump();
    void startLinger();
    static QCoro::Task<> drain(QPointer<UploadCoordinator> self, Generation::Ticket ticket);
    static QCoro::Task<> linger(QPointer<UploadCoordinator> self, Generation::Ticket ticket);
    static QCoro::Task<> perform(QPointer<UploadCoordinator> self, QUuid id,
                                 std::shared_ptr<UploadCancel> cancel);
    QCoro::Task<QByteArray> readFile(UploadItem item);
    UploadTransport& transport();
    static QCoro::Task<> sendCleartext(QPointer<UploadCoordinator> self, UploadItem item,
                                       QByteArray data, QString uploadId,
                                       std::shared_ptr<UploadCancel> cancel);
    void sendFrame(const UploadFrame& frame);
    QCoro::Task<> sendEncrypted(QString name, QByteArray bytes, QString uploadId);
    QCoro::Task<UploadAckPlaintext> awaitEncryptedReceipt(QString uploadId,
                                                          std::shared_ptr<UploadCancel> cancel);
    void report(const UploadAckPlaintext& ack, const QUuid& id);
    void forget(const QString& uploadId);

    UploadCalls m_calls;
    Clock& m_clock;
    MakeTransport m_makeTransport;
    WorkerRunner m_reader;
    std::vector<UploadItem> m_items;
    Workspace m_workspace;
    std::optional<YouAre> m_youAre;
    std::shared_ptr<EncryptedUploadRelay> m_relay;
    std::unique_ptr<UploadTransport> m_transport;
    bool m_pumping = false;
    Generation m_pump;
    Generation m_linger;
    std::optional<QUuid> m_currentItemId;
    std::shared_ptr<UploadCancel> m_currentRun;
    QHash<QString, UploadWait<UploadAckPlaintext>> m_encryptedWaiters;
    QHash<QString, Early> m_encryptedEarly;
    // The sealed upload handed to the channel whose receipt has not come yet.
    std::optional<QString> m_sealedAwaited;
};

}  // namespace varnu
