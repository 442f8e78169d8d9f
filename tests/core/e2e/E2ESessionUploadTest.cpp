/*
 * Runs file uploads through the encrypted session and inspects the frames it queues: one
 * upload.begin, the sealed chunks of 16384 bytes, then a plain upload.end. The upload is a
 * coroutine that starts running when called and suspends for two reasons, a pacing pause on the
 * manual clock and a wait for the socket to drain in real time. Tests therefore start it, act
 * while it is suspended, and advance the clock or run the event loop to let it go on. Sequence
 * numbers are shared with typed input, so several tests check how the two interleave.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "e2e/E2EUploadError.h"
#include "support/E2ESessionHarness.h"
#include "wire/WireUploads.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;
using test::E2ESessionHarness;

// Runs one upload to completion, advancing the manual clock through its pauses; answers
// the returned id, or the refusal.
struct UploadRun {
    std::optional<QString> id;
    std::optional<E2EUploadError> refused;
    // Whatever was thrown other than an E2EUploadError, such as the error from a session lost
    // midway.
    std::exception_ptr error;
    // Set last and on each path, so once it is true the other fields are final.
    bool done = false;
};

// Name and bytes are taken by value so that they live in the coroutine's frame across suspensions.
// The run is written on resumption, so it must outlive the task. Catching everything turns a
// failure into data the test can check.
QCoro::Task<> runUpload(E2ESession* session, QString name, QByteArray bytes, UploadRun* run) {
    try {
        QCoro::Task<QString> upload = session->upload(std::move(name), std::move(bytes), "up-1");
        QString id = co_await std::move(upload);
        run->id = id;
    } catch (const E2EUploadError& e) {
        run->refused = e;
    } catch (...) {
        run->error = std::current_exception();
    }
    run->done = true;
}

UploadRun upload(E2ESessionHarness& h, const QString& name, const QByteArray& bytes,
                 int* pauses = nullptr) {
    UploadRun run;
    QCoro::Task<> task = runUpload(h.session.get(), name, bytes, &run);
    int count = 0;
    // Each 45 ms step releases one pacing pause, so the number of steps is the number of pauses.
    // An upload that never suspends is done before the loop and counts 0.
    while (!run.done) {
        h.clock.advance(45ms);
        ++count;
    }
    if (pauses)
        *pauses = count;
    return run;
}

QList<QJsonObject> frames(const QStringList& texts) {
    QList<QJsonObject> out;
    for (const QString& t : texts)
        out << QJsonDocument::fromJson(t.toUtf8()).object();
    return out;
}

TEST(E2ESessionUpload, RefusalsComeInOrderAndSendNothing) {
    struct Case {
        const char* name;
        QString filename;
        qint64 size;
        bool connected;
        std::optional<E2EUploadError::Code> refused;
    };
    // The first two cases break two rules at once to fix the order of the checks: key, then size,
    // then name. Of the dotted names only ".." itself is refused. Name length is counted in
    // visible characters, not UTF-16 units.
    const Case cases[] = {
        {"no key beats too large", "a.bin", E2EUploadError::kMaxBytes + 1, false,
         E2EUploadError::Code::notReady},
        {"too large beats a bad name", "a/b", E2EUploadError::kMaxBytes + 1, true,
         E2EUploadError::Code::tooLarge},
        {"exactly the limit", "a.bin", E2EUploadError::kMaxBytes, true, std::nullopt},
        {"empty name", "", 1, true, E2EUploadError::Code::invalidName},
        {"slash inside", "dir/file", 1, true, E2EUploadError::Code::invalidName},
        {"leading slash", "/etc", 1, true, E2EUploadError::Code::invalidName},
        {"two dots", "..", 1, true, E2EUploadError::Code::invalidName},
        {"one dot", ".", 1, true, std::nullopt},
        {"three dots", "...", 1, true, std::nullopt},
        {"dots inside", "a..b", 1, true, std::nullopt},
        {"backslash and space", "a\\b c", 1, true, std::nullopt},
        {"255 characters", QString(255, u'x'), 1, true, std::nullopt},
        {"256 characters", QString(256, u'x'), 1, true, E2EUploadError::Code::invalidName},
        // 255 user-perceived characters, 510 UTF-16 units.
        {"255 combined characters", QString("e\u0301").repeated(255), 1, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        E2ESessionHarness h;
        if (c.connected)
            h.connect();
        // Drops the handshake frames, so that an empty queue after a refusal really means the
        // upload sent nothing.
        h.session->takeOutbound();
        const UploadRun run = upload(h, c.filename, QByteArray(c.size, 'z'));
        ASSERT_TRUE(run.done);
        if (c.refused) {
            ASSERT_TRUE(run.refused);
            EXPECT_EQ(run.refused->code(), *c.refused);
            EXPECT_TRUE(h.session->takeOutbound().isEmpty());
        } else {
            EXPECT_FALSE(run.refused);
            EXPECT_EQ(run.id, "up-1");
        }
    }
}

TEST(E2ESessionUpload, RefusalMessages) {
    EXPECT_EQ(E2EUploadError::tooLarge().message(), "That file is too large (max 20 MiB).");
    EXPECT_EQ(E2EUploadError::notReady().message(),
              "Establishing the secure connection — try the attachment again in a moment.");
    EXPECT_EQ(E2EUploadError::invalidName().message(),
              "That filename can't be used — the agent accepts a single name, not a path.");
}

TEST(E2ESessionUpload, ChunkCountsAndTheAgentReassemblesTheFile) {
    struct Case {
        qint64 size;
        qint64 chunks;
    };
    // An empty file still sends one chunk, and one byte over 16384 starts a second. 39 is the most
    // chunks that go out without a pacing pause.
    const Case cases[] = {{0, 1}, {1, 1}, {16384, 1}, {16385, 2}, {39 * 16384, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        E2ESessionHarness h;
        h.connect();
        h.session->takeOutbound();
        QByteArray bytes(c.size, Qt::Uninitialized);
        // The pattern repeats every 251 bytes, which does not divide 16384, so no two of these
        // chunks are identical when full and a swapped or repeated one would spoil the comparison.
        for (qint64 i = 0; i < c.size; ++i)
            bytes[i] = char(i * 31 % 251);
        const UploadRun run = upload(h, "notes.txt", bytes);
        ASSERT_EQ(run.id, "up-1");
        const QStringList out = h.session->takeOutbound();
        const QList<QJsonObject> f = frames(out);
        ASSERT_EQ(f.size(), c.chunks + 2);
        EXPECT_EQ(f[0]["type"].toString(), "upload.begin");
        EXPECT_EQ(f[0]["uploadId"].toString(), "up-1");
        EXPECT_EQ(f[0]["chunkCount"].toInteger(), c.chunks);
        EXPECT_EQ(f[0]["seq"].toInteger(), 1);
        // QJsonObject keeps its keys sorted, so this order says nothing about the order in which
        // they were inserted.
        EXPECT_EQ(f[0]["enc"].toObject().keys(),
                  QStringList({"alg", "ct", "kid", "nonce", "salt", "v"}));
        EXPECT_FALSE(f[0].contains("chunkIndex"));
        // The file name travels inside the sealed envelope and must not be readable in the frame.
        EXPECT_FALSE(out.first().contains("notes.txt"));
        for (qint64 i = 0; i < c.chunks; ++i) {
            EXPECT_EQ(f[i + 1]["type"].toString(), "upload.chunk");
            EXPECT_EQ(f[i + 1]["chunkIndex"].toInteger(), i);
            EXPECT_FALSE(f[i + 1].contains("chunkCount"));
        }
        // The whole object is compared, so the end frame may carry neither a sequence number nor
        // an envelope.
        EXPECT_EQ(f.last(), (QJsonObject{{"type", "upload.end"}, {"uploadId", "up-1"}}));

        QStringList acks;
        for (const QString& frame : out)
            acks += h.agent.handleClientFrame(frame);
        ASSERT_EQ(h.agent.uploads.size(), 1);
        EXPECT_EQ(h.agent.uploads[0].filename, "notes.txt");
        EXPECT_EQ(h.agent.uploads[0].size, c.size);
        EXPECT_EQ(h.agent.uploads[0].data, bytes);
        EXPECT_EQ(h.agent.openFailures, 0);
        ASSERT_EQ(acks.size(), 1);
        EXPECT_EQ(h.session->receive(acks[0]),
                  E2EInbound::uploadAck(
                      {"up-1", QString("/sandbox/notes.txt"), QString("notes.txt"), {}, false}));
    }
}

TEST(E2ESessionUpload, UploadAndInputShareOneSequence) {
    E2ESessionHarness h;
    h.connect();
    h.session->takeOutbound();
    upload(h, "a", QByteArray(3 * 16384, 'a'));
    h.session->sendInput("x");
    QList<qint64> seqs;
    for (const QJsonObject& f : frames(h.session->takeOutbound()))
        if (f.contains("seq"))
            seqs << f["seq"].toInteger();
    // Begin takes 1, the three chunks 2 to 4 and the input 5; the end frame has no number and is
    // skipped.
    EXPECT_EQ(seqs, (QList<qint64>{1, 2, 3, 4, 5}));
}

// While the socket holds more than the bound unwritten, no further chunk is sealed: the
// file goes out a chunk at a time as the network takes it, not all at once into memory.
TEST(E2ESessionUpload, NoChunkIsSealedWhileTheSocketHoldsTooMuch) {
    E2ESessionHarness h;
    h.connect();
    h.session->takeOutbound();
    qint64 unsent = 0;
    UploadRun run;
    // The callback reads unsent by reference, so the test can fill and drain the pretended socket
    // while an upload is running.
    QCoro::Task<QString> upload =
        h.session->upload("f", QByteArray(10 * 16384, 'f'), "up-1", [&] { return unsent; });
    auto wrap = [](QCoro::Task<QString> t, UploadRun* r) -> QCoro::Task<> {
        r->id = co_await std::move(t);
        r->done = true;
    };
    QCoro::Task<> task = wrap(std::move(upload), &run);
    EXPECT_TRUE(run.done);
    h.session->takeOutbound();

    unsent = kMaxUnsentUploadBytes + 1;
    QCoro::Task<> held = wrap(
        h.session->upload("g", QByteArray(10 * 16384, 'g'), "up-2", [&] { return unsent; }), &run);
    // The flag is still true from the first upload and is cleared for this one, which by now is
    // suspended after its first chunk.
    run.done = false;
    auto chunks = [&] {
        int n = 0;
        for (const QJsonObject& f : frames(h.session->takeOutbound()))
            n += f["type"].toString() == "upload.chunk";
        return n;
    };
    // Each call of chunks empties the queue, so it counts what was sent since the last call. One
    // chunk goes out even though the socket is over the bound.
    EXPECT_EQ(chunks(), 1);
    // The wait is for the network, so it runs in real time whatever the clock does.
    auto waitReal = [](std::chrono::milliseconds limit, const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < limit.count() && !done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    };
    // Ten poll intervals pass with the socket still too full, and no chunk may follow.
    waitReal(kUnsentUploadPoll * 10, [] { return false; });
    EXPECT_EQ(chunks(), 0);
    EXPECT_FALSE(run.done);
    // Exactly the bound is enough to go on; only more than that holds the upload back. The
    // remaining 10 - 1 = 9 chunks then follow.
    unsent = kMaxUnsentUploadBytes;
    EXPECT_TRUE(waitReal(2s, [&] { return run.done; }));
    EXPECT_EQ(chunks(), 9);
}

TEST(E2ESessionUpload, PacingStartsAtTheFortiethChunk) {
    struct Case {
        qint64 chunks;
        int pauses;
    };
    // One pause follows each chunk from the fortieth on, the last one included: 45 chunks pause
    // after 40 to 45, which makes 6.
    for (const Case c : {Case{39, 0}, Case{40, 1}, Case{45, 6}}) {
        E2ESessionHarness h;
        h.connect();
        int pauses = -1;
        upload(h, "big", QByteArray(c.chunks * 16384, 'b'), &pauses);
        EXPECT_EQ(pauses, c.pauses) << c.chunks;
    }
}

TEST(E2ESessionUpload, InputTypedDuringAPauseGetsANumberBetweenChunks) {
    E2ESessionHarness h;
    h.connect();
    h.session->takeOutbound();
    UploadRun run;
    QCoro::Task<> task = runUpload(h.session.get(), "f", QByteArray(41 * 16384, 'f'), &run);
    ASSERT_FALSE(run.done);  // paused after chunk 40 (seq 41)
    // Begin took 1 and the first 40 chunks 2 to 41, so the input gets 42 and chunk 41 comes after
    // it. The two clock steps release the pauses after chunks 40 and 41.
    h.session->sendInput("typed");
    h.clock.advance(45ms);
    h.clock.advance(45ms);
    ASSERT_TRUE(run.done);
    QList<qint64> seqs;
    for (const QJsonObject& f : frames(h.session->takeOutbound()))
        if (f["type"].toString() == "input")
            seqs << f["seq"].toInteger();
    EXPECT_EQ(seqs, QList<qint64>{42});
}

TEST(E2ESessionUpload, LosingTheSocketMidwayEndsTheUploadWithoutAnEndFrame) {
    E2ESessionHarness h;
    h.connect();
    h.session->takeOutbound();
    UploadRun run;
    QCoro::Task<> task = runUpload(h.session.get(), "f", QByteArray(50 * 16384, 'f'), &run);
    h.session->socketClosed();
    // The coroutine is still suspended in its pause; when resumed it finds the connection gone and
    // ends with an error that is not an E2EUploadError.
    h.clock.advance(45ms);
    ASSERT_TRUE(run.done);
    EXPECT_TRUE(run.error);
    const QStringList out = h.session->takeOutbound();
    EXPECT_EQ(out.size(), 41);  // begin and 40 chunks
    EXPECT_FALSE(out.last().contains("upload.end"));
}

TEST(E2ESessionUpload, DestroyingTheSessionDuringAPauseIsSafe) {
    E2ESessionHarness h;
    h.connect();
    UploadRun run;
    QCoro::Task<> task = runUpload(h.session.get(), "f", QByteArray(50 * 16384, 'f'), &run);
    // The coroutine outlives the session here. The clock belongs to the harness and still wakes
    // it, and it must then end with an error without touching the destroyed session.
    h.session.reset();
    h.clock.advance(45ms);
    EXPECT_TRUE(run.done);
    EXPECT_TRUE(run.error);
}

}  // namespace
}  // namespace varnu
