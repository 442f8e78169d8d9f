/*
 * Fills a fixed square widget with an antialiased ellipse; each paint calls the stored colour
 * function unchecked, so it must never be empty, whether given at construction or later.
 */
#include "design/ui/KitDot.h"

#include <QPainter>

#include "design/ui/Themed.h"

namespace varnu {

KitDot::KitDot(Colour colour, int side, QWidget* parent)
    : QWidget(parent), m_colour(std::move(colour)) {
    setFixedSize(side, side);
    followTheme(this);
}

void KitDot::setColour(Colour colour) {
    m_colour = std::move(colour);
    update();
}

void KitDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour(currentPalette()));
    p.drawEllipse(QRectF(rect()));
}

}  // namespace varnu
