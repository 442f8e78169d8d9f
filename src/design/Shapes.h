#pragma once

#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <functional>

class QPainter;
class QBrush;

namespace varnu {

// The card shadow shared by panels, stat cards, page-kit cards and host cards.
struct Shadow {
    QColor color;
    qreal blur = 0;  // blur radius in points
    QPointF offset;

    static Shadow card(bool isDark);
};

// The one place that draws the design's shapes: rounded rectangles with continuous
// (smoothed) corners, 1-pt borders inside the edge, and cached soft shadows.
class Shapes {
public:
    // A rounded rectangle whose corners ease into the straight edges (continuous curvature).
    // A radius too large for the rectangle gives a capsule.
    static QPainterPath continuous(const QRectF& rect, qreal radius);
    static QPainterPath capsule(const QRectF& rect);

    // Runs `draw`, which paints within `bounds`, once per band of `rows` device rows, clipped
    // to it. Qt's raster engine hands a blend of more than about a hundred spans to its thread
    // pool, a wake-up per slice, and waits for them: a tall border, a tall shape of a
    // translucent colour or a gradient, or a small ring's many partly covered pixels cost this
    // thread more in wake-ups (and, on the first frame, in starting the pool's threads) than in
    // drawing. In bands of fewer spans the blend stays on this thread. Every pixel gets the
    // coverage a single draw gives it. The shapes below band themselves.
    static void inBands(QPainter& p, const QRectF& bounds, int rows,
                        const std::function<void()>& draw);
    // Rows per band for a border or a plain fill: few enough that even a border's corner rows,
    // dense with partly covered pixels, stay under that threshold at a scale of 1.
    static constexpr int kBandRows = 32;

    static void fill(QPainter& p, const QRectF& rect, qreal radius, const QBrush& brush);
    // A plain rounded rectangle (circular corners, as QPainterPath::addRoundedRect makes
    // them): the hover and selection washes of rows and buttons.
    static void fillRounded(QPainter& p, const QRectF& rect, qreal radius, const QBrush& brush);
    // A border `width` wide drawn inside the shape's edge.
    static void strokeInside(QPainter& p, const QRectF& rect, qreal radius, const QColor& color,
                             qreal width = 1.0);
    static void fillCapsule(QPainter& p, const QRectF& rect, const QBrush& brush);
    static void strokeCapsuleInside(QPainter& p, const QRectF& rect, const QColor& color,
                                    qreal width = 1.0);

    // Paints the shadow a rounded rectangle at `rect` casts. The blurred image is cached
    // per size, radius, colour, blur and pixel ratio, so repaints only blit it. When the
    // caller fills the shape opaquely over it (`underOpaqueShape`), the part of the shadow
    // that shape surely hides is not drawn.
    static void shadow(QPainter& p, const QRectF& rect, qreal radius, const Shadow& shadow,
                       bool underOpaqueShape = false);
    // How far a shadow reaches beyond its shape, for margins that keep it visible.
    static qreal shadowReach(const Shadow& shadow);
    // The room a widget keeps around its shape so the visible part of its shadow is not cut.
    static QMargins shadowMargins(const Shadow& shadow);

    // A blurred copy of an alpha mask (exposed for tests): three box passes approximating a
    // gaussian whose standard deviation is half the blur radius.
    static QImage blurred(const QImage& mask, qreal blurRadius);
};

}  // namespace varnu
