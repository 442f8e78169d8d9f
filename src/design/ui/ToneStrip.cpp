/*
 * Fills a narrow, vertically stretching widget with one palette colour, looked up at each paint so
 * that a repaint is enough when the theme changes.
 */
#include "design/ui/ToneStrip.h"

#include <QPainter>

#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kToneStripWidth = 2;
}  // namespace

ToneStrip::ToneStrip(Role role, QWidget* parent) : QWidget(parent), m_role(role) {
    setFixedWidth(kToneStripWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    followTheme(this);
}

void ToneStrip::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), currentPalette().color(m_role));
}

}  // namespace varnu
