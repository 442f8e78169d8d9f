#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "features/conversation/ConversationModel.h"
#include "features/conversation/ui/ConversationList.h"
#include "platform/ui/ExternalLinks.h"
#include "support/GalleryFixture.h"
#include "support/ManualClock.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

const QString kParagraph = QStringLiteral("First paragraph with several words in it.");
const QString kCode = QStringLiteral("\tindented\tcode   \nnext line");
const QString kLongParagraph =
    QStringLiteral("A long paragraph that wraps onto several lines of the column ")
        .repeated(6)
        .trimmed();

// One assistant message holding a heading, a paragraph, a list, a code well and a long
// paragraph, in a list on screen.
class ConversationSelection : public ::testing::Test {
protected:
    void SetUp() override {
        const QString text = "# Heading\n\n" + kParagraph + "\n\n- listed item\n\n```\n" + kCode +
                             "\n```\n\n" + kLongParagraph;
        const QJsonObject event{{"id", "m"}, {"role", "assistant"}, {"text", text}};
        model.ingest(QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{"type", "transcript_page"},
                            {"body", QJsonObject{{"events", QJsonArray{event}}, {"reset", true}}}})
                .toJson(QJsonDocument::Compact)));
        list.resize(560, 700);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        list.setFocus();
        QGuiApplication::clipboard()->clear();
    }

    // The first point whose double click selects `word`, scanning the viewport.
    std::optional<QPoint> pointOn(const QString& word) {
        for (int y = 2; y < list.viewport()->height(); y += 3) {
            for (int x = 24; x < 200; x += 8) {
                QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(x, y));
                if (list.selectedText() == word)
                    return QPoint(x, y);
            }
        }
        return std::nullopt;
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, list.viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(list.viewport(), &move);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, to);
    }
    QString copied() {
        QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    }

    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model{clock};
    ConversationList list{model};
};

TEST_F(ConversationSelection, AParagraphIsSelectedByDragAndByKeyboardAndCopiedExactly) {
    const std::optional<QPoint> at = pointOn("First");
    ASSERT_TRUE(at);
    // Dragged from inside to the far right of its line (not so soon after the double click
    // that the press counts as a third click): the rest of the paragraph.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    drag(*at, QPoint(list.viewport()->width() - 2, at->y()));
    const QString tail = list.selectedText();
    EXPECT_FALSE(tail.isEmpty());
    EXPECT_TRUE(kParagraph.endsWith(tail)) << tail.toStdString();
    EXPECT_EQ(copied(), tail);

    // The keyboard: all of it, then one character less from the end, then back to the start
    // of its line; Ctrl+Shift+C copies too.
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(copied(), kParagraph);
    QTest::keyClick(&list, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(copied(), kParagraph.chopped(1));
    QTest::keyClick(&list, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(list.selectedText(), QString());
    QTest::keyClick(&list, Qt::Key_End, Qt::ShiftModifier);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kParagraph);

    // A double click takes a word; Shift with a click extends from it.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, *at);
    const QString word = list.selectedText();
    EXPECT_FALSE(word.contains(u' ')) << word.toStdString();
    EXPECT_TRUE(kParagraph.contains(word));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(list.viewport()->width() - 2, at->y()));
    EXPECT_GT(list.selectedText().size(), word.size());
}

TEST_F(ConversationSelection, AWellCopiesItsCodeAsWrittenAndAWrappedParagraphAsOneLine) {
    std::optional<QPoint> at = pointOn("indented");
    ASSERT_TRUE(at);
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(copied(), kCode);  // tabs and trailing spaces kept
    // A triple click takes the line under the pointer.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, *at);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, *at);
    EXPECT_TRUE(kCode.split(u'\n').contains(list.selectedText()))
        << list.selectedText().toStdString();

    at = pointOn("wraps");
    ASSERT_TRUE(at);
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(copied(), kLongParagraph);  // no break where the line only wrapped

    // The right-click menu copies what is selected.
    QGuiApplication::clipboard()->clear();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, *at, list.viewport()->mapToGlobal(*at));
    QApplication::sendEvent(list.viewport(), &menuEvent);
    auto* menu = list.findChild<QMenu*>("conversationMenu");
    ASSERT_TRUE(menu);
    auto* copy = menu->findChild<QAction*>("conversationCopy");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kLongParagraph);
    menu->close();
}

TEST_F(ConversationSelection, HeadingsAndListItemsStayUnselectable) {
    for (int y = 2; y < list.viewport()->height(); y += 3) {
        for (int x = 24; x < 200; x += 8) {
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(x, y));
            const QString word = list.selectedText();
            EXPECT_NE(word, "Heading");
            EXPECT_NE(word, "listed");
        }
    }
    // A click outside every text lets the selection go.
    ASSERT_TRUE(pointOn("First"));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(list.selection());
    EXPECT_EQ(copied(), QString());
}

// A screen reader finds each block of the painted list and reads it line by line.
TEST_F(ConversationSelection, AScreenReaderReadsABlockLineByLine) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::List);
    // The blocks, then the scroll bar when the list scrolls.
    const int bar = list.verticalScrollBar()->isVisibleTo(&list) ? 1 : 0;
    ASSERT_EQ(face->childCount(), int(list.blocks().size()) + bar);
    QAccessibleInterface* block = face->child(0);
    ASSERT_TRUE(block && block->textInterface());
    EXPECT_EQ(block->role(), QAccessible::Paragraph);
    EXPECT_EQ(block->text(QAccessible::Name), "Heading");
    EXPECT_EQ(block->parent(), face);
    EXPECT_EQ(face->indexOfChild(block), 0);
    EXPECT_FALSE(block->rect().isEmpty());
    QAccessibleTextInterface* text = block->textInterface();
    const QString all = text->text(0, text->characterCount());
    ASSERT_TRUE(all.contains(kParagraph)) << all.toStdString();
    ASSERT_TRUE(all.contains(kCode)) << all.toStdString();
    int start = 0;
    int end = 0;
    const int paragraph = int(all.indexOf(kParagraph));
    EXPECT_EQ(text->textAtOffset(paragraph + 3, QAccessible::LineBoundary, &start, &end),
              kParagraph + "\n");
    EXPECT_EQ(start, paragraph);
    EXPECT_EQ(text->textAtOffset(paragraph + 1, QAccessible::WordBoundary, &start, &end), "First");
    // The well, a line at a time, as it is written.
    const int next = int(all.indexOf("next line"));
    EXPECT_EQ(text->textAtOffset(next, QAccessible::LineBoundary, &start, &end), "next line\n");
    EXPECT_EQ(text->textBeforeOffset(next, QAccessible::LineBoundary, &start, &end),
              "\tindented\tcode   \n");
    EXPECT_EQ(face->childAt(block->rect().center().x(), block->rect().center().y()), block);
}

// A message with a link, then a run of three tool calls that folds under a header, then
// a closing message: everything that takes a click is reached and worked by the keyboard.
TEST(ConversationKeyboard, TabReachesFoldsAndLinksAndSpaceOrReturnWorksThem) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    ConversationModel model(clock);
    QJsonArray events;
    events.append(QJsonObject{{"id", "a"},
                              {"role", "assistant"},
                              {"text", "See [the guide](https://example.com/guide) first."}});
    for (const char* n : {"1", "2", "3"}) {
        const QString id = QStringLiteral("t") + n;
        events.append(QJsonObject{
            {"id", "c" + id},
            {"role", "assistant"},
            {"kind", "tool_call"},
            {"tool", QJsonObject{{"id", id},
                                 {"name", "Read"},
                                 {"input", QJsonObject{{"file_path", "/src/f" + id}}}}}});
        events.append(QJsonObject{{"id", "r" + id},
                                  {"role", "user"},
                                  {"kind", "tool_result"},
                                  {"result", QJsonObject{{"toolUseId", id}, {"content", "ok"}}}});
    }
    events.append(QJsonObject{{"id", "z"}, {"role", "assistant"}, {"text", "Done."}});
    model.ingest(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"type", "transcript_page"},
                                  {"body", QJsonObject{{"events", events}, {"reset", true}}}})
            .toJson(QJsonDocument::Compact)));
    QWidget window;
    auto* before = new QPushButton("before", &window);
    auto* list = new ConversationList(model, &window);
    auto* after = new QPushButton("after", &window);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(before);
    column->addWidget(list, 1);
    column->addWidget(after);
    window.resize(640, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QList<QUrl> opened;
    ExternalLinks::setHandler([&](const QUrl& u) { opened << u; });

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    ASSERT_TRUE(list->keyItem());
    EXPECT_EQ(list->keyItem()->blockId, list->blocks().front().id());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.com/guide")});

    // The next stop is the work block's header; Space unfolds it (three rows more to
    // reach), Return folds it again.
    const qreal folded = list->contentHeight();
    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_TRUE(list->keyItem());
    const QString work = list->keyItem()->blockId;
    EXPECT_NE(work, list->blocks().front().id());
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_GT(list->contentHeight(), folded);
    int ordinal = 0;
    for (int k = 0; k < 10; ++k) {
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_TRUE(list->keyItem());
        if (list->keyItem()->blockId != work || list->keyItem()->ordinal == ordinal)
            break;
        ordinal = list->keyItem()->ordinal;
    }
    EXPECT_EQ(ordinal, 3);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(list, Qt::Key_Up);
    ASSERT_TRUE(list->keyItem());
    EXPECT_EQ(list->keyItem()->blockId, work);
    EXPECT_EQ(list->keyItem()->ordinal, 0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(list->contentHeight(), folded);

    // Past the last stop, Tab leaves the list for the next control.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    ExternalLinks::setHandler({});
}

// A selected paragraph and a keyboard stop, in light and dark, written beside the test binary
// to be looked at.
class ConversationSelectionGallery : public test::GalleryFixture {
protected:
    ConversationSelectionGallery() : GalleryFixture(QStringLiteral("gallery/conversation")) {}
};

TEST_P(ConversationSelectionGallery, SelectedParagraph) {
    test::ManualClock clock;
    ConversationModel model(clock);
    const QString text = "See [the guide](https://example.com/guide) first.\n\n" + kParagraph +
                         "\n\n```\n" + kCode + "\n```\n\n" + kLongParagraph;
    const QJsonObject event{{"id", "m"}, {"role", "assistant"}, {"text", text}};
    model.ingest(QString::fromUtf8(
        QJsonDocument(
            QJsonObject{{"type", "transcript_page"},
                        {"body", QJsonObject{{"events", QJsonArray{event}}, {"reset", true}}}})
            .toJson(QJsonDocument::Compact)));
    ConversationList list(model);
    list.resize(560, 420);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    bool found = false;
    for (int y = 2; y < list.viewport()->height() && !found; y += 3)
        for (int x = 24; x < 200 && !found; x += 8) {
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(x, y));
            found = list.selectedText() == "wraps";
            if (found)
                QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                                  QPoint(list.viewport()->width() - 30, y + 40));
        }
    ASSERT_TRUE(found);
    EXPECT_GT(list.selectedText().size(), 20);
    save(list, QStringLiteral("selection"));
}

INSTANTIATE_TEST_SUITE_P(Themes, ConversationSelectionGallery, ::testing::Bool());

}  // namespace
}  // namespace varnu
