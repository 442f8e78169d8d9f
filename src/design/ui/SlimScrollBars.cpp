/*
 * Styles Qt scroll bars through a style sheet built from the current palette. Colours are baked
 * into the sheet as text, so each bar subscribes to theme changes and gets a freshly built sheet
 * then. The scroll area overload simply runs the bar overload on both of its bars.
 */
#include "design/ui/SlimScrollBars.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include "design/Scale.h"
#include "design/ui/Themed.h"

namespace varnu::SlimScrollBars {

namespace {
constexpr int kMinimumThumb = 24;
constexpr qreal kThumbAlpha = 0.55;

// Scales the colour's own alpha rather than replacing it: an opaque colour at 0.55 ends in 0.550,
// a half-transparent one in about 0.275.
QString rgba(QColor c, qreal alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF() * alpha, 'f', 3));
}

QString styleSheet() {
    const Palette& palette = currentPalette();
    const QString thumb = rgba(palette.textFaint, kThumbAlpha);
    const QString hover = rgba(palette.textDim, kThumbAlpha);
    // Half of what the margins on both sides leave of the thickness, which rounds the thumb's ends
    // fully.
    const int radius = (kThickness - 2 * Spacing::xxs) / 2;
    // Each arg() fills the lowest-numbered marker left, so the calls must keep this order; the
    // last one fills both uses of %6.
    return QStringLiteral(
               "QScrollBar { background: transparent; border: none; margin: 0; }"
               "QScrollBar:vertical { width: %1px; }"
               "QScrollBar:horizontal { height: %1px; }"
               "QScrollBar::handle { background: %2; border-radius: %3px; margin: %4px; }"
               "QScrollBar::handle:hover { background: %5; }"
               "QScrollBar::handle:vertical { min-height: %6px; }"
               "QScrollBar::handle:horizontal { min-width: %6px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(kThickness)
        .arg(thumb)
        .arg(radius)
        .arg(Spacing::xxs)
        .arg(hover)
        .arg(kMinimumThumb);
}
}  // namespace

void apply(QScrollBar* bar) {
    bar->setStyleSheet(styleSheet());
    // The bar is also the connection's context, so the captured pointer is not used after the bar
    // is gone.
    followTheme(bar, [bar] { bar->setStyleSheet(styleSheet()); });
}

void apply(QAbstractScrollArea* area) {
    apply(area->verticalScrollBar());
    apply(area->horizontalScrollBar());
}

}  // namespace varnu::SlimScrollBars
