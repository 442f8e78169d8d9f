#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include "app/ui/SplashView.h"
#include "design/Theme.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

// The window paints nothing beneath the splash, so the splash must cover every pixel of
// its area with the opaque page background in either theme.
TEST(SplashView, CoversItsWholeAreaWithThePageBackground) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedTheme themed(dark);
        QWidget window;
        window.resize(320, 200);
        QPalette loud = window.palette();
        loud.setColor(QPalette::Window, Qt::magenta);
        window.setPalette(loud);
        window.setAutoFillBackground(true);
        auto* splash = new SplashView(&window);
        splash->setGeometry(window.rect());
        const QImage image = window.grab().toImage();
        int loudPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                loudPixels += image.pixelColor(x, y) == QColor(Qt::magenta);
        EXPECT_EQ(loudPixels, 0);
        const QColor bg = Theme::current().palette().bg;
        EXPECT_EQ(bg.alpha(), 255);
        EXPECT_EQ(image.pixelColor(2, 2), bg);
        EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3), bg);
    }
}

// Turning the indicator repaints its box, not the window: a cold start is not slowed by a
// full-window fill sixty times a second.
TEST(SplashView, ATurnOfTheIndicatorRepaintsOnlyItsBox) {
    struct PaintRects : QObject {
        QList<QRect> rects;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                rects << static_cast<QPaintEvent*>(event)->rect();
            return false;
        }
    } seen;
    SplashView splash;
    splash.resize(600, 400);
    splash.installEventFilter(&seen);
    splash.show();
    QElapsedTimer waited;
    waited.start();
    while (seen.rects.size() < 3 && waited.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_GE(seen.rects.size(), 3);
    // The first paint is the whole splash; every later one a small box around the centre.
    EXPECT_EQ(seen.rects.first(), splash.rect());
    for (qsizetype i = 1; i < seen.rects.size(); ++i) {
        EXPECT_LE(seen.rects[i].width(), 24) << i;
        EXPECT_LE(seen.rects[i].height(), 24) << i;
        EXPECT_TRUE(seen.rects[i].contains(splash.rect().center())) << i;
    }
}

}  // namespace
}  // namespace varnu
