/*
 * Exercises afterFirstPaint with a window that paints, with one left unshown until its time limit
 * has passed, and with a deleted or null window. The callbacks count their runs while the tests
 * turn the event loop by hand, so the count can be checked before the awaited event as well as
 * after it.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "app/ui/AfterFirstPaint.h"
#include "support/DevServerFixture.h"

namespace varnu {
namespace {

class CountsPaints : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

TEST(AfterFirstPaint, RunsOnceWhenTheWholeFirstPaintIsDone) {
    QWidget window;
    window.resize(200, 100);
    auto* child = new CountsPaints(&window);
    child->setGeometry(10, 10, 50, 50);
    int runs = 0;
    // Starts at -1 so a failure tells a callback that never ran from one that ran with 0 child
    // paints.
    int childPaintsThen = -1;
    afterFirstPaint(&window, [&] {
        ++runs;
        childPaintsThen = child->paints;
    });
    test::runEventsFor(50);
    EXPECT_EQ(runs, 0) << "ran before the window was ever shown";

    window.show();
    ASSERT_TRUE(test::spinUntil([&] { return runs == 1; }));
    EXPECT_GE(childPaintsThen, 1) << "ran before the children of the first paint were drawn";

    // repaint() draws at once and update() posts a paint for the event loop, so later paints of
    // both sorts must leave the count at 1.
    window.repaint();
    window.update();
    test::runEventsFor(50);
    EXPECT_EQ(runs, 1);
}

// A window that is up but never drawn (started minimised) holds the work back only so long.
TEST(AfterFirstPaint, AWindowNeverPaintedHoldsTheWorkBackOnlyUntilTheLatest) {
    QWidget window;
    int runs = 0;
    afterFirstPaint(
        &window, [&] { ++runs; }, std::chrono::milliseconds(100));
    test::runEventsFor(30);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(test::spinUntil([&] { return runs == 1; }, 2000));
    window.show();
    test::runEventsFor(50);
    EXPECT_EQ(runs, 1) << "ran again at the paint that came after";
}

TEST(AfterFirstPaint, RunsEvenWhenNoWindowEverPaints) {
    int runs = 0;
    auto* window = new QWidget;
    afterFirstPaint(window, [&] { ++runs; });
    delete window;
    afterFirstPaint(nullptr, [&] { ++runs; });
    EXPECT_EQ(runs, 0) << "ran inside the caller rather than from the event loop";
    EXPECT_TRUE(test::spinUntil([&] { return runs == 2; }));
}

}  // namespace
}  // namespace varnu
