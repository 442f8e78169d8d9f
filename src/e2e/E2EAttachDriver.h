#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "e2e/E2EGate.h"
#include "e2e/E2EPeerChannels.h"
#include "e2e/E2EUTF8Stream.h"
#include "e2e/EncryptionDriver.h"
#include "e2e/SealedUploadChannel.h"
#include "platform/Cancellation.h"

namespace varnu {

class Clock;
class E2EPeerChannels;

// Sits between one attach socket and its workspace's encrypted channel for the socket
// owner's whole life: admits every connect through its own gate, pumps the session's
// frames out through `sendRaw`, turns opened output and sealed snapshots into terminal
// text, asks for a fresh snapshot when output was lost, and seals keystrokes in the order
// typed. Several drivers on one workspace re-announce this device when one of them detaches
// (E2EPeerChannels). Main thread only.
class E2EAttachDriver final : public E2EChannelPeer,
                              public EncryptionDriver,
                              public SealedUploadChannel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRehelloDelay{800};
    static constexpr std::chrono::milliseconds kRehelloWindow{30000};
    static constexpr int kRehelloBudget = 3;

    // `peers` are this process's other drivers, which hear when this one's channel ends
    // (and it of theirs); it must outlive the driver. Without it the driver stands alone.
    E2EAttachDriver(E2EGateServices services, Clock& clock, E2EPeerChannels* peers = nullptr,
                    QObject* parent = nullptr);
    ~E2EAttachDriver() override;

    QCoro::Task<Preflight> preflight(AttachTarget target) override;
    void socketOpened() override;
    QCoro::Task<Disposition> consume(QByteArray utf8) override;
    void socketClosed() override;
    void teardown() override;
    void openSnapshot(EncBlock enc, qint64 seq) override;
    bool sendInput(const QString& text) override;
    bool sendTyped(const QByteArray& utf8) override;
    bool hasSession() const override { return m_session != nullptr; }
    void setSnapshotMissing(bool missing) override { m_snapshotMissing = missing; }
    E2EGate* gate() override { return &m_gate; }
    SealedUploadChannel* sealedUploads() override { return this; }
    void listenForUploads(Listener listener) override;
    std::optional<QString> plainUploadRefusal(const QString& workspaceId) override;
    qint64 sealedUnsentBytes() const override { return unsentBytes ? unsentBytes() : 0; }

    std::optional<QByteArray> openSealed(const EncBlock& enc, const QString& type,
                                         qint64 seq) override;

    E2ESession* session() const { return m_session.get(); }
    bool isEncrypted() const { return m_encrypted; }
    bool snapshotMissing() const { return m_snapshotMissing; }
    int chunkPersi() const { return m_chunkPersi; }
    bool announced() const { return m_announced; }

    // A sibling driver of the same workspace detached: say hello again, within budget.
    void peerDeviceDetached() override;

private:
    void announceDetachToPeers();
    void startPumps();
    void stopPumps();
    void drainOutbound();
    void drawSnapshot(const EncBlock& enc, qint64 seq);
    static QCoro::Task<> runRehello(QPointer<E2EAttachDriver> self, Generation::Ticket ticket,
                                    Clock* clock);

    E2EGate m_gate;
    Listener m_uploads;
    Clock& m_clock;
    E2EPeerChannels* m_peers;
    std::shared_ptr<E2ESession> m_session;
    QMetaObject::Connection m_outboundWatch;
    E2EUTF8Stream m_utf8;
    std::optional<QString> m_workspaceId;
    bool m_announced = false;
    bool m_encrypted = false;
    bool m_snapshotMissing = false;
    int m_chunkPersi = 0;
    QList<qint64> m_peerRehellos;  // monotonic milliseconds
    Generation m_rehello;
    std::optional<std::pair<EncBlock, qint64>> m_pendingSnapshot;
    // A preflight that is no longer the latest installs nothing.
    Generation m_preflight;
};

}  // namespace varnu
