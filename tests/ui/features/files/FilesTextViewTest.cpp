#include "features/files/ui/FilesTextView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "design/ui/Themed.h"
#include "features/files/ui/FilesTextAccessible.h"
#include "features/files/ui/FilesTextArea.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

QString numberedLines(int count, const QString& last = {}) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\n").arg(i + 1);
    return text + last;
}

class FilesTextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(420, 300);
        view.show();
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    FilesTextArea* area() { return view.editor(); }
    QPoint pointAt(qsizetype offset) {
        const QRect caret = area()->caretRect(offset);
        return QPoint(caret.x(), caret.center().y());
    }

    test::ScopedTheme themed;
    FilesTextView view;
};

// Two digits up to 99 line starts, three from 100 to 999: the gutter's width comes from the
// count, and the text starts right after it.
TEST_F(FilesTextViewTest, GutterWidensByOneDigitAtOneHundredLines) {
    auto width = [&](const QString& text) {
        view.setText(text);
        EXPECT_EQ(area()->viewport()->geometry().left(), area()->gutterWidth());
        return area()->gutterWidth();
    };
    const int one = width(QStringLiteral("x"));
    EXPECT_EQ(width(numberedLines(98, "last")), one);
    // A final break adds an empty numbered line but starts no line inside the text.
    EXPECT_EQ(width(numberedLines(99)), one);
    const int three = width(numberedLines(99, "last"));
    EXPECT_GT(three, one);
    EXPECT_EQ(width(numberedLines(998, "last")), three);
    EXPECT_GT(width(numberedLines(1000)), three);
    EXPECT_EQ(width(QString()), one);
}

// A final break numbers the empty line after it: the gutter shows more ink for "a\n" (1
// and 2) than for "a" (1 alone).
TEST_F(FilesTextViewTest, TheEmptyLineAfterAFinalBreakIsNumbered) {
    auto gutterInk = [&](const QString& text) {
        view.setText(text);
        const QImage image = view.grab().toImage();
        const QColor ground = currentPalette().bgQuiet;
        int ink = 0;
        const int right = area()->gutterWidth() - 2;
        for (int y = 0; y < 3 * area()->lineHeight() + FilesTextArea::kInset; ++y)
            for (int x = 0; x < right; ++x)
                ink += image.pixelColor(x, y).rgb() != ground.rgb() ? 1 : 0;
        return ink;
    };
    const int first = gutterInk(QStringLiteral("a"));
    EXPECT_GT(first, 0);
    EXPECT_GT(gutterInk(QStringLiteral("a\n")), first);
    EXPECT_EQ(gutterInk(QStringLiteral("b")), first);
}

TEST_F(FilesTextViewTest, SameTextKeepsItsPlaceAndAnotherStartsAtTheTopLeft) {
    const QString text = numberedLines(3000, QString(400, u'w'));
    view.setText(text);
    QScrollBar* down = area()->verticalScrollBar();
    QScrollBar* across = area()->horizontalScrollBar();
    EXPECT_GE(across->maximum(), 300);
    const qsizetype far = text.size() - 2;
    area()->select(far - 5, far);
    EXPECT_GT(down->value(), 0);
    EXPECT_GT(across->value(), 0);
    const int scrolled = down->value();

    view.setText(QString(text));  // an equal copy
    EXPECT_EQ(area()->selectedText(), QString(5, u'w'));
    EXPECT_EQ(down->value(), scrolled);

    view.setText(text + u'!');
    EXPECT_TRUE(area()->selectedText().isEmpty());
    EXPECT_EQ(area()->caret(), 0);
    EXPECT_EQ(down->value(), 0);
    EXPECT_EQ(across->value(), 0);
}

// Matches ignore letter case, step forwards and backwards, reach lines far out of view (which
// then come into view) and wrap around the text.
TEST_F(FilesTextViewTest, FindStepsThroughMatchesAndWraps) {
    const QString text = QStringLiteral("Alpha beta\nALPHA\n") + numberedLines(4000) +
                         QStringLiteral("the last alpha");
    const qsizetype lastAt = text.size() - 5;
    view.setText(text);
    view.openFind();
    view.findField()->setText(QStringLiteral("alpha"));
    EXPECT_EQ(area()->selectionStart(), 0);
    EXPECT_EQ(area()->selectedText(), "Alpha");

    struct Step {
        bool backwards;
        qsizetype at;
    };
    const Step steps[] = {{false, 11}, {false, lastAt}, {false, 0}, {true, lastAt}, {true, 11}};
    for (const Step& s : steps) {
        ASSERT_TRUE(view.findNext(s.backwards));
        EXPECT_EQ(area()->selectionStart(), s.at);
        EXPECT_EQ(area()->selectionEnd(), s.at + 5);
        EXPECT_TRUE(area()->viewport()->rect().contains(area()->caretRect(area()->caret())))
            << s.at;
    }
    view.findField()->setText(QStringLiteral("omega"));
    EXPECT_FALSE(view.findNext());
    view.findField()->clear();
    EXPECT_FALSE(view.findNext());
}

TEST_F(FilesTextViewTest, KeyboardAndMouseSelectAndCopy) {
    const QString text = QStringLiteral("first line\r\nsecond\n\tthird");
    view.setText(text);
    area()->setFocus();
    // A click puts the caret where it lands and drops the selection.
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, pointAt(3));
    EXPECT_EQ(area()->caret(), 3);
    EXPECT_EQ(area()->anchor(), 3);

    // Down and up keep the caret's column across a shorter line: the tab's cell rounds to
    // after the tab, and coming back returns to column 3.
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        qsizetype caret;
        qsizetype anchor;
    };
    const Key keys[] = {
        {Qt::Key_Down, Qt::ShiftModifier, 15, 3},  {Qt::Key_Down, Qt::ShiftModifier, 20, 3},
        {Qt::Key_Up, Qt::ShiftModifier, 15, 3},    {Qt::Key_Up, {}, 3, 3},
        {Qt::Key_End, Qt::ShiftModifier, 10, 3},   {Qt::Key_Right, {}, 12, 12},
        {Qt::Key_Left, Qt::ShiftModifier, 10, 12}, {Qt::Key_End, Qt::ControlModifier, 25, 25},
        {Qt::Key_Home, Qt::ShiftModifier, 19, 25},
    };
    for (const Key& k : keys) {
        QTest::keyClick(area(), Qt::Key(k.key), k.modifiers);
        EXPECT_EQ(area()->caret(), k.caret) << k.key;
        EXPECT_EQ(area()->anchor(), k.anchor) << k.key;
    }
    EXPECT_EQ(area()->selectedText(), "\tthird");

    QTest::mouseDClick(area()->viewport(), Qt::LeftButton, {}, pointAt(14));
    EXPECT_EQ(area()->selectedText(), "second");

    // A drag from the middle of the first line to the middle of the last.
    QTest::mousePress(area()->viewport(), Qt::LeftButton, {}, pointAt(6));
    QTest::mouseMove(area()->viewport(), pointAt(22));
    QTest::mouseRelease(area()->viewport(), Qt::LeftButton, {}, pointAt(22));
    EXPECT_EQ(area()->selectedText(), text.mid(6, 16));

    QTest::keyClick(area(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

// Every way of finishing a selection offers it for a middle-click paste: a drag, a double
// click, Select All and a keyboard selection; a plain click selects nothing and offers nothing.
// Only where the platform has a primary selection (not the offscreen one).
TEST_F(FilesTextViewTest, FinishedSelectionsBecomeThePrimarySelection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform has no primary selection";
    const QString text = QStringLiteral("first line\nsecond\nthird");
    view.setText(text);
    area()->setFocus();
    const QString untouched = QStringLiteral("untouched");
    auto primary = [&] { return clipboard->text(QClipboard::Selection); };

    clipboard->setText(untouched, QClipboard::Selection);
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, pointAt(2));
    EXPECT_EQ(primary(), untouched);

    QTest::mouseDClick(area()->viewport(), Qt::LeftButton, {}, pointAt(13));
    EXPECT_EQ(primary(), "second");

    QTest::keyClick(area(), Qt::Key_Home, Qt::ControlModifier);
    clipboard->setText(untouched, QClipboard::Selection);
    QTest::keyClick(area(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(area(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(primary(), "fi");
    QTest::keyClick(area(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(primary(), "first line\nse");

    clipboard->setText(untouched, QClipboard::Selection);
    QTest::keyClick(area(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(primary(), text);

    QTest::mousePress(area()->viewport(), Qt::LeftButton, {}, pointAt(6));
    QTest::mouseMove(area()->viewport(), pointAt(20));
    QTest::mouseRelease(area()->viewport(), Qt::LeftButton, {}, pointAt(20));
    EXPECT_EQ(primary(), text.mid(6, 14));
}

// A long line is laid out in pieces as the view reaches them; the pieces line up as one line:
// tabs keep to the four-cell grid past a piece's edge, a click finds the character under it,
// the caret crosses from piece to piece one character at a time, and no character is cut.
TEST_F(FilesTextViewTest, LongLinesLineUpAcrossTheirPieces) {
    const QString pattern = QStringLiteral("ab\tcdefg\t");
    const QString first = pattern.repeated(111);
    const QString second = QString(255, u'x') + QStringLiteral("\U0001F600") + QString(300, u'y');
    view.setText(first + u'\n' + second);
    area()->setFocus();
    const qreal advance = QFontMetricsF(area()->font()).horizontalAdvance(u'0');
    auto cellsBefore = [&](qsizetype column) {
        qsizetype cells = 0;
        for (qsizetype i = 0; i < column; ++i)
            cells = first[i] == u'\t' ? cells + 4 - cells % 4 : cells + 1;
        return cells;
    };
    for (const qsizetype column : {0, 255, 256, 257, 300, 511, 512, 700, 998, 999}) {
        area()->ensureVisible(column);
        const int x = area()->caretRect(column).x() + area()->horizontalScrollBar()->value() -
                      FilesTextArea::kInset;
        EXPECT_NEAR(x, cellsBefore(column) * advance, 1.0) << column;
        QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, pointAt(column));
        EXPECT_EQ(area()->caret(), column);
    }

    area()->select(255, 255);
    for (const qsizetype expected : {256, 257, 258}) {
        QTest::keyClick(area(), Qt::Key_Right);
        EXPECT_EQ(area()->caret(), expected);
    }
    for (const qsizetype expected : {257, 256, 255}) {
        QTest::keyClick(area(), Qt::Key_Left);
        EXPECT_EQ(area()->caret(), expected);
    }

    // The pair at units 255 and 256 of the second line stays whole.
    const qsizetype pair = first.size() + 1 + 255;
    area()->select(pair, pair);
    QTest::keyClick(area(), Qt::Key_Right);
    EXPECT_EQ(area()->caret(), pair + 2);
    QTest::keyClick(area(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(area(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(area(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(area()->selectedText(), QStringLiteral("\U0001F600"));
    EXPECT_GT(area()->caretRect(pair + 2).x(), area()->caretRect(pair).x());
}

// A host can send a line of nothing but combining marks (the whole 512 KiB preview of them).
// Marks take no width, so the first paint never reaches the view's right edge: it must still
// lay out only a few pieces, each of some size, and leave the rest to later paints.
TEST_F(FilesTextViewTest, ALineOfCombiningMarksIsLaidOutAFewPiecesAPaint) {
    const qsizetype marks = 262144;
    view.setText(QString(marks, QChar(0x0301)) + QStringLiteral("\nafter"));
    // One piece for each of the two lines in view, and the few more a paint may lay out.
    const int bound = 2 + FilesTextArea::kPiecesPerPaint;
    area()->viewport()->grab();
    EXPECT_GT(area()->piecesLastPaint(), 0);
    EXPECT_LE(area()->piecesLastPaint(), bound);
    // The next paints were asked for, and each is as bounded.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        area()->viewport()->grab();
        EXPECT_GT(area()->piecesLastPaint(), 0);
        EXPECT_LE(area()->piecesLastPaint(), bound);
    }

    // Reaching the line's end lays out the whole line, in pieces that are not one mark each.
    area()->setFocus();
    QTest::keyClick(area(), Qt::Key_End);
    EXPECT_EQ(area()->caret(), marks);
    EXPECT_LT(area()->piecesLaidOut(), marks / 200);
    // An ordinary combining character is still never cut from its letter.
    const QString accented = QString(255, u'x') + QStringLiteral("e\u0301\u0302z");
    view.setText(accented);
    area()->select(255, 255);
    QTest::keyClick(area(), Qt::Key_Right);
    EXPECT_EQ(area()->caret(), 258);
}

// A screen reader reads ranges and lines of the text, follows and sets the selection.
TEST_F(FilesTextViewTest, ScreenReadersReadLinesAndTheSelection) {
    const QString text = QStringLiteral("first line\r\nsecond\n\tthird");
    view.setText(text);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(area());
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->state().readOnly);
    QAccessibleTextInterface* reading = face->textInterface();
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->characterCount(), text.size());
    EXPECT_EQ(reading->text(12, 18), "second");
    EXPECT_EQ(reading->text(20, 999), "third");

    struct Line {
        int offset;
        QString text;
        int start;
        int end;
    };
    const Line lines[] = {{0, "first line\r\n", 0, 12},
                          {11, "first line\r\n", 0, 12},
                          {14, "second\n", 12, 19},
                          {int(text.size()), "\tthird", 19, 25}};
    for (const Line& l : lines) {
        int start = -1;
        int end = -1;
        EXPECT_EQ(reading->textAtOffset(l.offset, QAccessible::LineBoundary, &start, &end), l.text);
        EXPECT_EQ(start, l.start);
        EXPECT_EQ(end, l.end);
    }

    reading->setSelection(0, 12, 18);
    EXPECT_EQ(area()->selectedText(), "second");
    EXPECT_EQ(reading->cursorPosition(), 18);
    area()->select(20, 19);
    int start = -1;
    int end = -1;
    ASSERT_EQ(reading->selectionCount(), 1);
    reading->selection(0, &start, &end);
    EXPECT_EQ(start, 19);
    EXPECT_EQ(end, 20);
    EXPECT_EQ(reading->offsetAtPoint(area()->viewport()->mapToGlobal(pointAt(14))), 14);
}

// A reader's interface can outlive its view, or be asked while the view is being destroyed:
// here, while the view's children go, after its own destructor has run. It answers empty and
// never reads the half-destroyed or gone view.
TEST_F(FilesTextViewTest, AReaderAskingAsTheViewGoesGetsEmptyAnswers) {
    auto* doomed = new FilesTextArea;
    doomed->setText(QStringLiteral("first line\nsecond"));
    doomed->select(0, 5);
    FilesTextAccessible face(doomed);
    QAccessibleTextInterface* reading = face.textInterface();
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->characterCount(), 17);
    auto expectEmpty = [reading] {
        int start = 0;
        int end = 0;
        EXPECT_EQ(reading->characterCount(), 0);
        EXPECT_EQ(reading->text(0, 5), "");
        EXPECT_EQ(reading->textAtOffset(3, QAccessible::LineBoundary, &start, &end), "");
        EXPECT_EQ(start, -1);
        EXPECT_EQ(end, -1);
        EXPECT_EQ(reading->textAtOffset(3, QAccessible::WordBoundary, &start, &end), "");
        EXPECT_EQ(reading->selectionCount(), 0);
        EXPECT_EQ(reading->cursorPosition(), 0);
        EXPECT_EQ(reading->characterRect(2), QRect());
        EXPECT_EQ(reading->offsetAtPoint(QPoint(0, 0)), -1);
        reading->setSelection(0, 1, 2);
        reading->setCursorPosition(1);
        reading->removeSelection(0);
        reading->scrollToSubstring(0, 3);
    };
    bool asked = false;
    QObject::connect(doomed->viewport(), &QObject::destroyed, [&] {
        asked = true;
        expectEmpty();
    });
    delete doomed;
    EXPECT_TRUE(asked);
    expectEmpty();
}

// A reader asks for the line, word or character before, at or after an offset. Lines are the
// view's own, whatever ends them; a word or character is looked for in its line, so an empty
// line is an item of its own, and nothing lies before the first or after the last.
TEST_F(FilesTextViewTest, ScreenReadersStepByLineWordAndCharacter) {
    // Lines: "alpha beta\r\n" 0-12, "gamma\r" 12-18, an empty line ended by U+2028 18-19,
    // "delta" 19-24.
    const QString text = QStringLiteral("alpha beta\r\ngamma\r\u2028delta");
    view.setText(text);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(area());
    ASSERT_NE(face, nullptr);
    QAccessibleTextInterface* reading = face->textInterface();
    ASSERT_NE(reading, nullptr);

    enum Where { before, at, after };
    struct Case {
        Where where;
        QAccessible::TextBoundaryType boundary;
        int offset;
        QString text;
        int start;
        int end;
    };
    const QString emptyLine(QChar(0x2028));
    const Case cases[] = {
        {before, QAccessible::LineBoundary, 0, "", -1, -1},
        {before, QAccessible::LineBoundary, 14, "alpha beta\r\n", 0, 12},
        {before, QAccessible::LineBoundary, 21, emptyLine, 18, 19},
        {before, QAccessible::LineBoundary, 24, emptyLine, 18, 19},
        {at, QAccessible::LineBoundary, 18, emptyLine, 18, 19},
        {at, QAccessible::LineBoundary, 17, "gamma\r", 12, 18},
        {after, QAccessible::LineBoundary, 3, "gamma\r", 12, 18},
        {after, QAccessible::LineBoundary, 14, emptyLine, 18, 19},
        {after, QAccessible::LineBoundary, 21, "", -1, -1},
        {after, QAccessible::ParagraphBoundary, 3, "gamma\r", 12, 18},
        {before, QAccessible::WordBoundary, 8, " ", 5, 6},
        {before, QAccessible::WordBoundary, 12, "\r\n", 10, 12},
        {before, QAccessible::WordBoundary, 21, emptyLine, 18, 19},
        {at, QAccessible::WordBoundary, 2, "alpha", 0, 5},
        {at, QAccessible::WordBoundary, 5, " ", 5, 6},
        {at, QAccessible::WordBoundary, 18, emptyLine, 18, 19},
        {at, QAccessible::WordBoundary, 22, "delta", 19, 24},
        {after, QAccessible::WordBoundary, 2, " ", 5, 6},
        {after, QAccessible::WordBoundary, 14, "\r", 17, 18},
        {after, QAccessible::WordBoundary, 21, "", -1, -1},
        {before, QAccessible::CharBoundary, 0, "", -1, -1},
        {before, QAccessible::CharBoundary, 12, "\r\n", 10, 12},
        {before, QAccessible::CharBoundary, 24, "a", 23, 24},
        {at, QAccessible::CharBoundary, 11, "\r\n", 10, 12},
        {at, QAccessible::CharBoundary, 18, emptyLine, 18, 19},
        {at, QAccessible::CharBoundary, 24, "", -1, -1},
        {after, QAccessible::CharBoundary, 0, "l", 1, 2},
        {after, QAccessible::CharBoundary, 17, emptyLine, 18, 19},
        {after, QAccessible::CharBoundary, 23, "", -1, -1},
    };
    for (const Case& c : cases) {
        int start = -2;
        int end = -2;
        const QString got =
            c.where == before ? reading->textBeforeOffset(c.offset, c.boundary, &start, &end)
            : c.where == at   ? reading->textAtOffset(c.offset, c.boundary, &start, &end)
                              : reading->textAfterOffset(c.offset, c.boundary, &start, &end);
        const std::string label = std::to_string(c.where) + " boundary " +
                                  std::to_string(c.boundary) + " offset " +
                                  std::to_string(c.offset);
        EXPECT_EQ(got, c.text) << label;
        EXPECT_EQ(start, c.start) << label;
        EXPECT_EQ(end, c.end) << label;
    }
}

}  // namespace
}  // namespace varnu
