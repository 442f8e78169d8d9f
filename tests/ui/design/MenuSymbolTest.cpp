#include <gtest/gtest.h>

#include <QAction>
#include <QImage>

#include "design/Palette.h"
#include "design/ui/MenuSymbol.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

// The colour of a symbol's most opaque pixel: its ink, free of the antialiased edge.
QColor menuSymbolInk(const QIcon& icon, QIcon::Mode mode) {
    const QImage image =
        icon.pixmap(QSize(32, 32), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > ink.alpha() || !ink.isValid())
                ink = c;
        }
    }
    ink.setAlpha(255);
    return ink;
}

// The symbol is drawn when a menu first shows it, so it must take the theme of that moment,
// and draw again in the new theme's colours after a change, enabled and disabled alike.
TEST(MenuSymbol, DrawsInTheColoursOfTheThemeWhenShown) {
    test::ScopedTheme themed(/*systemDark=*/false);
    QAction action;
    setMenuSymbol(action, QStringLiteral("power"));

    themed.appearance.setDark(true);
    EXPECT_EQ(menuSymbolInk(action.icon(), QIcon::Normal), Palette::forDark(true).text);
    EXPECT_EQ(menuSymbolInk(action.icon(), QIcon::Disabled), Palette::forDark(true).textFaint);

    themed.appearance.setDark(false);
    EXPECT_EQ(menuSymbolInk(action.icon(), QIcon::Normal), Palette::forDark(false).text);
    EXPECT_EQ(menuSymbolInk(action.icon(), QIcon::Disabled), Palette::forDark(false).textFaint);
}

}  // namespace
}  // namespace varnu
