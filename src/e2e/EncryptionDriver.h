#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

#include "e2e/E2EBlock.h"
#include "e2e/EncBlock.h"
#include "e2e/SealedMemory.h"

namespace varnu {

class E2EGate;
class SealedUploadChannel;

// What a live session needs to know about the workspace it attaches.
struct AttachTarget {
    QString id;
    bool e2eEnabled = false;
    // The workspace has ended (completed, failed, discarded): shown as ended, never attached.
    bool ended = false;
    std::optional<QString> endedReason;  // user text of its failure reason, if any
    // The host it runs on, whose key an encrypted channel is checked against.
    QString agentHostId = {};
    QString hostLabel = {};
    bool operator==(const AttachTarget&) const = default;
};

// The bridge between one attach socket and the workspace's encrypted channel. The session
// offers every incoming text frame to it first, but plain output (which a driver never
// takes: sealed output has no plain content), and routes typed input through it.
class EncryptionDriver {
public:
    enum class Readiness { ready, notEncrypted, blocked, awaitingTrust };
    struct Preflight {
        Readiness readiness = Readiness::notEncrypted;
        E2EBlock block;  // for `blocked`
        QString describe() const;
    };
    enum class Disposition { consumed, forward };

    virtual ~EncryptionDriver() = default;

    // The frame types a driver may take (or act on) in `consume`: the channel's key
    // exchange, errors, output and upload receipts. Every other frame passes every driver
    // untouched, so its owner need not offer it.
    static bool reads(QByteArrayView type);

    virtual QCoro::Task<Preflight> preflight(AttachTarget target) = 0;
    virtual void socketOpened() = 0;
    // One incoming frame as the socket received it (UTF-8).
    virtual QCoro::Task<Disposition> consume(QByteArray utf8) = 0;
    virtual void socketClosed() = 0;
    virtual void teardown() = 0;
    virtual void openSnapshot(EncBlock enc, qint64 seq) = 0;
    // True when the driver took the text (the workspace is encrypted); false: send it plain.
    virtual bool sendInput(const QString& text) = 0;
    // The same for typed text as the terminal hands it over (UTF-8). A driver that knows
    // it does not encrypt answers without turning the text into UTF-16.
    virtual bool sendTyped(const QByteArray& utf8) { return sendInput(QString::fromUtf8(utf8)); }
    // An encrypted channel is live.
    virtual bool hasSession() const = 0;
    virtual void setSnapshotMissing(bool missing) = 0;
    // Opens one sealed payload of the agent under `type` and `seq`; none on any failure,
    // while the key is not ready, and always for a driver that never encrypts.
    virtual std::optional<QByteArray> openSealed(const EncBlock&, const QString&, qint64) {
        return std::nullopt;
    }
    // The admission gate behind the driver, for the views of the trust question and the
    // channel's banner; none for a driver that never encrypts.
    virtual E2EGate* gate() { return nullptr; }
    // What the workspace's upload queue may use of this driver; none for a driver that never
    // encrypts.
    virtual SealedUploadChannel* sealedUploads() { return nullptr; }

    // Set by the owner of the socket. Frames and terminal output are UTF-8 (output always
    // well-formed), as the socket and the terminal take them.
    std::function<void(const QByteArray&)> sendRaw;
    // What the socket holds sent and not yet written.
    std::function<qint64()> unsentBytes;
    std::function<void(const QByteArray&)> writeOutput;
    std::function<void()> clearScreen;
    std::function<void()> keyReady;
    std::function<void(const E2EBlock&)> mustDisconnect;
    std::function<void()> requestSnapshot;
};

// The driver of a workspace that is not encrypted: every frame passes through and input is
// sent plain. A workspace marked encrypted is refused rather than attached in the clear, and
// so is one that `sealed` remembers as encrypted, or cannot vouch for.
class PassThroughDriver final : public EncryptionDriver {
public:
    explicit PassThroughDriver(SealedMemory* sealed = nullptr) : m_sealed(sealed) {}
    QCoro::Task<Preflight> preflight(AttachTarget target) override;
    void socketOpened() override {}
    QCoro::Task<Disposition> consume(QByteArray utf8) override;
    void socketClosed() override {}
    void teardown() override {}
    void openSnapshot(EncBlock, qint64) override {}
    bool sendInput(const QString& text) override;
    bool sendTyped(const QByteArray&) override { return m_encrypted; }
    bool hasSession() const override { return false; }
    void setSnapshotMissing(bool missing) override { m_snapshotMissing = missing; }
    bool snapshotMissing() const { return m_snapshotMissing; }

private:
    SealedMemory* m_sealed;
    bool m_encrypted = false;
    bool m_snapshotMissing = false;
};

}  // namespace varnu
