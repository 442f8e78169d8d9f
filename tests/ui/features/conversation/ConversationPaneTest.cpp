/*
 * Covers the conversation view from three sides: which content the pane shows for a given model
 * state, how blocks are laid out as pictures, and how the list answers mouse, wheel, keyboard and
 * accessibility requests. JSON messages go into a ConversationModel, a list or pane turns the
 * events into blocks, and the tests read back geometry, offsets, opened links or sent messages. A
 * list used without a pane has to be refreshed by hand after later changes to its model. Large
 * recorded pages must settle before they are examined. Gallery tests at the end save pictures in
 * both themes.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

#include "design/ui/PlainToolTips.h"
#include "features/conversation/ConversationModel.h"
#include "features/conversation/ConversationReason.h"
#include "features/conversation/ui/BlockPicture.h"
#include "features/conversation/ui/ConversationList.h"
#include "features/conversation/ui/ConversationPane.h"
#include "platform/ui/ExternalLinks.h"
#include "support/GalleryFixture.h"
#include "support/ManualClock.h"
#include "support/ScopedTheme.h"
#include "support/SourcePaths.h"

namespace varnu {
namespace {

using Content = ConversationPane::Content;

// The recorded session of the development control plane, `count` events of it.
// A large frame is read on a worker: waits until the model has applied every frame it took.
void settlePane(const ConversationModel& model) {
    // On a timeout the ASSERT leaves this helper only; the calling test carries on with whatever
    // has been applied.
    ASSERT_TRUE(QTest::qWaitFor([&model] { return model.framesWaiting() == 0; }, 60000));
}

// Takes the events from index `from` on, and fewer than `count` where the recording ends.
// recordedPage(300, 500) holds events 500 to 799, starts at 500 and says there is more before it;
// with `from` at 0 nothing older is announced.
QString recordedPage(int count, int from = 0) {
    QFile file(test::sourcePath(QStringLiteral("tools/devserver/fixtures/transcript.json")));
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
    // A row feeds the model after the pane has been built on it, so it tests that the pane follows
    // changes and not just its starting state.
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
             // The page does hold an event, but a meta one that makes no block, so the choice must
             // rest on blocks rather than on the number of events.
             m.ingest(
                 R"({"type":"transcript_page","body":{"events":[{"id":"h","meta":true}],"reset":true}})");
         },
         Content::empty},
        {"events and a reason: the list",
         [](ConversationModel& m) {
             m.ingest(
                 R"({"type":"transcript_page","body":{"events":[{"id":"u","role":"user","text":"hi"}],"reset":true}})");
             // The reason arrives after the events and must not push them off the screen; in the
             // earlier row it wins because there is nothing to show.
             m.ingest(
                 R"({"type":"transcript_state","available":false,"reason":"agent_unreachable"})");
         },
         Content::list},
    };
    // A new model and pane for every row, so no row inherits events or a reason from the one
    // before.
    for (const Case& c : cases) {
        test::ManualClock clock;
        ConversationModel model(clock);
        ConversationPane pane(model);
        c.setUp(model);
        EXPECT_EQ(pane.content(), c.content) << c.name;
    }
}

TEST(ConversationPane, GoesQuietlyAfterItsModel) {
    // Signing out ends the workspace's live state, and its conversation model with it, while
    // the page that shows the pane still waits for its deferred deletion.
    test::ScopedTheme theme;
    test::ManualClock clock;
    auto model = std::make_unique<ConversationModel>(clock);
    auto pane = std::make_unique<ConversationPane>(*model);
    model->ingest(R"({"type":"transcript_page","body":{"events":[],"reset":true}})");
    // The model goes first on purpose, while the pane still refers to it. The pane's destructor
    // must then run without touching the model, and reaching the end of the test is the whole
    // check.
    model.reset();
    pane.reset();
    SUCCEED();
}

TEST(ConversationPane, LaysOutOnlyWhatIsOnScreen) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    model.ingest(recordedPage(3000));
    settlePane(model);
    ConversationList list(model);
    list.resize(900, 700);
    list.grab();
    // Gives the limit of 60 below its meaning: it must be a small share of the blocks there are,
    // not simply all of them.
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
    settlePane(model);
    list.refresh();  // what the pane does on every change of the model
    list.grab();
    EXPECT_TRUE(list.pinnedToBottom());
    // At the bottom, the scroll position plus the visible height equals the content height: 4300 +
    // 700 = 5000. The tolerance allows for rounding to whole pixels.
    EXPECT_NEAR(list.scrollY() + list.viewport()->height(), list.contentHeight(), 1.5);
}

TEST(ConversationPane, OnlyWebLinksOpen) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    // The raw strings need the x delimiter because the JSON itself contains a parenthesis followed
    // by a quote, which would end a plain raw string early.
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
    // The handler refers to the local `opened`, so it is taken off before that list goes out of
    // scope, and before an ASSERT that could leave the test early.
    ExternalLinks::setHandler({});
    // Without this the loop below would pass on an empty list, having proved nothing about which
    // links open.
    ASSERT_FALSE(opened.isEmpty());
    for (const QUrl& u : opened)
        EXPECT_EQ(u, QUrl("https://example.com/a"));
}

// One assistant message as a whole page.
QString onePage(const QString& text, bool hasMore = false) {
    const QJsonObject event{{"id", "m"}, {"role", "assistant"}, {"text", text}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"type", "transcript_page"},
                                  {"body", QJsonObject{{"events", QJsonArray{event}},
                                                       {"reset", true},
                                                       {"hasMore", hasMore},
                                                       {"start", hasMore ? 40 : 0}}}})
            .toJson(QJsonDocument::Compact));
}

// `held` is the state of the buttons after the event, as Qt defines it: the left button for a
// press, none for its release. A move names no button of its own, so only `held` tells that a drag
// is under way. sendEvent() delivers at once, so the result can be checked on the next line.
void sendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
    QApplication::sendEvent(to, &event);
}

// A link opens when the click is released over it, never on the press nor after a drag, and
// resting on it shows where it goes, spelled the way it will be reached.
TEST(ConversationPane, ALinkOpensOnReleaseAndShowsItsDestination) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    model.ingest(onePage(QStringLiteral("[the docs](https://ex\u00e4mple.com/a)")));
    QList<QUrl> opened;
    ExternalLinks::setHandler([&](const QUrl& u) { opened << u; });
    ConversationList list(model);
    list.resize(600, 400);
    list.grab();
    QWidget* view = list.viewport();
    // The link's place depends on the fonts, so it is found by clicking over a grid until one
    // click opens something.
    std::optional<QPoint> on;
    for (int y = 0; y < 120 && !on; y += 3)
        for (int x = 20; x < 200 && !on; x += 4) {
            QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, y));
            if (!opened.isEmpty())
                on = QPoint(x, y);
        }
    ASSERT_TRUE(on);
    // Forgets the link opened by the search, so that the counts below start from nothing.
    opened.clear();

    sendMouse(view, QEvent::MouseButtonPress, *on, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());  // nothing yet on the press
    sendMouse(view, QEvent::MouseButtonRelease, *on, Qt::NoButton);
    ASSERT_EQ(opened.size(), 1);
    // The host is compared in its ASCII form, where the letter outside ASCII is spelled out with
    // the xn-- prefix.
    EXPECT_EQ(opened.front().host(QUrl::EncodeUnicode), "xn--exmple-cua.com");

    // A press that travels is a drag: it opens nothing, even released back on the link.
    opened.clear();
    sendMouse(view, QEvent::MouseButtonPress, *on, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, *on + QPoint(0, 40), Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, *on, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, *on, Qt::NoButton);
    // Pressed elsewhere and released on the link: nothing either.
    sendMouse(view, QEvent::MouseButtonPress, QPoint(590, 390), Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, *on, Qt::NoButton);
    EXPECT_TRUE(opened.isEmpty());
    ExternalLinks::setHandler({});

    // Sent directly, so the test needs neither a real pointer nor the delay before a tip appears.
    QHelpEvent help(QEvent::ToolTip, *on, view->mapToGlobal(*on));
    QApplication::sendEvent(view, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "https://xn--exmple-cua.com/a");
    QToolTip::hideText();

    // U+202E turns the direction of the text after it, which could make the end of the address
    // read backwards. Written as its UTF-8 bytes, %E2%80%AE, it stays visible and turns nothing;
    // the space becomes %20 in the same way.
    EXPECT_EQ(ConversationList::linkTip(QUrl("https://h.test/a b/\u202Egnp.exe")),
              "https://h.test/a%20b/%E2%80%AEgnp.exe");
}

// About 150 characters, far wider than the columns used here when kept on one line. It has spaces,
// so the same text can still wrap as prose.
const QString kLongLine = QStringLiteral("let total = ") + QString(30, u'x') +
                          QStringLiteral(" + compute(alpha, beta, gamma, delta, epsilon, zeta, ") +
                          QStringLiteral("eta, theta, iota, kappa, lambda, mu, nu, xi, omicron);");

// Lays out a message that must make exactly one block. The model and list are gone by the time the
// caller has the picture, so callers work from the picture alone. Colours come from the current
// theme, so a ScopedTheme has to be in place first.
BlockPicture pictureOf(const QString& text, qreal width) {
    test::ManualClock clock;
    ConversationModel model(clock);
    model.ingest(onePage(text));
    ConversationList list(model);
    EXPECT_EQ(list.blocks().size(), 1u);
    return BlockPicture::build(list.blocks().front(), false, width, Theme::current().palette(), {});
}

// Code and tables keep their lines whole: what does not fit the column is reached by scrolling
// the well or table sideways, never cut off for good.
TEST(ConversationPane, WideCodeAndTablesScrollSideways) {
    test::ScopedTheme theme;
    struct Case {
        const char* name;
        QString text;
        // How many areas of the picture scroll sideways; 0 means that everything fits or wraps.
        size_t strips;
    };
    const Case cases[] = {
        {"a short code block fits", "```\nls -la\n```", 0},
        {"a long code line scrolls", "```rust\n" + kLongLine + "\n```", 1},
        {"a narrow table fits", "| a | b |\n|---|---|\n| 1 | 2 |", 0},
        {"a wide table scrolls",
         "| name | description | path | owner |\n|---|---|---|---|\n| parser | " + kLongLine +
             " | src/parser/mod.rs | team |",
         1},
        {"prose wraps instead", "word " + kLongLine + " " + kLongLine, 0},
    };
    for (const Case& c : cases) {
        const BlockPicture p = pictureOf(c.text, 420);
        ASSERT_EQ(p.strips.size(), c.strips) << c.name;
        for (const BlockPicture::Strip& strip : p.strips) {
            // The strip itself stays inside the column of 420, with half a pixel for rounding. It
            // is the content behind it that is wider, by maxOffset().
            EXPECT_LE(strip.view.right(), 420.5) << c.name;
            EXPECT_GT(strip.maxOffset(), 50) << c.name;
            EXPECT_FALSE(strip.bar(0).isEmpty()) << c.name;
            // At full offset the bar ends at the right edge of the strip, and at offset 0 it
            // already lies inside, so its travel matches the range of the content.
            EXPECT_NEAR(strip.bar(strip.maxOffset()).right(), strip.view.right(), 0.5) << c.name;
            EXPECT_TRUE(strip.view.contains(strip.bar(0))) << c.name;
        }
    }

    // A link in the last column of a wide table is out of reach until the table is scrolled.
    const BlockPicture table =
        pictureOf("| name | description | link |\n|---|---|---|\n| parser | " + kLongLine +
                      " | [docs](https://example.com/docs) |",
                  420);
    ASSERT_EQ(table.strips.size(), 1u);
    const BlockPicture::Strip& strip = table.strips.front();
    // Probes the visible part of the strip every 3 pixels across and 2 down, and stops at the
    // first link. A null `offsets` stands for a table that has not been scrolled.
    const auto linkAlongTheRow = [&](const BlockPicture::Offsets* offsets) {
        std::optional<QUrl> found;
        for (qreal y = strip.view.top(); y < strip.view.bottom() && !found; y += 2)
            for (qreal x = strip.view.left(); x < strip.view.right() && !found; x += 3)
                found = table.linkAt(QPointF(x, y), offsets);
        return found;
    };
    EXPECT_EQ(linkAlongTheRow(nullptr), std::nullopt);
    // A single entry for the table's single strip, scrolled as far as it goes.
    const BlockPicture::Offsets atTheEnd{strip.maxOffset()};
    EXPECT_EQ(linkAlongTheRow(&atTheEnd), QUrl("https://example.com/docs"));
}

// Every line of a code block stays a line of its own, and a line break in prose breaks the
// line rather than joining the words either side.
TEST(ConversationPane, LineBreaksAreKept) {
    test::ScopedTheme theme;
    struct Case {
        const char* name;
        QString text;
        const char* marker;
        // Lines in the one layout that holds the marker. A code block of three lines is one
        // layout, so the count is 3 and not 1.
        int lines;
    };
    const Case cases[] = {
        {"code", "```\nfirst line\nsecond line\nthird\n```", "second line", 3},
        {"a list item", "- allocates per call\n  which shows", "which shows", 2},
    };
    for (const Case& c : cases) {
        const BlockPicture p = pictureOf(c.text, 600);
        const auto text = std::find_if(p.texts.begin(), p.texts.end(), [&](const auto& t) {
            return t.layout->text().contains(QLatin1String(c.marker));
        });
        ASSERT_NE(text, p.texts.end()) << c.name;
        // At a width of 600 these short texts don't wrap, so any line beyond the first comes from
        // a break in the source.
        EXPECT_EQ(text->layout->lineCount(), c.lines) << c.name;
    }
}

// List markers and other text set against the right of their room stay within the column.
TEST(ConversationPane, RightAlignedTextStaysInTheColumn) {
    test::ScopedTheme theme;
    const BlockPicture p = pictureOf("- one\n- two\n\n1. first", 600);
    int markers = 0;
    for (const BlockPicture::Text& t : p.texts) {
        const QString text = t.layout->text();
        // Looks at the markers only: a bullet for each of the two unordered items and the number
        // of the ordered one.
        if (text != u"\u2022" && text != u"1.")
            continue;
        ++markers;
        // Where the first character is drawn, not where its room begins. For text set to the
        // right, cursorToX(0) includes the free space before it: room at 4 with 10 free gives 14.
        const qreal left = t.at.x() + t.layout->lineAt(0).cursorToX(0);
        EXPECT_GE(left, 0) << text.toStdString();
        EXPECT_LT(left, 40) << text.toStdString();
    }
    // Fails if a marker is missing or drawn differently, which the loop alone would pass over in
    // silence.
    EXPECT_EQ(markers, 3);
}

// Strong text is as large as the prose around it; inline code a shade smaller.
TEST(ConversationPane, InlineRunsKeepTheSizeOfTheirProse) {
    test::ScopedTheme theme;
    const BlockPicture p = pictureOf("how **tests** work and `code` runs", 600);
    ASSERT_FALSE(p.texts.empty());
    const QTextLayout& layout = *p.texts.front().layout;
    const qreal prose = layout.font().pointSizeF();
    int checked = 0;
    for (const QTextLayout::FormatRange& r : layout.formats()) {
        // Ranges that set no size of their own take the layout's font, so they have nothing to
        // compare.
        if (!r.format.hasProperty(QTextFormat::FontPointSize))
            continue;
        const QString run = layout.text().mid(r.start, r.length);
        if (run == u"tests") {
            EXPECT_DOUBLE_EQ(r.format.font().pointSizeF(), prose);
        } else if (run == u"code") {
            EXPECT_GT(r.format.font().pointSizeF(), prose * 0.8);
            EXPECT_LT(r.format.font().pointSizeF(), prose);
        }
        ++checked;
    }
    // Counts every range with its own size, whatever its text. Two means that both runs were
    // checked and that no other part of the sentence changes size.
    EXPECT_EQ(checked, 2);
}

TEST(ConversationPane, AWideWellScrollsWithTheWheelAndItsBar) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    model.ingest(onePage("Here:\n\n```\n" + kLongLine + "\n```"));
    ConversationList list(model);
    list.resize(460, 500);
    list.grab();
    ASSERT_EQ(list.blocks().size(), 1u);
    const QString id = list.blocks().front().id();
    // Has to match the width the list gives its column, or the strip found below would lie
    // somewhere else than the one on screen.
    const qreal width = std::min(ConversationList::kColumnMax,
                                 list.viewport()->width() - 2 * ConversationList::kInsetX);
    // A second picture of the same block, built to learn where the well and its bar are. The
    // scrolling itself is done to the list, and its offset is read back by block id.
    const BlockPicture p =
        BlockPicture::build(list.blocks().front(), true, width, Theme::current().palette(), {});
    ASSERT_EQ(p.strips.size(), 1u);
    const BlockPicture::Strip& strip = p.strips.front();
    // Turns picture coordinates into viewport ones. The column is centred on a whole pixel: a
    // viewport of 460 and a column of 427 give floor(16.5) = 16.
    const QPointF origin(std::floor((list.viewport()->width() - width) / 2),
                         ConversationList::kInsetY - list.scrollY());
    const QPointF inWell = origin + strip.view.center();
    // Same x as the well but 4 pixels below the top of the block, on the paragraph above the code,
    // so only the height differs between the two targets.
    const QPointF aboveWell = origin + QPointF(strip.view.center().x(), 4);

    // An angle of 120 is one notch of an ordinary wheel in Qt's units, and a negative x moves
    // towards the end of the line. The pixel delta is left empty, as a plain mouse sends none.
    const auto wheel = [&](QPointF at, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
        QWheelEvent event(at, list.viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list.viewport(), &event);
    };
    // No entry for the block reads as 0, the state before anything has been scrolled sideways.
    const auto offset = [&] {
        const BlockPicture::Offsets o = list.sideways(id);
        return o.empty() ? 0.0 : o.front();
    };
    wheel(aboveWell, QPoint(-120, 0));
    EXPECT_EQ(offset(), 0) << "sideways outside any well moves nothing";
    wheel(inWell, QPoint(-120, 0));
    EXPECT_GT(offset(), 0);
    const qreal once = offset();
    // The turn is vertical here and only the modifier makes it sideways; the same turn without
    // Shift is tried at the end.
    wheel(inWell, QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_GT(offset(), once) << "Shift turns the wheel sideways";
    // Far more notches than the line needs, so the offset must stop at maxOffset() rather than
    // grow with the wheel.
    for (int i = 0; i < 40; ++i)
        wheel(inWell, QPoint(-120, 0));
    EXPECT_DOUBLE_EQ(offset(), strip.maxOffset()) << "stops at the end of the longest line";
    wheel(inWell, QPoint(0, -120));
    EXPECT_DOUBLE_EQ(offset(), strip.maxOffset()) << "a plain wheel is not sideways";

    // Dragging the bar back to its start.
    const QPointF thumb = origin + strip.bar(strip.maxOffset()).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, thumb.toPoint());
    QTest::mouseMove(list.viewport(), (thumb - QPointF(strip.view.width(), 0)).toPoint());
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {},
                        (thumb - QPointF(strip.view.width(), 0)).toPoint());
    EXPECT_DOUBLE_EQ(offset(), 0);
}

// "Load earlier messages" is a control of its own: Tab reaches it (bringing it into view),
// and Space or Return asks for the page before the oldest event shown.
TEST(ConversationPane, LoadEarlierIsReachedWithTabAndPressedWithTheKeyboard) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    QStringList sent;
    // Records what the model would send. Nothing answers by itself, so the test plays the other
    // side by ingesting pages.
    model.send = [&](const QString& text) { sent << text; };
    // Starts at event 500, so the model knows of older messages and the control is there.
    model.ingest(recordedPage(300, 500));
    settlePane(model);
    ASSERT_TRUE(model.hasMore());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Created before the list, which puts it ahead in Qt's default tab order: Tab leads from here
    // into the list.
    auto* before = new QLineEdit(&window);
    auto* list = new ConversationList(model, &window);
    layout->addWidget(before);
    layout->addWidget(list);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    before->setFocus();
    // Starting from the bottom is what makes the later scroll position of 0 proof that focus
    // brought the button into view.
    ASSERT_TRUE(list->pinnedToBottom());

    QAbstractButton* button = list->loadEarlierButton();
    ASSERT_NE(button, nullptr);
    // Allows a few steps, as other widgets may take focus on the way, but ends after three so that
    // a button out of reach fails the test instead of looping.
    for (int i = 0; i < 3 && QApplication::focusWidget() != button; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(list->scrollY(), 0);
    EXPECT_TRUE(list->viewport()->rect().contains(button->geometry()));

    // Counts requests for earlier pages alone; other messages the model sends don't disturb the
    // checks.
    const auto more = [&] { return sent.filter("transcript.more").size(); };
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(more(), 1);
    EXPECT_TRUE(model.loadingMore());
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(more(), 1) << "pressed again while the page is on its way";

    // No reset in this page, so it adds to the conversation instead of replacing it. Its arrival
    // ends the loading state, and its start of 20 is the position the next request must ask
    // before.
    model.ingest(QStringLiteral(
        R"({"type":"transcript_page","body":{"events":[{"id":"older","role":"user","text":"older"}],"hasMore":true,"start":20}})"));
    list->refresh();
    ASSERT_FALSE(model.loadingMore());
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(more(), 2);
    EXPECT_TRUE(sent.last().contains("\"before\":20")) << sent.last().toStdString();

    // Nothing older: the control goes.
    model.ingest(QStringLiteral(
        R"({"type":"transcript_page","body":{"events":[{"id":"oldest","role":"user","text":"first"}],"hasMore":false,"start":0}})"));
    list->refresh();
    EXPECT_FALSE(button->isVisible());
}

// A screen reader reaches what the list paints around its blocks: "Load earlier messages"
// first, pressed as a click presses it, and last the scroll bar, whose value follows the
// scrolling.
TEST(ConversationPane, AScreenReaderReachesLoadEarlierAndTheScrollPosition) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    QStringList sent;
    model.send = [&](const QString& text) { sent << text; };
    model.ingest(recordedPage(300, 500));
    settlePane(model);
    ASSERT_TRUE(model.hasMore());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new ConversationList(model, &window);
    layout->addWidget(list);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(face, nullptr);
    const int blocks = int(list->blocks().size());
    // The button comes first, then the blocks, then the scroll bar. With 40 blocks there are 42
    // children: block i is child i + 1, and the bar is child 41.
    ASSERT_EQ(face->childCount(), blocks + 2);
    QAccessibleInterface* earlier = face->child(0);
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(earlier->text(QAccessible::Name), "Load earlier messages");
    EXPECT_EQ(earlier->role(), QAccessible::Button);
    EXPECT_EQ(face->indexOfChild(earlier), 0);
    ASSERT_TRUE(earlier->actionInterface());
    earlier->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Waits for the request, since an action may be carried out from the event loop after
    // doAction() has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.filter("transcript.more").size() == 1; }));

    QAccessibleInterface* block = face->child(1);
    ASSERT_TRUE(block && block->textInterface());
    // indexOfChild() must be the inverse of child(), with the button counted, or a screen reader
    // would lose its place.
    EXPECT_EQ(face->indexOfChild(block), 1);

    QAccessibleInterface* bar = face->child(blocks + 1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ScrollBar);
    EXPECT_EQ(face->indexOfChild(bar), blocks + 1);
    ASSERT_TRUE(bar->valueInterface());
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), list->verticalScrollBar()->value());
    EXPECT_GT(bar->valueInterface()->maximumValue().toInt(), 0);
    list->verticalScrollBar()->setValue(0);
    // Read through the interface fetched before the scroll, so it has to report the current value
    // and not one kept from when it was made.
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 0);
    EXPECT_EQ(list->scrollY(), 0);
}

// Shares the gallery fixture, whose parameter picks the theme: false for light, true for dark.
class ConversationGallery : public test::GalleryFixture {
protected:
    ConversationGallery() : GalleryFixture(QStringLiteral("gallery/conversation")) {}
};

TEST_P(ConversationGallery, RichConversation) {
    test::ManualClock clock;
    ConversationModel model(clock);
    // Events 900 to 1019 of the recording, enough for the check of more than 20 blocks below.
    model.ingest(recordedPage(120, 900));
    settlePane(model);
    ConversationPane pane(model, [] {});
    pane.setAttention(true);
    pane.resize(980, 1300);
    save(pane, QStringLiteral("conversation"),
         {"Claude Code is waiting for your answer", "Open terminal"});
    EXPECT_EQ(pane.content(), Content::list);
    EXPECT_GT(pane.list()->blocks().size(), 20u);

    // Older messages to load, a wide table and a long code line scrolled part way.
    ConversationModel wide(clock);
    wide.ingest(
        onePage("Two ways to do it:\n\n| option | what it does | cost |\n|---|---|---|\n| "
                "cache | " +
                    kLongLine +
                    " | low |\n| index | rebuilds on write | high "
                    "|\n\n```rust\nfn main() {\n    " +
                    kLongLine + "\n}\n```",
                true));
    ConversationPane widePane(wide, [] {});
    // Narrower than the long code line, so both the table and the code have something to scroll.
    widePane.resize(640, 520);
    save(widePane, QStringLiteral("wide"));
    EXPECT_EQ(widePane.content(), Content::list);
    EXPECT_FALSE(widePane.list()->blocks().empty());

    // A model that has been given nothing is still loading, which is the state of the skeleton.
    // The same pane then takes the reason, so the change between the two is covered as well.
    ConversationModel empty(clock);
    ConversationPane loading(empty);
    loading.resize(900, 600);
    save(loading, QStringLiteral("skeleton"), {"Loading the conversation"});
    EXPECT_EQ(loading.content(), Content::skeleton);
    empty.ingest(
        R"({"type":"transcript_state","available":false,"reason":"e2e_cleartext_dropped"})");
    // The title is asked from the code that words it, so a change of wording doesn't break this
    // test.
    save(loading, QStringLiteral("reason"),
         {ConversationReason::text("e2e_cleartext_dropped", std::nullopt).title});
    EXPECT_EQ(loading.content(), Content::reason);
}

// Resting on a link: the tip names where it goes. The tip is a window of its own, so it is
// drawn onto the list's picture where it appeared.
TEST_P(ConversationGallery, LinkHover) {
    PlainToolTips::install();
    test::ManualClock clock;
    ConversationModel model(clock);
    model.ingest(onePage(QStringLiteral(
        "The setup is described in [the docs](https://ex\u00e4mple.com/guide?step=2), and the "
        "rest in [the readme](https://example.com/readme).")));
    ConversationList list(model);
    list.resize(640, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QWidget* view = list.viewport();
    // The tip is found as it would appear to a user: points are tried until a tip window shows up
    // among the top-level widgets. QTipLabel is private to Qt, so it is recognised by class name
    // and handled as the QLabel it derives from.
    QLabel* tip = nullptr;
    for (int y = 0; y < 120 && !tip; y += 3)
        for (int x = 20; x < 400 && !tip; x += 4) {
            QHelpEvent help(QEvent::ToolTip, QPoint(x, y), view->mapToGlobal(QPoint(x, y)));
            QApplication::sendEvent(view, &help);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    tip = qobject_cast<QLabel*>(w);
        }
    ASSERT_NE(tip, nullptr);
    // As plain text, an address that contains markup is shown letter for letter and not rendered.
    EXPECT_EQ(tip->textFormat(), Qt::PlainText);
    QPixmap picture = list.grab();
    {
        // The inner scope ends the painter before the picture is saved.
        QPainter p(&picture);
        // Both positions are on the screen, so their difference is the place within the list: a
        // tip at (130, 250) over a list at (100, 200) is drawn at (30, 50).
        p.drawPixmap(tip->pos() - list.mapToGlobal(QPoint(0, 0)), tip->grab());
    }
    EXPECT_TRUE(picture.save(
        QStringLiteral("%1/link-hover-%2.png").arg(outDir(), GetParam() ? "dark" : "light")));
    QToolTip::hideText();
    // hideText() may leave the tip up for a moment. Deleting it keeps the search in the next run
    // from finding this one.
    delete tip;
}

INSTANTIATE_TEST_SUITE_P(Themes, ConversationGallery, ::testing::Bool());

}  // namespace
}  // namespace varnu
