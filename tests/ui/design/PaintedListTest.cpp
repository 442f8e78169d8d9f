// The shared painted list: only the rows in view are painted, a change of one row measures
// and paints that row alone, its controls act on a click whose press and release were both on
// them, from the keyboard and through assistive technology.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <set>

#include "design/ui/PaintedList.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

constexpr int kPaintedTestRowHeight = 30;
constexpr QSize kPaintedTestButton{40, 20};

// Rows of a fixed height with one button each ("Open n"), counting what the list asks of it.
class CountingList : public PaintedList {
public:
    explicit CountingList(int rows) : m_rows(rows) { resetRows(); }

    void changeRow(int row) { rowChanged(row); }
    void setRows(int rows) {
        m_rows = rows;
        resetRows();
    }
    void forget() {
        painted.clear();
        measured = 0;
    }

    int m_rows;
    mutable std::set<int> painted;
    mutable int measured = 0;
    mutable std::vector<int> pressed;
    std::vector<int> disabled;
    bool rowsPress = false;
    std::vector<int> rowPresses;

protected:
    int rowCount() const override { return m_rows; }
    int rowHeight(int, int) const override {
        ++measured;
        return kPaintedTestRowHeight;
    }
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState&) const override {
        painted.insert(row);
        painter.drawText(rect, QString::number(row));
    }
    QList<PaintedListPart> rowParts(int row, const QRect& rect) const override {
        const bool off = std::find(disabled.begin(), disabled.end(), row) != disabled.end();
        return {PaintedListPart{QRect(QPoint(rect.right() - kPaintedTestButton.width(), rect.top()),
                                      kPaintedTestButton),
                                QStringLiteral("Open %1").arg(row), QStringLiteral("opens it"),
                                !off, false,
                                [this, row](const QRect&) { pressed.push_back(row); }}};
    }
    bool rowPressable(int) const override { return rowsPress; }
    void pressRow(int row) override { rowPresses.push_back(row); }
    QString rowAccessibleName(int row) const override { return QStringLiteral("Row %1").arg(row); }
};

class PaintedListTest : public ::testing::Test {
protected:
    PaintedListTest() {
        area.setWidgetResizable(true);
        area.setWidget(list);
        area.resize(300, 10 * kPaintedTestRowHeight);
        area.show();
        QApplication::processEvents();
    }
    QPoint buttonOf(int row) const { return list->partsOf(row)[0].rect.center(); }
    // Paints what the scroll area shows, as a frame on screen would.
    void paintNow() {
        QApplication::processEvents();
        area.grab();
    }
    test::ScopedTheme themed{false};
    QScrollArea area;
    CountingList* list = new CountingList(10'000);
};

TEST_F(PaintedListTest, PaintsOnlyTheRowsInViewAndMeasuresOnlyTheRowThatChanged) {
    ASSERT_TRUE(list->isVisible());
    // Longer than its page, the list is as tall as the page and scrolls itself.
    EXPECT_EQ(list->height(), area.viewport()->height());
    EXPECT_EQ(list->contentHeight(), 10'000 * (kPaintedTestRowHeight + 1) - 1);
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    list->forget();
    paintNow();
    EXPECT_FALSE(list->painted.empty());
    EXPECT_LE(list->painted.size(), 12u);
    EXPECT_EQ(*list->painted.begin(), 0);

    // Scrolled to the end: the last rows, still only a viewport of them.
    list->forget();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    paintNow();
    EXPECT_LE(list->painted.size(), 12u);
    EXPECT_TRUE(list->painted.count(9'999));

    // One row changed: one row measured, not ten thousand.
    list->forget();
    list->changeRow(9'995);
    EXPECT_EQ(list->measured, 1);
    // A new count lays every row out again.
    list->setRows(20);
    list->heightForWidth(list->width());
    EXPECT_EQ(list->measured, 1 + 20);
}

TEST_F(PaintedListTest, AControlActsOnlyWhenPressedAndReleasedOnIt) {
    QTest::mouseClick(list, Qt::LeftButton, {}, buttonOf(3));
    EXPECT_EQ(list->pressed, std::vector<int>{3});
    // Pressed on one control and released on another, or beside it: nothing.
    QTest::mousePress(list, Qt::LeftButton, {}, buttonOf(4));
    QTest::mouseRelease(list, Qt::LeftButton, {}, buttonOf(5));
    QTest::mousePress(list, Qt::LeftButton, {}, QPoint(5, buttonOf(4).y()));
    QTest::mouseRelease(list, Qt::LeftButton, {}, buttonOf(4));
    EXPECT_EQ(list->pressed, std::vector<int>{3});
    // A control that is off takes no click.
    list->disabled = {6};
    QTest::mouseClick(list, Qt::LeftButton, {}, buttonOf(6));
    EXPECT_EQ(list->pressed, std::vector<int>{3});
}

TEST_F(PaintedListTest, TheKeyboardMovesFromRowToRowAndPressesTheControl) {
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    list->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(list->pressed, std::vector<int>{2});
    // End goes to the last row and scrolls it into view.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentRow(), 9'999);
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    EXPECT_EQ(list->rowAt(list->rowRect(9'999).center()), 9'999);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->pressed, (std::vector<int>{2, 9'999}));
}

TEST_F(PaintedListTest, EveryRowAndItsControlReachAssistiveTechnology) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::List);
    ASSERT_EQ(face->childCount(), 10'000);
    QAccessibleInterface* row = face->child(7);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(QAccessible::Name), "Row 7");
    EXPECT_EQ(row->rect(),
              QRect(list->mapToGlobal(list->rowRect(7).topLeft()), list->rowRect(7).size()));
    EXPECT_FALSE(row->state().offscreen);
    EXPECT_TRUE(face->child(9'000)->state().offscreen);
    ASSERT_EQ(row->childCount(), 1);
    QAccessibleInterface* button = row->child(0);
    EXPECT_EQ(button->role(), QAccessible::PushButton);
    EXPECT_EQ(button->text(QAccessible::Name), "Open 7");
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(list->pressed, std::vector<int>{7});
    // The row's own press is not its control's: a row without one offers none, and a row
    // with one runs it, as a click on the row does.
    EXPECT_TRUE(row->actionInterface()->actionNames().isEmpty());
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    list->rowsPress = true;
    ASSERT_EQ(row->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(list->pressed, std::vector<int>{7});
    EXPECT_EQ(list->rowPresses, std::vector<int>{7});
    // A new set of rows reads afresh.
    list->setRows(3);
    EXPECT_EQ(face->childCount(), 3);
}

// A screen reader follows the keyboard: asked where the list's focus is, the list answers the
// row the keyboard is on, and only that row says it has focus, only while the list has it.
TEST_F(PaintedListTest, AssistiveTechnologyFindsTheKeyboardsRowWhenTheListHasFocus) {
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), 2);

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    QAccessibleInterface* focused = face->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), "Row 2");
    EXPECT_TRUE(focused->state().focusable);
    EXPECT_TRUE(focused->state().focused);
    EXPECT_FALSE(face->child(3)->state().focused);

    // Focus elsewhere: the row is still the keyboard's, but no longer focused.
    list->clearFocus();
    QApplication::processEvents();
    EXPECT_FALSE(face->child(2)->state().focused);
    EXPECT_EQ(face->focusChild(), nullptr);
}

// A layout asking for the height at another width (a parent trying sizes) is answered
// without losing the rows measured for the list's own width: the next paint measures nothing.
TEST_F(PaintedListTest, AskingAboutAnotherWidthKeepsTheRowsMeasuredForItsOwn) {
    paintNow();
    const int own = list->measuredWidth();
    ASSERT_GT(own, 0);
    EXPECT_EQ(list->heightForWidth(list->width() + 40), area.viewport()->height());
    EXPECT_EQ(list->measuredWidth(), own);
    list->forget();
    paintNow();
    EXPECT_EQ(list->measured, 0);
    EXPECT_FALSE(list->painted.empty());
    // Asked again for the same other width, it answers from what it worked out.
    list->heightForWidth(list->width() + 40);
    EXPECT_EQ(list->measured, 0);
}

// A page holding a list too long for any widget at full height (a layout stops at about half a
// million pixels): the page scrolls until the list fills it, then the list scrolls itself to
// its last row, which is painted and takes a click.
TEST(PaintedListLongPageTest, TheWheelReachesTheLastRowOfAListLongerThanAWidgetCanBe) {
    test::ScopedTheme themed{false};
    constexpr int kRows = 40'000;  // 40,000 rows of 31 px: over a million pixels
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* header = new QWidget;
    header->setFixedHeight(150);
    layout->addWidget(header);
    auto* list = new CountingList(kRows);
    layout->addWidget(list);
    auto* footer = new QWidget;
    footer->setFixedHeight(80);
    layout->addWidget(footer);
    page.setWidget(column);
    page.resize(400, 300);
    page.show();
    QApplication::processEvents();
    ASSERT_EQ(list->height(), page.viewport()->height());
    ASSERT_GT(list->contentHeight(), 1'000'000);

    // A wheel turn over the list; what the list leaves goes on to the page, as Qt passes an
    // ignored wheel event on to the parents.
    // Answers whether the list took it.
    const auto wheel = [&](int notches) {
        const QPoint at = list->rect().center();
        QWheelEvent event(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &event);
        const bool taken = event.isAccepted();
        if (!taken) {
            const QPoint there = list->mapTo(page.viewport(), at);
            QWheelEvent passed(there, page.viewport()->mapToGlobal(there), QPoint(),
                               QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
            QApplication::sendEvent(page.viewport(), &passed);
        }
        QApplication::processEvents();
        return taken;
    };
    // Down: the page moves first, until the list's top reaches the page's top.
    wheel(1);
    EXPECT_GT(page.verticalScrollBar()->value(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    for (int i = 0; i < 10 && list->mapTo(page.viewport(), QPoint()).y() > 0; ++i) {
        EXPECT_EQ(list->verticalScrollBar()->value(), 0);
        wheel(1);
    }
    EXPECT_LE(list->mapTo(page.viewport(), QPoint()).y(), 0);
    wheel(2);
    EXPECT_GT(list->verticalScrollBar()->value(), 0);

    // The end of the list: its last row is on screen, painted, and takes a click.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    list->forget();
    QApplication::processEvents();
    page.grab();
    const QRect last = list->rowRect(kRows - 1);
    EXPECT_TRUE(list->rect().contains(last));
    EXPECT_TRUE(list->painted.count(kRows - 1));
    EXPECT_LE(list->painted.size(), 12u);
    EXPECT_EQ(list->rowAt(last.center()), kRows - 1);
    QTest::mouseClick(list, Qt::LeftButton, {}, list->partsOf(kRows - 1)[0].rect.center());
    EXPECT_EQ(list->pressed, std::vector<int>{kRows - 1});
    // At either end of the list the wheel goes on to the page.
    const int end = list->verticalScrollBar()->value();
    EXPECT_FALSE(wheel(3));
    EXPECT_EQ(list->verticalScrollBar()->value(), end);
    list->verticalScrollBar()->setValue(0);
    const int pageBefore = page.verticalScrollBar()->value();
    ASSERT_GT(pageBefore, 0);
    EXPECT_FALSE(wheel(-1));
    EXPECT_LT(page.verticalScrollBar()->value(), pageBefore);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace varnu
