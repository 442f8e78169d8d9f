/*
 * Paints its whole rectangle as a well with the given corner radius, in the palette current at
 * each paint.
 */
#include "design/ui/WellBox.h"

#include <QPainter>

#include "design/Well.h"
#include "design/ui/Themed.h"

namespace varnu {

WellBox::WellBox(qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius) {
    followTheme(this);
}

void WellBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Well::paint(p, QRectF(rect()), m_radius, currentPalette());
}

}  // namespace varnu
