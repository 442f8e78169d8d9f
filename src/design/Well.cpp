/*
 * Draws the fill first and then the border over it, inside the same rounded bounds.
 */
#include "design/Well.h"

#include <QPainter>

#include "design/Palette.h"
#include "design/Shapes.h"

namespace varnu {

void Well::paint(QPainter& p, const QRectF& rect, qreal radius, const Palette& pal) {
    Shapes::fill(p, rect, radius, pal.bgQuiet);
    Shapes::strokeInside(p, rect, radius, pal.border);
}

}  // namespace varnu
