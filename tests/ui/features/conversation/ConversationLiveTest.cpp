/*
 * Checks that a live conversation stays quick and complete when an event carries megabytes of
 * text. Frames are built as JSON and fed to the model, and a list or pane is then painted with
 * grab(), so a timing covers layout and painting as well as reading. The first test compares
 * durations measured in the same run, which keeps its limits independent of the machine's speed.
 * The second follows one cut text from its shortened form to the whole of it in parts. After a
 * large frame the model must settle before its blocks are examined, because the reading happens on
 * a worker.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "features/conversation/ConversationModel.h"
#include "features/conversation/LongText.h"
#include "features/conversation/ui/ConversationList.h"
#include "features/conversation/ui/ConversationPane.h"
#include "support/ManualClock.h"
#include "support/ScopedTheme.h"
#include "support/SourcePaths.h"

namespace varnu {
namespace {

// The reset key is written only when asked for: a page that starts the conversation carries it,
// live events leave it out.
QByteArray frame(const char* type, const QJsonArray& events, bool reset = false) {
    QJsonObject body{{"events", events}};
    if (reset)
        body.insert("reset", true);
    return QJsonDocument(QJsonObject{{"type", type}, {"body", body}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject assistant(const QString& id, const QString& text) {
    return QJsonObject{{"id", id}, {"role", "assistant"}, {"text", text}};
}

// Gives fewer than `count` events when the recording is shorter. If the file can't be opened the
// test is marked as failed but goes on with an empty array.
QJsonArray recorded(int count) {
    QFile file(test::sourcePath(QStringLiteral("tools/devserver/fixtures/transcript.json")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray all = QJsonDocument::fromJson(file.readAll()).array();
    QJsonArray out;
    for (int i = 0; i < count && i < all.size(); ++i)
        out.append(all.at(i));
    return out;
}

// A large frame is read on a worker: waits until the model has applied every frame it took.
void settle(const ConversationModel& model) {
    // A failed ASSERT returns from this helper, not from the test that called it, so the caller
    // still runs on after a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&model] { return model.framesWaiting() == 0; }, 60000));
}

// Paragraphs of prose, `bytes` of them.
QString prose(qsizetype bytes) {
    // Whole paragraphs are added until the length is reached, so the result may run over by part
    // of one: prose(1) is all of paragraph 0. The text is ASCII, which makes its character count
    // equal its size in UTF-8.
    QString out;
    for (int p = 0; out.size() < bytes; ++p)
        out +=
            QStringLiteral("Paragraph %1 says what the agent found in the logs today.\n\n").arg(p);
    return out;
}

std::optional<size_t> rowOf(const ConversationList& list, const QString& id) {
    for (size_t i = 0; i < list.blocks().size(); ++i)
        if (list.blocks()[i].id() == id)
            return i;
    return std::nullopt;
}

// Milliseconds of one step on the test's own clock.
template <typename F>
double timed(F&& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    return double(clock.nsecsElapsed()) / 1e6;
}

TEST(ConversationLive, AVeryLargeEventAndTheLiveEventsAfterItTakeAFrameEach) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    ConversationPane pane(model);
    pane.resize(900, 700);
    model.ingest(frame("transcript_page", recorded(400), true));
    settle(model);
    pane.grab();
    ConversationList& list = *pane.list();
    int next = 0;
    // Every call uses a new id, so it adds an event rather than repeating one. The grab makes the
    // pane lay out and paint before the step counts as done.
    const auto liveEvent = [&] {
        model.ingest(frame("transcript_events",
                           QJsonArray{assistant(QStringLiteral("live-%1").arg(next++),
                                                QStringLiteral("A short live reply."))}));
        pane.grab();
    };
    // What a small live event costs here, on this machine, now.
    std::vector<double> small;
    for (int i = 0; i < 5; ++i)
        small.push_back(timed(liveEvent));
    std::sort(small.begin(), small.end());
    // The median, element 2 of the five sorted times, so one slow run doesn't set the standard.
    const double usual = small[small.size() / 2];
    // A block made before stays the same object: it is not grouped again.
    const auto work = std::find_if(list.blocks().begin(), list.blocks().end(), [](const auto& b) {
        return b.kind == ConversationBlock::Kind::work;
    });
    ASSERT_NE(work, list.blocks().end());
    // Held weakly: grouped again, the pair would be a new object and this one gone.
    const std::weak_ptr<ToolPair> early = work->tools.front();
    // Kept as an index because the iterator may not survive the blocks added below.
    const size_t earlyRow = size_t(work - list.blocks().begin());

    const QString text = prose(5 << 20);
    const QByteArray large = frame("transcript_events", QJsonArray{assistant("big", text)});
    // The part no one can spare: reading the frame's JSON.
    const double decode = timed([&] { (void)QJsonDocument::fromJson(large); });
    // Stops before settle(), so this is the time the interface thread is held up, not the time
    // until the text appears.
    const double took = timed([&] {
        model.ingest(large);
        pane.grab();
    });
    EXPECT_LT(took, 5 * decode) << "the large event took " << took << " ms; its JSON " << decode;
    settle(model);
    pane.grab();
    const std::optional<size_t> big = rowOf(list, "big");
    ASSERT_TRUE(big);
    EXPECT_LE(list.blocks()[*big].event.text->size(), Conversation::kTextCap);
    // Each line break missing from the kept text is one hidden line: 1000 breaks in the whole and
    // 300 in the cut text give 700.
    EXPECT_EQ(list.hiddenLines(*big),
              text.count(u'\n') - list.blocks()[*big].event.text->count(u'\n'));

    double worst = 0;
    for (int i = 0; i < 10; ++i)
        worst = std::max(worst, timed(liveEvent));
    // The larger limit applies. With a usual 2 ms and a decode of 30 ms it is 30 ms, not 20, so
    // small jitter on a quick machine doesn't fail the test.
    EXPECT_LT(worst, std::max(10 * usual, decode))
        << "a live event after the large one took " << worst << " ms, " << usual << " before";
    EXPECT_LE(list.laidOutCount(), 2) << "only the new block and the one it follows";
    EXPECT_FALSE(early.expired()) << "the blocks made before were grouped again";
    // Compares the pointers, not the contents: the row must still hold the very object seen before
    // the large event.
    EXPECT_EQ(list.blocks()[earlyRow].tools.front(), early.lock());
}

TEST(ConversationLive, ShowAllLaysOutTheWholeTextInPartsOnScreenOnly) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    ConversationList list(model);
    // Ten times the cap, so the text is certain to be cut at first and to need many parts later.
    const QString text = prose(10 * Conversation::kTextCap);
    model.ingest(frame("transcript_page",
                       QJsonArray{assistant("before", "Here it comes."), assistant("long", text),
                                  assistant("after", "That was all.")},
                       true));
    settle(model);
    // No pane stands around this list, so the test passes the model's change on by hand.
    list.refresh();
    list.resize(800, 600);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.blocks().size(), 3u);
    ASSERT_GT(list.hiddenLines(1), 0);

    // "Show all" is the last line of the cut text: bring it on screen and press it.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() +
                                       list.blockRect(1).bottom() - 300);
    // Paints at the new scroll position before the block's rectangle is read for the click.
    list.grab();
    const QRect cut = list.blockRect(1);
    ASSERT_TRUE(list.viewport()->rect().contains(QPoint(cut.left() + 20, cut.bottom() - 8)));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      QPoint(cut.left() + 20, cut.bottom() - 8));

    // At least ten parts, as the text is ten caps long and a part holds one cap at most, plus the
    // messages before and after it.
    ASSERT_GE(list.blocks().size(), 12u) << "the text in parts, one row each";
    QString joined;
    // Skips the first and last rows, which are the two short messages around the long one.
    for (size_t i = 1; i + 1 < list.blocks().size(); ++i) {
        EXPECT_EQ(list.hiddenLines(i), 0);
        EXPECT_LE(list.blocks()[i].event.text->size(), Conversation::kTextCap);
        joined += *list.blocks()[i].event.text;
    }
    // Joined without separators, the parts must give back the exact text, so a character lost or
    // doubled at a cut shows up here.
    EXPECT_EQ(joined, text);
    EXPECT_EQ(list.blocks().back().id(), "after");
    list.grab();
    EXPECT_LE(list.laidOutCount(), 4) << "only the parts on screen are laid out";

    // Scrolled through, the pictures kept are those near the viewport; leaving drops them.
    for (int y = 0; y <= list.verticalScrollBar()->maximum(); y += 1500) {
        list.verticalScrollBar()->setValue(y);
        list.grab();
    }
    EXPECT_LT(list.keptPictures(), qsizetype(list.blocks().size()));
    list.hide();
    EXPECT_EQ(list.keptPictures(), 0);
}

}  // namespace
}  // namespace varnu
