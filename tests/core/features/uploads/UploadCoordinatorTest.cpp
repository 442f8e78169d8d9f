// The upload queue against a recording socket, a manual clock and a reader the test can hold
// back: checks of each file, the blocker, chunking and pacing, cancel, retry, the idle close,
// acknowledgements, and the sealed path's receipts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadText.h"
#include "support/ManualClock.h"
#include "support/UploadFakes.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;
using UploadKind = UploadItem::Phase::Kind;
using test::pumpEvents;

class UploadCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        workspace.id = "w1";
        workspace.status = WorkspaceStatus::running;
        workspace.path = "/home/demo/project";
        youAre = YouAre{"demo", 1000, "active"};
        log->clock = &clock;
    }

    UploadCoordinator& make(std::shared_ptr<EncryptedUploadRelay> relay = nullptr) {
        WorkerRunner reader = [this](std::function<void()> job) {
            if (holdReads)
                heldReads.push_back(std::move(job));
            else
                job();
        };
        queue = std::make_unique<UploadCoordinator>(
            UploadCoordinator::Services{UploadCalls{}, clock,
                                        [this](const QString&) {
                                            ++transportsMade;
                                            return std::make_unique<test::FakeUploadTransport>(log);
                                        },
                                        reader},
            workspace, youAre, std::move(relay));
        queue->insertIntoTerminal = [this](const QString& text) { typed << text; };
        return *queue;
    }

    QUrl file(const QString& name, qint64 size, char fill = 'x') {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, fill));
        return QUrl::fromLocalFile(f.fileName());
    }
    UploadKind kindAt(size_t i) const { return queue->items().at(i).phase.kind; }
    UploadFailure failureAt(size_t i) const {
        return queue->items().at(i).phase.failure.value_or(UploadFailure::rejected("(none)"));
    }
    void ackFirst(std::optional<QString> relPath = QString("uploads/a.txt")) {
        log->ack(UploadAckFrame{log->uploadId(), std::nullopt, relPath, std::nullopt, {}, 0});
        pumpEvents();
    }

    QTemporaryDir dir;
    test::ManualClock clock;
    Workspace workspace;
    std::optional<YouAre> youAre;
    std::shared_ptr<test::FakeUploadTransport::Log> log =
        std::make_shared<test::FakeUploadTransport::Log>();
    int transportsMade = 0;
    bool holdReads = false;
    std::vector<std::function<void()>> heldReads;
    QStringList typed;
    std::unique_ptr<UploadCoordinator> queue;
};

TEST_F(UploadCoordinatorTest, EachFileIsCheckedAndOnlyGoodOnesAreSent) {
    UploadCoordinator& q = make();
    QDir(dir.path()).mkdir("folder");
    q.enqueue({QUrl::fromLocalFile(dir.filePath("folder")), file("empty.txt", 0),
               file("big.bin", kMaxUploadBytes + 1), file("exact.bin", kMaxUploadBytes),
               QUrl("https://example.com/x"), QUrl::fromLocalFile(dir.filePath("folder/.."))});
    ASSERT_EQ(q.items().size(), 5u);
    EXPECT_EQ(failureAt(0), UploadFailure::isDirectory("folder"));
    EXPECT_EQ(failureAt(1), UploadFailure::empty("empty.txt"));
    EXPECT_EQ(failureAt(2), UploadFailure::tooLarge("big.bin", kMaxUploadBytes + 1));
    // "." and ".." never reach the host as a file name.
    EXPECT_EQ(failureAt(4), UploadFailure::unusableName(".."));
    pumpEvents();
    EXPECT_EQ(q.items()[3].phase.kind, UploadKind::sending);
    EXPECT_EQ(log->frames.front().value("filename").toString(), "exact.bin");
    EXPECT_EQ(log->frames.front().value("size").toInteger(), kMaxUploadBytes);
    EXPECT_EQ(log->frames.front().value("chunkCount").toInteger(), 1280);
}

TEST_F(UploadCoordinatorTest, BlockerFailsTheWaitingBatch) {
    const struct {
        WorkspaceStatus status;
        std::optional<YouAre> mapping;
        UploadFailure expected;
    } cases[] = {
        {WorkspaceStatus::completed, YouAre{"d", 1, "active"}, UploadFailure::notLive(false)},
        {WorkspaceStatus::running, std::nullopt, UploadFailure::noAgentUser(false)},
        {WorkspaceStatus::running, YouAre{"d", 1, "pending"}, UploadFailure::noAgentUser(true)},
        {WorkspaceStatus::running, YouAre{"d", 1, "revoked"}, UploadFailure::noAgentUser(false)},
    };
    for (const auto& c : cases) {
        workspace.status = c.status;
        youAre = c.mapping;
        UploadCoordinator& q = make();
        q.enqueue({file("a.txt", 10)});
        ASSERT_EQ(q.items().size(), 1u);
        EXPECT_EQ(failureAt(0), c.expected);
        EXPECT_TRUE(log->frames.empty());
    }
    // An encrypted workspace whose channel is still opening: the relay's own sentence.
    workspace.status = WorkspaceStatus::running;
    youAre = YouAre{"d", 1, "active"};
    workspace.e2eEnabled = true;
    auto relay = std::make_shared<test::FakeRelay>();
    relay->blocker = "Still setting up.";
    make(relay).enqueue({file("a.txt", 10)});
    EXPECT_EQ(failureAt(0), UploadFailure::channelNotReady("Still setting up."));
}

TEST_F(UploadCoordinatorTest, ChunksArePacedFromTheHundredAndFiftiethOn) {
    UploadCoordinator& q = make();
    q.enqueue({file("a.bin", 151 * kUploadChunkBytes)});
    pumpEvents();
    // The first 151 chunks leave at once; the end frame waits for the 151st chunk's slot,
    // 0.05 s after the start.
    QStringList types = log->types();
    EXPECT_EQ(types.count("upload.chunk"), 151);
    EXPECT_FALSE(types.contains("upload.end"));
    clock.advance(49ms);
    pumpEvents();
    EXPECT_FALSE(log->types().contains("upload.end"));
    clock.advance(1ms);
    pumpEvents();
    types = log->types();
    EXPECT_EQ(types.count("upload.chunk"), 151);
    EXPECT_EQ(types.last(), "upload.end");
    EXPECT_EQ(kindAt(0), UploadKind::finishing);
    ackFirst();
    EXPECT_EQ(kindAt(0), UploadKind::done);

    // 16,385 bytes: two chunks, the second with one byte; base64 without line breaks.
    log->frames.clear();
    q.enqueue({file("b.bin", kUploadChunkBytes + 1, 'y')});
    pumpEvents();
    ASSERT_EQ(log->types(),
              (QStringList{"upload.begin", "upload.chunk", "upload.chunk", "upload.end"}));
    EXPECT_EQ(log->frames[2].value("data").toString(), QByteArray("y").toBase64());
    EXPECT_EQ(log->frames[2].value("chunkIndex").toInteger(), 1);
}

TEST_F(UploadCoordinatorTest, AcknowledgementsDecideTheRow) {
    UploadCoordinator& q = make();
    const struct {
        UploadAckFrame ack;
        std::optional<UploadItem::Phase> phase;
    } cases[] = {
        {{"", std::nullopt, ".varnu/uploads/a b.txt", "", {}, 0},
         UploadItem::Phase::done(".varnu/uploads/a b.txt")},
        {{"", "/abs/a.txt", std::nullopt, std::nullopt, {}, 0},
         UploadItem::Phase::done("/abs/a.txt")},
        {{"", "/abs/a.txt", "a.txt", "disk full", {}, 0},
         UploadItem::Phase::failed(UploadFailure::rejected("disk full"))},
        {{"", "/abs/a.txt", "", std::nullopt, {}, 0},
         UploadItem::Phase::failed(UploadFailure::ackUnreadable())},
        // A NUL ends the word the shell reads: "a" would be typed for this path.
        {{"", std::nullopt, QString::fromUtf8("a\0;../../etc/passwd", 19), std::nullopt, {}, 0},
         UploadItem::Phase::failed(UploadFailure::ackUnreadable())},
        {{"", std::nullopt, std::nullopt, std::nullopt, QByteArray("{}"), 3},
         UploadItem::Phase::failed(UploadFailure::ackUnreadable())},
    };
    for (const auto& c : cases) {
        log->frames.clear();
        typed.clear();
        q.dismissFinished();
        q.enqueue({file("a.txt", 10)});
        pumpEvents();
        UploadAckFrame ack = c.ack;
        ack.uploadId = log->uploadId();
        log->ack(ack);
        pumpEvents();
        EXPECT_EQ(q.items().back().phase, *c.phase);
    }
    EXPECT_TRUE(typed.isEmpty());
    log->frames.clear();
    q.enqueue({file("b.txt", 10)});
    pumpEvents();
    ackFirst(".varnu/uploads/it's.txt");
    EXPECT_EQ(typed, QStringList{"'.varnu/uploads/it'\\''s.txt' "});
}

TEST_F(UploadCoordinatorTest, CancelBeforeAndAfterTheEndFrame) {
    UploadCoordinator& q = make();
    q.enqueue({file("paced.bin", 200 * kUploadChunkBytes), file("waiting.txt", 10)});
    pumpEvents();
    // A waiting row is cancelled at once without touching the one being sent.
    q.cancel(q.items()[1].id);
    EXPECT_EQ(failureAt(1), UploadFailure::cancelledClean());
    EXPECT_EQ(kindAt(0), UploadKind::sending);
    // In the pacing sleep: nothing more is sent, not the end frame either.
    q.cancel(q.items()[0].id);
    clock.advance(10s);
    pumpEvents();
    EXPECT_EQ(failureAt(0), UploadFailure::cancelledClean());
    EXPECT_FALSE(log->types().contains("upload.end"));

    // While waiting for the acknowledgement: at once, and a late one changes nothing.
    log->frames.clear();
    q.enqueue({file("late.txt", 10)});
    pumpEvents();
    ASSERT_EQ(kindAt(2), UploadKind::finishing);
    const QString id = log->uploadId();
    q.cancel(q.items()[2].id);
    pumpEvents();
    EXPECT_EQ(failureAt(2), UploadFailure::cancelledLate());
    log->ack(UploadAckFrame{id, std::nullopt, "x.txt", std::nullopt, {}, 0});
    pumpEvents();
    EXPECT_EQ(failureAt(2), UploadFailure::cancelledLate());
    EXPECT_TRUE(typed.isEmpty());
}

TEST_F(UploadCoordinatorTest, RetryTimeoutAndTheIdleClose) {
    UploadCoordinator& q = make();
    log->openFailure = UploadFailure::connectionLost("connection lost");
    q.enqueue({file("a.txt", 10), file("b.txt", 10)});
    pumpEvents();
    // A dropped socket fails only its own row each time; the next row opens again.
    EXPECT_EQ(failureAt(0), UploadFailure::connectionLost("connection lost"));
    EXPECT_EQ(failureAt(1), UploadFailure::connectionLost("connection lost"));
    EXPECT_EQ(log->opens, 2);
    log->openFailure.reset();
    const QUuid before = q.items()[0].id;
    q.retry(before);
    EXPECT_NE(q.items()[0].id, before);
    EXPECT_EQ(q.items()[0].name, "a.txt");
    pumpEvents();
    EXPECT_EQ(kindAt(0), UploadKind::finishing);
    ackFirst();
    EXPECT_EQ(kindAt(0), UploadKind::done);

    // Idle 6 s later the socket closes; a file within those 6 s reuses it.
    clock.advance(5s);
    pumpEvents();
    log->frames.clear();
    q.enqueue({file("c.txt", 10)});
    pumpEvents();
    ackFirst();
    EXPECT_EQ(transportsMade, 1);
    clock.advance(5s);
    pumpEvents();
    EXPECT_TRUE(q.hasTransport());
    clock.advance(1s);
    pumpEvents();
    EXPECT_FALSE(q.hasTransport());
    EXPECT_EQ(log->closes, 1);
    // A too-large row is never retried.
    q.enqueue({file("huge.bin", kMaxUploadBytes + 1)});
    const QUuid huge = q.items().back().id;
    q.retry(huge);
    EXPECT_EQ(q.items().back().id, huge);
}

TEST_F(UploadCoordinatorTest, AFileThatChangedAfterItsCheckIsNeverSentShortOrTooLarge) {
    UploadCoordinator& q = make();
    holdReads = true;
    const QUrl grew = file("grew.bin", 1024);
    q.enqueue({grew});
    pumpEvents();
    ASSERT_EQ(heldReads.size(), 1u);
    {
        QFile f(grew.toLocalFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(QByteArray(kMaxUploadBytes, 'g'));
    }
    std::exchange(heldReads, {}).front()();
    pumpEvents();
    EXPECT_EQ(failureAt(0), UploadFailure::tooLarge("grew.bin", kMaxUploadBytes + 1024));

    const QUrl shrank = file("shrank.bin", 1024);
    const QUrl vanished = file("vanished.bin", 1024);
    q.enqueue({shrank, vanished});
    pumpEvents();
    ASSERT_EQ(heldReads.size(), 1u);
    QFile(shrank.toLocalFile()).resize(10);
    QFile::remove(vanished.toLocalFile());
    std::exchange(heldReads, {}).front()();
    pumpEvents();
    ASSERT_EQ(heldReads.size(), 1u);
    std::exchange(heldReads, {}).front()();
    pumpEvents();
    EXPECT_EQ(kindAt(1), UploadKind::failed);
    EXPECT_EQ(failureAt(1).kind(), UploadFailure::Kind::unreadable);
    EXPECT_EQ(failureAt(2).kind(), UploadFailure::Kind::unreadable);
    EXPECT_TRUE(log->frames.empty()) << log->types().join(',').toStdString();
}

TEST_F(UploadCoordinatorTest, ProgressAndCounts) {
    UploadCoordinator& q = make();
    EXPECT_EQ(q.overallProgress(), std::nullopt);
    q.enqueue({file("a.bin", 200 * kUploadChunkBytes), file("b.txt", 10)});
    pumpEvents();
    ASSERT_EQ(kindAt(0), UploadKind::sending);
    EXPECT_EQ(q.activeCount(), 2);
    EXPECT_NEAR(*q.overallProgress(), (150.0 / 200.0) / 2, 1e-9);
    EXPECT_EQ(q.browseStartPath(), QString("/home/demo/project"));
}

TEST_F(UploadCoordinatorTest, SealedReceiptsEarlyLateAndOnTeardown) {
    workspace.e2eEnabled = true;
    auto relay = std::make_shared<test::FakeRelay>();
    UploadCoordinator& q = make(relay);
    q.enqueue({file("a.txt", 10, 'a')});
    pumpEvents();
    ASSERT_EQ(relay->sent.size(), 1u);
    EXPECT_EQ(relay->sent[0].bytes, QByteArray(10, 'a'));
    EXPECT_EQ(kindAt(0), UploadKind::finishing);
    EXPECT_TRUE(log->frames.empty());
    q.deliverReceipt({relay->sent[0].uploadId, "/h/a.txt", ".varnu/uploads/a.txt", {}, false});
    pumpEvents();
    EXPECT_EQ(q.items()[0].phase, UploadItem::Phase::done(".varnu/uploads/a.txt"));

    // No receipt within 90 s; one arriving later changes nothing.
    q.enqueue({file("b.txt", 10)});
    pumpEvents();
    clock.advance(UploadCoordinator::kAckWait);
    pumpEvents();
    EXPECT_EQ(failureAt(1), UploadFailure::ackTimedOut());
    q.deliverReceipt({relay->sent[1].uploadId, {}, "b.txt", {}, false});
    pumpEvents();
    EXPECT_EQ(failureAt(1), UploadFailure::ackTimedOut());
    EXPECT_EQ(q.earlyReceiptCount(), 0);

    // An unreadable receipt; then the workspace closes while a receipt is awaited.
    q.enqueue({file("c.txt", 10)});
    pumpEvents();
    q.deliverReceipt({relay->sent[2].uploadId, {}, {}, {}, true});
    pumpEvents();
    EXPECT_EQ(failureAt(2), UploadFailure::ackUnreadable());
    q.enqueue({file("d.txt", 10), file("e.txt", 10)});
    pumpEvents();
    EXPECT_EQ(kindAt(3), UploadKind::finishing);
    q.teardown();
    pumpEvents();
    EXPECT_EQ(failureAt(3), UploadFailure::connectionLost("the workspace was closed"));
    EXPECT_EQ(kindAt(4), UploadKind::queued);
}

// The admission gate's word is asked for every plain file: a row that waited while the gate
// changed its mind is refused with the gate's sentence, and nothing of it is sent.
TEST_F(UploadCoordinatorTest, AGateThatRefusesTheClearStopsEveryPlainFile) {
    UploadCoordinator& q = make();
    std::optional<QString> refusal;
    q.plainRefusal = [&](const QString& id) {
        EXPECT_EQ(id, "w1");
        return refusal;
    };
    q.enqueue({file("a.txt", 10), file("b.txt", 10)});
    pumpEvents();
    ASSERT_EQ(kindAt(0), UploadKind::finishing);
    refusal = "Seen encrypted; now said to be clear.";
    EXPECT_EQ(q.blocker(), UploadFailure::channelNotReady(*refusal));
    const size_t framesBefore = log->frames.size();
    ackFirst();
    pumpEvents();
    EXPECT_EQ(failureAt(1), UploadFailure::channelNotReady(*refusal));
    EXPECT_EQ(log->frames.size(), framesBefore);
    q.enqueue({file("c.txt", 10)});
    pumpEvents();
    EXPECT_EQ(failureAt(2), UploadFailure::channelNotReady(*refusal));
    EXPECT_EQ(log->frames.size(), framesBefore);
}

// The gate may turn while a plain file is on its way: while the socket opens, or while the
// chunks past the 150th wait for their slots. No more of the file goes out in the clear; the
// row fails with the gate's sentence.
TEST_F(UploadCoordinatorTest, AGateThatTurnsMidFileStopsItsChunks) {
    const std::string refusalText = "Seen encrypted; now said to be clear.";
    struct Case {
        const char* when;
        std::chrono::milliseconds openDelay;
        qint64 bytes;
        int framesBeforeTurn;  // begin and chunks sent when the gate turns
    } cases[] = {
        {"while the socket opens", 500ms, 10, 0},
        {"between paced chunks", 0ms, 160 * kUploadChunkBytes, 152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        log = std::make_shared<test::FakeUploadTransport::Log>();
        log->clock = &clock;
        log->openDelay = c.openDelay;
        UploadCoordinator& q = make();
        std::optional<QString> refusal;
        q.plainRefusal = [&](const QString&) { return refusal; };
        q.enqueue({file("a.bin", c.bytes)});
        pumpEvents();
        ASSERT_EQ(int(log->frames.size()), c.framesBeforeTurn);
        refusal = QString::fromStdString(refusalText);
        clock.advance(10s);
        pumpEvents();
        EXPECT_EQ(int(log->frames.size()), c.framesBeforeTurn);
        EXPECT_EQ(failureAt(0), UploadFailure::channelNotReady(*refusal));
        EXPECT_EQ(q.activeCount(), 0);
        queue.reset();
    }
}

// Only the upload sent and not yet answered listens for a receipt: one that comes while the
// file is still being handed over is used, and receipts for any other id (upload ids are
// random per attempt, so nothing would ever claim them) are not kept.
TEST_F(UploadCoordinatorTest, ReceiptsNobodyAwaitsAreNotKept) {
    workspace.e2eEnabled = true;
    auto relay = std::make_shared<test::FakeRelay>();
    UploadCoordinator& q = make(relay);
    for (int i = 0; i < 100'000; ++i)
        q.deliverReceipt({UploadText::randomUploadId(), {}, "x.txt", {}, false});
    EXPECT_EQ(q.earlyReceiptCount(), 0);

    relay->onSend = [&](const QString& uploadId) {
        q.deliverReceipt({uploadId, {}, ".varnu/uploads/a.txt", {}, false});
        q.deliverReceipt({UploadText::randomUploadId(), {}, "stray.txt", {}, false});
        EXPECT_EQ(q.earlyReceiptCount(), 1);
    };
    q.enqueue({file("a.txt", 10)});
    pumpEvents();
    EXPECT_EQ(q.items()[0].phase, UploadItem::Phase::done(".varnu/uploads/a.txt"));
    EXPECT_EQ(q.earlyReceiptCount(), 0);
    // The same id again, once answered, is nobody's any more.
    q.deliverReceipt({relay->sent[0].uploadId, {}, "again.txt", {}, false});
    EXPECT_EQ(q.earlyReceiptCount(), 0);
}

// The socket never holds more than the bound unwritten: the next chunk is cut, encoded and
// sent only once it has written most of what it holds.
TEST_F(UploadCoordinatorTest, NoChunkIsSentWhileTheSocketHoldsTooMuch) {
    UploadCoordinator& q = make();
    log->onFrame = [&](const QJsonObject& f) {
        if (f.value("type") == "upload.chunk")
            log->unsent = kMaxUnsentUploadBytes + 1;
    };
    q.enqueue({file("a.bin", 10 * kUploadChunkBytes)});
    // The wait is for the network, so it runs in real time whatever the clock does.
    test::waitReal(kUnsentUploadPoll * 10);
    EXPECT_EQ(log->types().count("upload.chunk"), 1);
    log->onFrame = {};
    log->unsent = 0;
    EXPECT_TRUE(test::waitReal(2s, [&] { return log->types().count("upload.end") == 1; }));
    EXPECT_EQ(log->types().count("upload.chunk"), 10);
    EXPECT_EQ(log->types().last(), "upload.end");
}

// The pace is counted from the begin frame: neither a slow open nor a slow read of the file
// lets more than the first 151 chunks leave at once, and the 152nd waits its 0.05 s after the
// begin frame, however long the steps before it took.
TEST_F(UploadCoordinatorTest, PaceCountsFromTheBeginFrame) {
    struct Case {
        const char* name;
        std::chrono::milliseconds open;
        std::chrono::milliseconds read;
    };
    for (const Case& c :
         {Case{"slow open", 5s, 0ms}, Case{"slow read", 0ms, 161ms}, Case{"both", 2s, 1500ms}}) {
        SCOPED_TRACE(c.name);
        log = std::make_shared<test::FakeUploadTransport::Log>();
        log->clock = &clock;
        log->openDelay = c.open;
        holdReads = true;
        heldReads.clear();
        UploadCoordinator& q = make();
        q.enqueue({file("a.bin", 200 * kUploadChunkBytes)});
        pumpEvents();
        clock.advance(c.open);
        pumpEvents();
        ASSERT_EQ(heldReads.size(), 1u);
        clock.advance(c.read);  // the read takes its time
        for (auto& job : std::exchange(heldReads, {}))
            job();
        pumpEvents();
        ASSERT_EQ(log->types().count("upload.begin"), 1);
        EXPECT_EQ(log->types().count("upload.chunk"), 151);
        clock.advance(49ms);
        pumpEvents();
        EXPECT_EQ(log->types().count("upload.chunk"), 151);
        clock.advance(1ms);
        pumpEvents();
        EXPECT_EQ(log->types().count("upload.chunk"), 152);
        clock.advance(1s);
        pumpEvents();
        EXPECT_EQ(log->types().count("upload.chunk"), 172);
        // Ten seconds asleep count toward the pace: what was owed leaves on waking, not ten
        // seconds later.
        clock.suspend(10s);
        pumpEvents();
        EXPECT_EQ(log->types().count("upload.chunk"), 200);
        queue.reset();
        pumpEvents();
    }
}

TEST_F(UploadCoordinatorTest, TeardownWhileWaitingForThePlainAcknowledgement) {
    UploadCoordinator& q = make();
    q.enqueue({file("a.txt", 10), file("b.txt", 10)});
    pumpEvents();
    ASSERT_EQ(kindAt(0), UploadKind::finishing);
    queue.reset();  // the owner goes while the wait is suspended
    pumpEvents();
    EXPECT_EQ(log->closes, 1);
}

}  // namespace
}  // namespace varnu
