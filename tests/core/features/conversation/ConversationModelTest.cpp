#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/conversation/ConversationModel.h"
#include "features/conversation/ConversationReason.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using namespace std::chrono_literals;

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

}  // namespace
}  // namespace varnu
