#pragma once

#include <QtGlobal>

class QPainter;
class QRectF;

namespace varnu {

struct Palette;

// The quiet well that fields, menu boxes and read-only values sit in: the quiet fill inside
// a 1-pt border, both with the design's continuous corners.
struct Well {
    static void paint(QPainter& p, const QRectF& rect, qreal radius, const Palette& pal);
};

}  // namespace varnu
