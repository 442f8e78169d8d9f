#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <ctime>
#include <deque>

#include "features/conversation/ConversationMerge.h"
#include "features/conversation/ConversationModel.h"
#include "features/conversation/ConversationReason.h"
#include "features/conversation/TranscriptFrame.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

constexpr char kSubscribe[] = R"({"type":"transcript.subscribe"})";
constexpr char kUnsubscribe[] = R"({"type":"transcript.unsubscribe"})";

QString page(const QString& ids, bool reset, bool hasMore = false, qint64 start = 0) {
    QStringList events;
    for (const QString& id : ids.split(',', Qt::SkipEmptyParts))
        events << QStringLiteral(R"({"id":"%1","role":"user","text":"t"})").arg(id);
    return QStringLiteral(
               R"({"type":"transcript_page","body":{"events":[%1],"reset":%2,"hasMore":%3,"start":%4}})")
        .arg(events.join(','), reset ? "true" : "false", hasMore ? "true" : "false")
        .arg(start);
}

QString live(const QString& ids) {
    QStringList events;
    for (const QString& id : ids.split(',', Qt::SkipEmptyParts))
        events << QStringLiteral(R"({"id":"%1","role":"assistant","text":"x"})").arg(id);
    return QStringLiteral(R"({"type":"transcript_events","body":{"events":[%1]}})")
        .arg(events.join(','));
}

QString ids(const ConversationModel& m) {
    QStringList out;
    for (const TranscriptEvent& e : m.events())
        out << e.id;
    return out.join(',');
}

struct Harness {
    test::ManualClock clock;
    ConversationModel model{clock};
    QStringList sent;
    std::function<std::optional<QByteArray>(const EncBlock&, const QString&, qint64)> opener;
    QStringList opened;  // "type seq" of every opening

    Harness() {
        model.send = [this](const QString& s) { sent << s; };
        model.openSealed = [this](const EncBlock& b, const QString& type,
                                  qint64 seq) -> std::optional<QByteArray> {
            opened << type + " " + QString::number(seq);
            return opener ? opener(b, type, seq) : std::nullopt;
        };
    }
    void attach() {
        model.setAttached(true);
        model.subscribe();
    }
};

TEST(ConversationModel, SubscribesOnlyWhenVisibleAndReady) {
    Harness h;
    h.attach();
    EXPECT_TRUE(h.sent.isEmpty());  // not shown yet
    h.model.show();
    EXPECT_EQ(h.sent, QStringList{kSubscribe});
    h.model.show();  // already visible: nothing
    h.model.hide();
    EXPECT_EQ(h.sent.last(), kUnsubscribe);

    // Encrypted: the attach alone is not enough, the key must be ready.
    Harness e;
    e.model.setEncrypted(true);
    e.attach();
    e.model.show();
    EXPECT_TRUE(e.sent.isEmpty());
    e.model.setKeyReady(true);
    e.model.subscribe();
    EXPECT_EQ(e.sent, QStringList{kSubscribe});
}

TEST(ConversationModel, PagesLiveEventsAndHistory) {
    Harness h;
    h.attach();
    h.model.show();
    QSignalSpy changed(&h.model, &ConversationModel::changed);

    h.model.ingest(page("3,4,5", true, true, 30));
    EXPECT_EQ(ids(h.model), "3,4,5");
    EXPECT_FALSE(h.model.loading());
    EXPECT_EQ(h.model.pinRequest(), 1);
    EXPECT_EQ(h.model.start(), 30);
    EXPECT_TRUE(h.model.hasMore());

    changed.clear();
    const qint64 rewrites = h.model.rewrites();
    h.model.ingest(live("5"));  // all known: nothing changes
    EXPECT_EQ(changed.count(), 0);
    h.model.ingest(live("6,6"));  // a new id twice in one frame: both copies land
    EXPECT_EQ(ids(h.model), "3,4,5,6,6");
    EXPECT_EQ(changed.count(), 1);
    h.model.ingest(live("6,7"));  // ...and a later frame knows it
    // Any other type with events is live too.
    h.model.ingest(R"({"type":"something_new","body":{"events":[{"id":"7"},{"id":"7b"}]}})");
    EXPECT_EQ(ids(h.model), "3,4,5,6,6,7,7b");
    // Live events only append: a reader of the list may take just the ones after it.
    EXPECT_EQ(h.model.rewrites(), rewrites);

    h.model.loadEarlier();
    EXPECT_EQ(h.sent.last(), R"({"type":"transcript.more","before":30})");
    EXPECT_TRUE(h.model.loadingMore());
    h.model.loadEarlier();  // outstanding: not sent twice
    EXPECT_EQ(h.sent.count(), 2);
    h.model.ingest(page("1,2,3", false, false, -4));
    EXPECT_EQ(ids(h.model), "1,2,3,4,5,6,6,7,7b");
    EXPECT_EQ(h.model.rewrites(), rewrites + 1);  // older events in front
    EXPECT_FALSE(h.model.loadingMore());
    EXPECT_FALSE(h.model.hasMore());
    EXPECT_EQ(h.model.start(), -4);

    // A reset page after a reconnect merges and keeps the cursor that reaches further back.
    h.model.ingest(page("5,6,8", true, true, 50));
    EXPECT_EQ(ids(h.model), "1,2,3,4,5,6,8");
    EXPECT_EQ(h.model.rewrites(), rewrites + 2);
    h.model.ingest(live("8,9"));  // the ids follow a merged page
    EXPECT_EQ(ids(h.model), "1,2,3,4,5,6,8,9");
    EXPECT_EQ(h.model.start(), -4);
    EXPECT_EQ(h.model.pinRequest(), 1);
    // An empty reset empties and pins.
    h.model.ingest(page("", true));
    EXPECT_EQ(ids(h.model), "");
    EXPECT_EQ(h.model.pinRequest(), 2);
}

TEST(ConversationModel, StateFramesAndMalformedFrames) {
    Harness h;
    h.attach();
    h.model.show();
    h.model.ingest(
        R"({"type":"transcript_state","available":false,"reason":"unsupported_cli","cliAgent":"codex"})");
    EXPECT_EQ(h.model.unavailable(), "unsupported_cli");
    EXPECT_EQ(h.model.cliAgent(), "codex");
    EXPECT_TRUE(h.model.loading());
    h.model.ingest(R"({"type":"transcript_state","available":true})");
    EXPECT_EQ(h.model.unavailable(), "unsupported_cli");  // only stops the timer
    h.model.ingest(R"({"type":"transcript_state"})");
    EXPECT_EQ(h.model.unavailable(), "unknown");
    EXPECT_EQ(h.model.cliAgent(), std::nullopt);

    QSignalSpy changed(&h.model, &ConversationModel::changed);
    for (const char* bad :
         {"not json", "[]", R"({"type":3})", R"({"type":"transcript_state","available":"no"})",
          R"({"type":"transcript_page","seq":"1","body":{"events":[{"id":"x"}],"reset":true}})",
          R"({"type":"transcript_page","seq":1.5,"body":{"events":[{"id":"x"}],"reset":true}})",
          R"({"type":"transcript_page","enc":{"v":"1"}})",
          R"({"type":"transcript_page","body":[{"id":"x"}]})",
          R"({"type":"transcript_events","body":{"events":{"id":"x"}}})"})
        h.model.ingest(QString::fromUtf8(bad));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(h.model.events().empty());

    const ConversationReason unknown = ConversationReason::text("unknown", std::nullopt);
    EXPECT_EQ(unknown.title, "The conversation isn\u2019t available");
    EXPECT_EQ(unknown.detail, "unknown");
    EXPECT_EQ(ConversationReason::text("unsupported_cli", "codex").detail,
              "This workspace runs codex. Use the terminal.");
    EXPECT_EQ(ConversationReason::text("agent_unreachable", std::nullopt).detail, std::nullopt);
}

TEST(ConversationModel, NoAnswerAfterTenSeconds) {
    Harness h;
    h.model.show();  // not attached: nothing is sent, the timer runs
    EXPECT_TRUE(h.sent.isEmpty());
    h.clock.advance(9999ms);
    EXPECT_EQ(h.model.unavailable(), std::nullopt);
    h.model.ingest("not json");  // undecodable text does not stop the timer
    h.clock.advance(1ms);
    EXPECT_EQ(h.model.unavailable(), "no_answer");
    EXPECT_TRUE(h.model.loading());
    h.model.ingest(page("1", true));
    EXPECT_EQ(h.model.unavailable(), std::nullopt);

    // Any decoded frame stops it; so does hiding.
    Harness f;
    f.model.show();
    f.model.ingest(R"({"type":"pong"})");
    f.clock.advance(20s);
    EXPECT_EQ(f.model.unavailable(), std::nullopt);
    Harness g;
    g.model.show();
    g.model.hide();
    g.clock.advance(20s);
    EXPECT_EQ(g.model.unavailable(), std::nullopt);
}

TEST(ConversationModel, SealedBodies) {
    Harness h;
    h.model.setEncrypted(true);
    h.attach();
    h.model.show();
    h.opener = [](const EncBlock& b, const QString&, qint64) -> std::optional<QByteArray> {
        if (b.ct == u"bad")
            return std::nullopt;
        if (b.ct == u"notjson")
            return QByteArray("{{");
        return b.ct.toUtf8();  // the "ciphertext" of the test is the body itself
    };
    const auto sealed = [](const char* type, const QString& body, const char* seq) {
        QString ct = body;
        ct.replace('"', "\\\"");
        return QStringLiteral(
                   R"({"type":"%1","enc":{"ct":"%2"}%3,"body":{"events":[{"id":"clear"}]}})")
            .arg(type, ct, seq);
    };
    h.model.ingest(sealed("transcript_page", R"({"events":[{"id":"a"}],"reset":true})", ""));
    h.model.ingest(sealed("transcript_events", R"({"events":[{"id":"b"}]})", R"(,"seq":7)"));
    EXPECT_EQ(ids(h.model), "a,b");  // the clear body beside "enc" is ignored
    EXPECT_EQ(h.opened,
              QStringList({"workspace.transcript.page 0", "workspace.transcript.events 7"}));

    h.model.ingest(sealed("transcript_events", "bad", ""));
    EXPECT_EQ(h.model.unavailable(), "decrypt_failed");
    EXPECT_EQ(ids(h.model), "a,b");
    h.model.ingest(sealed("transcript_events", "notjson", ""));
    EXPECT_EQ(h.model.unavailable(), "decrypt_failed");

    Harness none;  // no opening function at all
    none.model.openSealed = nullptr;
    none.model.ingest(sealed("transcript_page", "{}", ""));
    EXPECT_EQ(none.model.unavailable(), "decrypt_failed");
}

// An encrypted conversation never shows content that arrived in the clear: a relay that
// could read nothing must not be able to write either.
TEST(ConversationModel, ClearContentOnAnEncryptedConversationIsDropped) {
    Harness h;
    h.model.setEncrypted(true);
    h.attach();
    h.model.setKeyReady(true);
    h.model.show();
    h.model.ingest(page("forged", true));
    h.model.ingest(live("forged2"));
    EXPECT_TRUE(h.model.events().empty());
    EXPECT_EQ(h.model.unavailable(), "e2e_cleartext_dropped");
    EXPECT_EQ(ConversationReason::text("e2e_cleartext_dropped", std::nullopt).title,
              "Blocked an unencrypted message");

    // A clear state frame is no content and still counts.
    h.model.ingest(R"({"type":"transcript_state","available":false,"reason":"agent_unreachable"})");
    EXPECT_EQ(h.model.unavailable(), "agent_unreachable");
}

// "Load earlier messages" must never stay disabled: a reset page starts the history over,
// and a lost socket will never answer.
TEST(ConversationModel, LoadingMoreClearsOnResetAndDetach) {
    Harness h;
    h.attach();
    h.model.show();
    h.model.ingest(page("3,4", true, true, 3));
    h.model.loadEarlier();
    ASSERT_TRUE(h.model.loadingMore());
    h.model.ingest(page("3,4,5", true, true, 3));
    EXPECT_FALSE(h.model.loadingMore());

    h.model.loadEarlier();
    ASSERT_TRUE(h.model.loadingMore());
    QSignalSpy changed(&h.model, &ConversationModel::changed);
    h.model.setAttached(false);
    EXPECT_FALSE(h.model.loadingMore());
    EXPECT_EQ(changed.count(), 1);
}

TEST(ConversationModel, LoadEarlierWithoutSocketStaysOutstanding) {
    Harness h;
    h.model.send = nullptr;
    h.model.ingest(page("3", true, true, 3));
    h.model.loadEarlier();
    EXPECT_TRUE(h.model.loadingMore());
    h.model.ingest(R"({"type":"transcript_state","available":false})");
    EXPECT_FALSE(h.model.loadingMore());
}

// A reconnect's page that only extends the held events appends them as live events do, so
// the readers group only those; any other page is merged as before. Either way the events
// are those the full merge gives.
TEST(ConversationModel, AResetPageThatExtendsTheHeldEventsOnlyAppends) {
    struct Case {
        const char* name;
        QString page;  // "id" or "id=text"
        bool appends;
        const char* ids;
        qint64 start;  // the cursor after it (held: 10)
    };
    const Case cases[] = {
        {"repeats the tail, adds", "4,5,6,7", true, "1,2,3,4,5,6,7", 10},
        {"from the first, adds", "1,2,3,4,5,6", true, "1,2,3,4,5,6", 40},
        {"a new id twice", "5,6,6", true, "1,2,3,4,5,6", 10},
        {"nothing new", "4,5", true, "1,2,3,4,5", 10},
        {"a held event changed", "4,5=edited,6", false, "1,2,3,4,5,6", 10},
        {"ends before the held end", "3,4", false, "1,2,3,4", 10},
        {"moves a held event", "4,5,6,2", false, "1,3,4,5,6,2", 10},
        {"starts outside", "8,9", false, "8,9", 40},
    };
    const auto pageOf = [](const QString& spec) {
        QStringList events;
        for (const QString& item : spec.split(',', Qt::SkipEmptyParts)) {
            const QStringList parts = item.split('=');
            events << QStringLiteral(R"({"id":"%1","role":"user","text":"%2"})")
                          .arg(parts[0], parts.value(1, QStringLiteral("t")));
        }
        return QStringLiteral(
                   R"({"type":"transcript_page","body":{"events":[%1],"reset":true,"hasMore":true,"start":40}})")
            .arg(events.join(','));
    };
    for (const Case& c : cases) {
        Harness h;
        h.attach();
        h.model.show();
        h.model.ingest(page("1,2,3,4,5", true, false, 10));
        const std::vector<TranscriptEvent> held = h.model.events();
        const qint64 rewrites = h.model.rewrites();
        h.model.ingest(pageOf(c.page));
        EXPECT_EQ(ids(h.model), c.ids) << c.name;
        EXPECT_EQ(h.model.rewrites() == rewrites, c.appends) << c.name;
        EXPECT_EQ(h.model.start(), c.start) << c.name;
        // The same events as merging the page whole.
        const QByteArray frame = pageOf(c.page).toUtf8();
        std::optional<TranscriptBody> body = TranscriptRead::of(frame).body;
        ASSERT_TRUE(body) << c.name;
        EXPECT_EQ(h.model.events(), Conversation::applyReset(held, std::move(body->events)).events)
            << c.name;
    }
}

// A live frame of one assistant text of about `bytes`: past the size read on a worker.
QString largeLive(const QString& id, qsizetype bytes) {
    return QStringLiteral(R"({"type":"transcript_events","body":{"events":[{"id":"%1","role":)"
                          R"("assistant","text":"%2"}]}})")
        .arg(id, QString(bytes, u'w'));
}

// Jobs held until the test lets them run, one at a time and in the order given.
struct HeldJobs {
    std::deque<std::function<void()>> jobs;
    WorkerRunner runner() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    // Runs the first job and lets its answer reach this thread.
    void release() {
        ASSERT_FALSE(jobs.empty());
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        job();
        QCoreApplication::processEvents();
    }
};

// A large frame is read away from this thread, and the frames behind it, however small, wait
// for it: the events land in the order their frames came, clear or sealed.
TEST(ConversationModel, LargeFramesReadAwayKeepTheirOrder) {
    const qsizetype big = ConversationModel::kReadAway + 10;
    Harness h;
    HeldJobs held;
    h.model.setWorker(held.runner());
    h.attach();
    h.model.show();
    h.model.ingest(page("1", true));
    QSignalSpy changed(&h.model, &ConversationModel::changed);

    h.model.ingest(largeLive("big", big));
    h.model.ingest(live("2"));
    h.model.ingest(page("0,1", false, false, -1));  // older history, merged in front
    h.model.ingest(largeLive("big2", big));
    h.model.ingest(live("3"));
    EXPECT_EQ(ids(h.model), "1");  // nothing overtakes the frame being read
    EXPECT_EQ(h.model.framesWaiting(), 5u);
    EXPECT_EQ(changed.count(), 0);

    held.release();  // "big", then the two small ones behind it
    EXPECT_EQ(ids(h.model), "0,1,big,2");
    EXPECT_EQ(h.model.events()[2].text->size(), big);
    EXPECT_EQ(h.model.framesWaiting(), 2u);
    EXPECT_EQ(changed.count(), 3);
    h.model.ingest(live("4"));  // still behind "big2"
    held.release();
    EXPECT_EQ(ids(h.model), "0,1,big,2,big2,3,4");
    EXPECT_EQ(h.model.framesWaiting(), 0u);
    EXPECT_TRUE(held.jobs.empty());
    h.model.ingest(live("5"));  // the line is empty: read at once
    EXPECT_EQ(ids(h.model), "0,1,big,2,big2,3,4,5");

    // Sealed: the frame is read away, opened here, and its body read away again.
    Harness e;
    HeldJobs sealedJobs;
    e.model.setWorker(sealedJobs.runner());
    e.model.setEncrypted(true);
    e.attach();
    e.model.setKeyReady(true);
    e.model.show();
    e.opener = [](const EncBlock& b, const QString&, qint64) -> std::optional<QByteArray> {
        return b.ct == u"bad" ? std::nullopt : std::optional<QByteArray>(b.ct.toUtf8());
    };
    const auto sealed = [](const QString& body) {
        QString ct = body;
        ct.replace('"', "\\\"");
        return QStringLiteral(R"({"type":"transcript_events","enc":{"ct":"%1"}})").arg(ct);
    };
    const QString sealedBig =
        QStringLiteral(R"({"events":[{"id":"s-big","text":"%1"}]})").arg(QString(big, u'w'));
    e.model.ingest(sealed(sealedBig));
    e.model.ingest(sealed(R"({"events":[{"id":"s-1"}]})"));
    sealedJobs.release();  // the frame read: its body is opened and goes to be read
    EXPECT_EQ(ids(e.model), "");
    EXPECT_EQ(e.opened, QStringList{"workspace.transcript.events 0"});
    sealedJobs.release();
    EXPECT_EQ(ids(e.model), "s-big,s-1");
    EXPECT_EQ(e.model.unavailable(), std::nullopt);
}

// A frame still being read when its model goes is dropped quietly.
TEST(ConversationModel, ModelGoneWhileAFrameIsRead) {
    HeldJobs held;
    {
        Harness h;
        h.model.setWorker(held.runner());
        h.model.ingest(largeLive("big", ConversationModel::kReadAway));
        EXPECT_EQ(h.model.framesWaiting(), 1u);
    }
    held.release();
    EXPECT_TRUE(held.jobs.empty());
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Taking a huge frame costs this thread next to nothing: the reading happens elsewhere. Both
// sides are this thread's own processor time, so a busy machine slows neither.
TEST(ConversationModel, HugeFrameDoesNotHoldThisThread) {
    const QByteArray huge = largeLive("huge", 4 << 20).toUtf8();
    double readHere = threadCpuMs();
    const TranscriptRead read = TranscriptRead::of(huge);
    readHere = threadCpuMs() - readHere;
    ASSERT_TRUE(read.body);

    Harness h;
    h.attach();
    h.model.show();
    double taken = threadCpuMs();
    h.model.ingest(huge);
    taken = threadCpuMs() - taken;
    EXPECT_LT(taken, readHere / 10) << taken << " ms to take, " << readHere << " ms to read";
    EXPECT_TRUE(h.model.events().empty());

    EXPECT_TRUE(QTest::qWaitFor([&h] { return h.model.framesWaiting() == 0; }, 60000));
    ASSERT_EQ(ids(h.model), "huge");
    EXPECT_EQ(h.model.events()[0].text->size(), 4 << 20);
}

}  // namespace
}  // namespace varnu
