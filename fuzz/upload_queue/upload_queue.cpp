// The upload queue of one workspace against a recording upload socket and a sealed relay,
// driven by a script: files added, cancelled, retried and dismissed; acknowledgements and
// sealed receipts for the upload being sent, for ones long finished, for ids never used and
// the same one twice, some before their wait starts; the workspace turning encrypted or
// plain, the encryption gate refusing the clear path, the sealed channel going unready; time
// passing; the socket failing to open; the queue torn down and used again.
//
// Checked after every step: once the gate refuses the clear path, no file content (a begin
// or chunk frame) goes out in the clear; each upload's frames go out in order (begin, its
// chunks in turn, end, nothing after) and never interleaved with another's; at most one
// receipt waits ahead of its upload; a row is done only for an answer to an upload the queue
// sent, each answer finishing at most one row; what is typed at the prompt is printable
// ASCII and ends with a blank.

#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/FuzzCheck.h"
#include "features/uploads/UploadCoordinator.h"
#include "support/ManualClock.h"
#include "support/UploadFakes.h"

namespace {

using varnu::UploadItem;

// The files a script adds: small, a few chunks, enough chunks to be paced, and one that
// is not there.
struct QueueFiles {
    QTemporaryDir dir;
    QList<QUrl> urls;

    QueueFiles() {
        const qint64 sizes[] = {1, 40000, varnu::kUploadChunkBytes * 152 + 7};
        for (const qint64 size : sizes) {
            QFile f(dir.filePath(QStringLiteral("file-%1.bin").arg(size)));
            if (!f.open(QIODevice::WriteOnly))
                std::abort();
            f.write(QByteArray(size, 'u'));
            urls << QUrl::fromLocalFile(f.fileName());
        }
        urls << QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.bin")));
    }
};

QString hostileText(FuzzedDataProvider& in) {
    return QString::fromUtf8(in.ConsumeRandomLengthString(24));
}

std::optional<QString> maybeText(FuzzedDataProvider& in) {
    if (!in.ConsumeBool())
        return std::nullopt;
    return hostileText(in);
}

struct QueueRun {
    FuzzedDataProvider& in;
    const QueueFiles& files;
    varnu::test::ManualClock clock;
    std::shared_ptr<varnu::test::FakeUploadTransport::Log> log =
        std::make_shared<varnu::test::FakeUploadTransport::Log>();
    std::shared_ptr<varnu::test::FakeRelay> relay = std::make_shared<varnu::test::FakeRelay>();
    varnu::Workspace workspace;
    std::unique_ptr<varnu::UploadCoordinator> queue;

    // The encryption gate: it refuses the clear path once told the channel was lost, or
    // once the workspace has been seen encrypted.
    bool gateLost = false;
    bool seenEncrypted = false;
    bool refusesPlain() const { return gateLost || seenEncrypted; }

    // Frames of the clear path, by upload id.
    struct Sent {
        qint64 chunkCount = 0;
        qint64 nextChunk = 0;
        bool ended = false;
    };
    QHash<QString, Sent> plain;
    QStringList plainIds;  // in the order they began
    // Every upload id the queue used, plain or sealed.
    QSet<QString> used;
    // Upload ids a usable answer was given for (an id the queue had used by then).
    QSet<QString> answered;
    // Every row seen done.
    QSet<QUuid> everDone;
    // A sealed receipt given while the file is handed over, before the wait for it.
    bool receiptDuringHandOver = false;

    QueueRun(FuzzedDataProvider& input, const QueueFiles& f) : in(input), files(f) {
        workspace.id = QStringLiteral("w1");
        workspace.status = varnu::WorkspaceStatus::running;
        workspace.e2eEnabled = in.ConsumeBool();
        seenEncrypted = workspace.e2eEnabled;
        log->clock = &clock;
        log->onFrame = [this](const QJsonObject& frame) { sawFrame(frame); };
        relay->onSend = [this](const QString& uploadId) {
            used.insert(uploadId);
            if (receiptDuringHandOver)
                deliverReceipt(uploadId);
        };
        queue = std::make_unique<varnu::UploadCoordinator>(
            varnu::UploadCoordinator::Services{
                varnu::UploadCalls{}, clock,
                [this](const QString&) {
                    return std::make_unique<varnu::test::FakeUploadTransport>(log);
                },
                [](std::function<void()> job) { job(); }},
            workspace, varnu::YouAre{QStringLiteral("demo"), 1000, QStringLiteral("active")},
            relay);
        queue->plainRefusal = [this](const QString&) -> std::optional<QString> {
            if (refusesPlain())
                return QStringLiteral("This workspace was encrypted before.");
            return std::nullopt;
        };
        queue->insertIntoTerminal = [](const QString& text) {
            const QByteArray typed = text.toUtf8();
            FUZZ_CHECK(typed.endsWith(' '));
            for (const char byte : typed)
                FUZZ_CHECK(std::uint8_t(byte) >= 0x20 && std::uint8_t(byte) <= 0x7E);
        };
    }

    // The queue goes first, then the hooks that point back here: a transport or a queued
    // event the queue left behind must not reach this run from the next input's.
    ~QueueRun() {
        queue.reset();
        log->onFrame = {};
        relay->onSend = {};
        varnu::test::pumpEvents(2);
    }
    QueueRun(const QueueRun&) = delete;
    QueueRun& operator=(const QueueRun&) = delete;

    void sawFrame(const QJsonObject& frame) {
        const QString type = frame.value(QStringLiteral("type")).toString();
        const QString id = frame.value(QStringLiteral("uploadId")).toString();
        if (type != QLatin1String("upload.end"))
            FUZZ_CHECK(!refusesPlain());
        // One upload at a time: nothing of an earlier upload after a later one began.
        if (type == QLatin1String("upload.begin")) {
            FUZZ_CHECK(!plain.contains(id));
            const qint64 count = frame.value(QStringLiteral("chunkCount")).toInteger();
            FUZZ_CHECK(count >= 1);
            plain.insert(id, Sent{count, 0, false});
            plainIds << id;
            used.insert(id);
            return;
        }
        FUZZ_CHECK(!plainIds.isEmpty() && id == plainIds.back());
        Sent& sent = plain[id];
        FUZZ_CHECK(!sent.ended);
        if (type == QLatin1String("upload.chunk")) {
            FUZZ_CHECK(frame.value(QStringLiteral("chunkIndex")).toInteger() == sent.nextChunk);
            ++sent.nextChunk;
            FUZZ_CHECK(sent.nextChunk <= sent.chunkCount);
        } else {
            FUZZ_CHECK(type == QLatin1String("upload.end"));
            FUZZ_CHECK(sent.nextChunk == sent.chunkCount);
            sent.ended = true;
        }
    }

    // An upload id the script picks: the latest sent, an earlier one, or one never used.
    QString pickId(const QStringList& ids) {
        const int pick = in.ConsumeIntegralInRange(0, 3);
        if (!ids.isEmpty() && pick <= 1)
            return pick == 0 ? ids.back()
                             : ids[in.ConsumeIntegralInRange<qsizetype>(0, ids.size() - 1)];
        if (pick == 2)
            return hostileText(in);
        return QStringLiteral("0123456789abcdef0123456789abcdef");
    }

    void noteAnswer(const QString& id, const std::optional<QString>& path,
                    const std::optional<QString>& relPath, const std::optional<QString>& error) {
        const std::optional<QString> where = relPath ? relPath : path;
        if (used.contains(id) && !(error && !error->isEmpty()) && where && !where->isEmpty())
            answered.insert(id);
    }

    void deliverReceipt(const QString& id) {
        varnu::E2EUploadReceipt receipt{id, maybeText(in), maybeText(in), std::nullopt, false};
        if (in.ConsumeIntegralInRange(0, 7) == 0)
            receipt.error = hostileText(in);
        receipt.unreadable = in.ConsumeIntegralInRange(0, 7) == 0;
        if (!receipt.unreadable)
            noteAnswer(id, receipt.path, receipt.relPath, receipt.error);
        queue->deliverReceipt(receipt);
    }

    void ackPlain(const QString& id) {
        varnu::UploadAckFrame ack{id, maybeText(in), maybeText(in), std::nullopt, std::nullopt, 0};
        if (in.ConsumeIntegralInRange(0, 7) == 0)
            ack.error = hostileText(in);
        if (in.ConsumeIntegralInRange(0, 7) == 0)
            ack.enc = QByteArray("{}");
        if (!ack.enc)
            noteAnswer(id, ack.path, ack.relPath, ack.error);
        log->ack(ack);
    }

    QStringList sealedIds() const {
        QStringList ids;
        for (const varnu::test::FakeRelay::Sent& s : relay->sent)
            ids << s.uploadId;
        return ids;
    }

    QUuid pickItem() {
        const std::vector<UploadItem>& items = queue->items();
        if (items.empty())  // a row that is not there: a fixed id keeps inputs reproducible
            return QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000001}"));
        return items[in.ConsumeIntegralInRange<std::size_t>(0, items.size() - 1)].id;
    }

    void step() {
        switch (in.ConsumeIntegralInRange(0, 15)) {
            case 0: {
                QList<QUrl> urls;
                const int count = in.ConsumeIntegralInRange(1, 3);
                for (int i = 0; i < count; ++i) {
                    // The paced file is large: one pick in sixteen.
                    const int pick = in.ConsumeIntegralInRange(0, 15);
                    urls << files.urls[pick == 15 ? 2 : pick == 14 ? 3 : pick % 2];
                }
                queue->enqueue(urls);
                break;
            }
            case 1:
            case 2:
                deliverReceipt(pickId(sealedIds()));
                break;
            case 3:
            case 4:
                ackPlain(pickId(plainIds));
                break;
            case 5:
                clock.advance(std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 100'000)));
                break;
            case 6:
                workspace.e2eEnabled = !workspace.e2eEnabled;
                seenEncrypted = seenEncrypted || workspace.e2eEnabled;
                queue->setWorkspace(workspace);
                break;
            case 7:
                gateLost = true;
                break;
            case 8:
                relay->blocker = in.ConsumeBool()
                                     ? std::optional<QString>(QStringLiteral("Not ready."))
                                     : std::nullopt;
                break;
            case 9:
                relay->failWith =
                    in.ConsumeBool()
                        ? std::optional<varnu::UploadFailure>(varnu::UploadFailure::sealingFailed())
                        : std::nullopt;
                break;
            case 10:
                receiptDuringHandOver = in.ConsumeBool();
                break;
            case 11:
                queue->cancel(pickItem());
                break;
            case 12:
                queue->retry(pickItem());
                break;
            case 13:
                if (in.ConsumeBool())
                    queue->dismiss(pickItem());
                else
                    queue->dismissFinished();
                break;
            case 14:
                log->openFailure =
                    in.ConsumeBool()
                        ? std::optional<varnu::UploadFailure>(
                              varnu::UploadFailure::connectionLost(QStringLiteral("refused")))
                        : std::nullopt;
                log->openDelay = std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 3) * 500);
                break;
            default:
                queue->teardown();
                break;
        }
        varnu::test::pumpEvents(2);
        check();
    }

    void check() {
        FUZZ_CHECK(queue->earlyReceiptCount() <= 1);
        for (const UploadItem& item : queue->items())
            if (item.phase.kind == UploadItem::Phase::Kind::done)
                everDone.insert(item.id);
        FUZZ_CHECK(everDone.size() <= answered.size());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "upload_queue";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QueueFiles files;

    FuzzedDataProvider in(data, size);
    QueueRun run(in, files);
    for (int steps = 0; steps < 64 && in.remaining_bytes() > 0; ++steps)
        run.step();
    return 0;
}
