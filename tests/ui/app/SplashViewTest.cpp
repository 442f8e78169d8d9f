#include <gtest/gtest.h>

#include <QImage>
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

}  // namespace
}  // namespace varnu
