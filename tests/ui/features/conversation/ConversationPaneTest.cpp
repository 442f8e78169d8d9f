#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTest>

#include "features/conversation/ConversationModel.h"
#include "features/conversation/ui/ConversationList.h"
#include "features/conversation/ui/ConversationPane.h"
#include "platform/ui/ExternalLinks.h"
#include "support/GalleryFixture.h"
#include "support/ManualClock.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

using Content = ConversationPane::Content;

// The recorded session of the development control plane, `count` events of it.
QString recordedPage(int count, int from = 0) {
    QFile file(QStringLiteral(VARNU_SOURCE_DIR "/tools/devserver/fixtures/transcript.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray all = QJsonDocument::fromJson(file.readAll()).array();
    QJsonArray events;
    for (int i = from; i < from + count && i < all.size(); ++i)
        events.append(all.at(i));
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"type", "transcript_page"},
                                                       {"body", QJsonObject{{"events", events},
                                                                            {"reset", true},
                                                                            {"hasMore", from > 0},
                                                                            {"start", from}}}})
                                 .toJson(QJsonDocument::Compact));
}

TEST(ConversationPane, ShowsOneOfFourContents) {
    test::ScopedTheme theme;
    struct Case {
        const char* name;
        std::function<void(ConversationModel&)> setUp;
        Content content;
    };
    const Case cases[] = {
        {"loading", [](ConversationModel&) {}, Content::skeleton},
        {"a reason wins over loading",
         [](ConversationModel& m) {
             m.ingest(R"({"type":"transcript_state","available":false,"reason":"no_answer"})");
         },
         Content::reason},
        {"no events after the first page",
         [](ConversationModel& m) {
             m.ingest(R"({"type":"transcript_page","body":{"events":[],"reset":true}})");
         },
         Content::empty},
        {"events that make no blocks",
         [](ConversationModel& m) {
             m.ingest(
                 R"({"type":"transcript_page","body":{"events":[{"id":"h","meta":true}],"reset":true}})");
         },
         Content::empty},
        {"events and a reason: the list",
         [](ConversationModel& m) {
             m.ingest(
                 R"({"type":"transcript_page","body":{"events":[{"id":"u","role":"user","text":"hi"}],"reset":true}})");
             m.ingest(
                 R"({"type":"transcript_state","available":false,"reason":"agent_unreachable"})");
         },
         Content::list},
    };
    for (const Case& c : cases) {
        test::ManualClock clock;
        ConversationModel model(clock);
        ConversationPane pane(model);
        c.setUp(model);
        EXPECT_EQ(pane.content(), c.content) << c.name;
    }
}

TEST(ConversationPane, LaysOutOnlyWhatIsOnScreen) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    model.ingest(recordedPage(3000));
    ConversationList list(model);
    list.resize(900, 700);
    list.grab();
    ASSERT_GT(list.blocks().size(), 500u);
    EXPECT_TRUE(list.pinnedToBottom());
    EXPECT_GT(list.laidOutCount(), 0);
    EXPECT_LT(list.laidOutCount(), 60);

    // Scrolled to the top: again a screenful; the pin is let go.
    list.verticalScrollBar()->setValue(0);
    list.grab();
    EXPECT_LT(list.laidOutCount(), 60);
    EXPECT_FALSE(list.pinnedToBottom());

    // A page replacing the list (a reconnect far ahead) asks for the bottom again.
    model.ingest(recordedPage(200, 3000));
    list.refresh();  // what the pane does on every change of the model
    list.grab();
    EXPECT_TRUE(list.pinnedToBottom());
    EXPECT_NEAR(list.scrollY() + list.viewport()->height(), list.contentHeight(), 1.5);
}

TEST(ConversationPane, OnlyWebLinksOpen) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    const char* page =
        R"x({"type":"transcript_page","body":{"reset":true,"events":[)x"
        R"x({"id":"a","role":"assistant","text":"[web](https://example.com/a)"},)x"
        R"x({"id":"b","role":"assistant","text":"[file](file:///etc/passwd) and <b>bold</b>"}]}})x";
    model.ingest(QString::fromUtf8(page));
    QList<QUrl> opened;
    ExternalLinks::setHandler([&](const QUrl& u) { opened << u; });
    ConversationList list(model);
    list.resize(600, 400);
    list.grab();
    // Click along the first line of each block.
    for (int y = 0; y < 400; y += 3)
        for (int x = 20; x < 120; x += 6)
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(x, y));
    ExternalLinks::setHandler({});
    ASSERT_FALSE(opened.isEmpty());
    for (const QUrl& u : opened)
        EXPECT_EQ(u, QUrl("https://example.com/a"));
}

class ConversationGallery : public test::GalleryFixture {
protected:
    ConversationGallery() : GalleryFixture(QStringLiteral("gallery/conversation")) {}
};

TEST_P(ConversationGallery, RichConversation) {
    test::ManualClock clock;
    ConversationModel model(clock);
    model.ingest(recordedPage(120, 900));
    ConversationPane pane(model, [] {});
    pane.setAttention(true);
    pane.resize(980, 1300);
    save(pane, QStringLiteral("conversation"));

    ConversationModel empty(clock);
    ConversationPane loading(empty);
    loading.resize(900, 600);
    save(loading, QStringLiteral("skeleton"));
    empty.ingest(
        R"({"type":"transcript_state","available":false,"reason":"e2e_cleartext_dropped"})");
    save(loading, QStringLiteral("reason"));
}

INSTANTIATE_TEST_SUITE_P(Themes, ConversationGallery, ::testing::Bool());

}  // namespace
}  // namespace varnu
