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
    int childPaintsThen = -1;
    afterFirstPaint(&window, [&] {
        ++runs;
        childPaintsThen = child->paints;
    });
    test::spinUntil([] { return false; }, 50);
    EXPECT_EQ(runs, 0) << "ran before the window was ever shown";

    window.show();
    ASSERT_TRUE(test::spinUntil([&] { return runs == 1; }));
    EXPECT_GE(childPaintsThen, 1) << "ran before the children of the first paint were drawn";

    window.repaint();
    window.update();
    test::spinUntil([] { return false; }, 50);
    EXPECT_EQ(runs, 1);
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
