#include "design/Shapes.h"

#include <QBrush>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace varnu {

Shadow Shadow::card(bool isDark) {
    if (isDark)
        return {QColor(0, 0, 0, 102), 12, QPointF(0, 8)};
    QColor c(0x3C, 0x2D, 0x1E);
    c.setAlphaF(0.08f);
    return {c, 16, QPointF(0, 8)};
}

namespace {

// How far the smoothed corner reaches along each edge, in radii.
constexpr qreal kReach = 1.52866483;

}  // namespace

QPainterPath Shapes::capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath Shapes::continuous(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    if (radius * kReach > limit) {
        // Not enough room to ease in: fall back to circular corners.
        const qreal r = std::min(radius, limit);
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const qreal r = radius;
    const qreal l = rect.left(), t = rect.top(), ri = rect.right(), b = rect.bottom();
    auto P = [](qreal x, qreal y) { return QPointF(x, y); };

    path.moveTo(P(l + kReach * r, t));
    // top edge, top-right corner
    path.lineTo(P(ri - kReach * r, t));
    path.cubicTo(P(ri - 1.08849323 * r, t), P(ri - 0.86840689 * r, t),
                 P(ri - 0.63149399 * r, t + 0.07491100 * r));
    path.cubicTo(P(ri - 0.37282392 * r, t + 0.16905768 * r),
                 P(ri - 0.16905768 * r, t + 0.37282392 * r),
                 P(ri - 0.07491100 * r, t + 0.63149399 * r));
    path.cubicTo(P(ri, t + 0.86840689 * r), P(ri, t + 1.08849323 * r), P(ri, t + kReach * r));
    // right edge, bottom-right corner
    path.lineTo(P(ri, b - kReach * r));
    path.cubicTo(P(ri, b - 1.08849323 * r), P(ri, b - 0.86840689 * r),
                 P(ri - 0.07491100 * r, b - 0.63149399 * r));
    path.cubicTo(P(ri - 0.16905768 * r, b - 0.37282392 * r),
                 P(ri - 0.37282392 * r, b - 0.16905768 * r),
                 P(ri - 0.63149399 * r, b - 0.07491100 * r));
    path.cubicTo(P(ri - 0.86840689 * r, b), P(ri - 1.08849323 * r, b), P(ri - kReach * r, b));
    // bottom edge, bottom-left corner
    path.lineTo(P(l + kReach * r, b));
    path.cubicTo(P(l + 1.08849323 * r, b), P(l + 0.86840689 * r, b),
                 P(l + 0.63149399 * r, b - 0.07491100 * r));
    path.cubicTo(P(l + 0.37282392 * r, b - 0.16905768 * r),
                 P(l + 0.16905768 * r, b - 0.37282392 * r),
                 P(l + 0.07491100 * r, b - 0.63149399 * r));
    path.cubicTo(P(l, b - 0.86840689 * r), P(l, b - 1.08849323 * r), P(l, b - kReach * r));
    // left edge, top-left corner
    path.lineTo(P(l, t + kReach * r));
    path.cubicTo(P(l, t + 1.08849323 * r), P(l, t + 0.86840689 * r),
                 P(l + 0.07491100 * r, t + 0.63149399 * r));
    path.cubicTo(P(l + 0.16905768 * r, t + 0.37282392 * r),
                 P(l + 0.37282392 * r, t + 0.16905768 * r),
                 P(l + 0.63149399 * r, t + 0.07491100 * r));
    path.cubicTo(P(l + 0.86840689 * r, t), P(l + 1.08849323 * r, t), P(l + kReach * r, t));
    path.closeSubpath();
    return path;
}

namespace {

// Draws `path` with the painter's pen and brush, in bands when `banded`.
void drawShapePath(QPainter& p, const QRectF& bounds, const QPainterPath& path, bool banded) {
    if (banded)
        Shapes::inBands(p, bounds, Shapes::kBandRows, [&p, &path] { p.drawPath(path); });
    else
        p.drawPath(path);
}

// A border always goes to the pool when tall; a fill only when its brush is a gradient or
// translucent: an opaque colour is filled without the pool, and faster unclipped, so whole.
bool bandFill(const QBrush& brush) {
    return brush.style() != Qt::SolidPattern || brush.color().alpha() != 255;
}

}  // namespace

void Shapes::inBands(QPainter& p, const QRectF& bounds, int rows,
                     const std::function<void()>& draw) {
    const QTransform& toDevice = p.deviceTransform();
    const QRectF device = toDevice.mapRect(bounds);
    const int top = int(std::floor(device.top())) - 1;
    const int bottom = int(std::ceil(device.bottom())) + 1;
    if (rows <= 0 || bottom - top <= rows || toDevice.type() > QTransform::TxScale) {
        draw();
        return;
    }
    const QTransform toLogical = toDevice.inverted();
    const qreal left = std::floor(device.left()) - 1;
    const qreal right = std::ceil(device.right()) + 1;
    for (int y = top; y < bottom; y += rows) {
        p.save();
        p.setClipRect(toLogical.mapRect(QRectF(left, y, right - left, rows)), Qt::IntersectClip);
        draw();
        p.restore();
    }
}

void Shapes::fill(QPainter& p, const QRectF& rect, qreal radius, const QBrush& brush) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    drawShapePath(p, rect, continuous(rect, radius), bandFill(brush));
    p.restore();
}

void Shapes::fillRounded(QPainter& p, const QRectF& rect, qreal radius, const QBrush& brush) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, brush);
}

namespace {

// A border on whole device pixels: its straight runs cover whole pixels, so they are bars
// filled a band of rows at a time, and only its corners are stroked, each clipped to its own
// box. Stroked in bands, a tall panel's border costs a stroke of its whole outline per band,
// and a list scrolling inside a panel repaints the panel under it on every frame. Answers
// false, drawing nothing, for a border off the pixel grid.
bool strokeOnPixels(QPainter& p, const QRectF& rect, qreal radius, const QColor& color, qreal width,
                    const QPainterPath& path) {
    const QTransform& toDevice = p.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != toDevice.m22())
        return false;
    const qreal scale = toDevice.m11();
    const QRectF device = toDevice.mapRect(rect);
    const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (!whole(device.left()) || !whole(device.top()) || !whole(device.right()) ||
        !whole(device.bottom()) || !whole(width * scale))
        return false;
    // Each corner's curve, and a pixel more, inside a box of whole device pixels.
    const qreal h = width / 2;
    const qreal reach = h + kReach * std::max<qreal>(0, radius - h);
    const qreal side = std::ceil(reach * scale + 1) / scale;
    if (2 * side >= rect.width() || 2 * side >= rect.height())
        return false;
    const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    for (const QPointF& at :
         {QPointF(l, t), QPointF(r - side, t), QPointF(l, b - side), QPointF(r - side, b - side)}) {
        p.save();
        p.setClipRect(QRectF(at, QSizeF(side, side)), Qt::IntersectClip);
        p.drawPath(path);
        p.restore();
    }
    p.fillRect(QRectF(l + side, t, rect.width() - 2 * side, width), color);
    p.fillRect(QRectF(l + side, b - width, rect.width() - 2 * side, width), color);
    const qreal band = Shapes::kBandRows / scale;
    for (qreal y = t + side; y < b - side; y += band) {
        const qreal rows = std::min(band, b - side - y);
        p.fillRect(QRectF(l, y, width, rows), color);
        p.fillRect(QRectF(r - width, y, width, rows), color);
    }
    return true;
}

}  // namespace

void Shapes::strokeInside(QPainter& p, const QRectF& rect, qreal radius, const QColor& color,
                          qreal width) {
    if (color.alpha() == 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    const qreal h = width / 2;
    const QPainterPath path =
        continuous(rect.adjusted(h, h, -h, -h), std::max<qreal>(0, radius - h));
    if (!strokeOnPixels(p, rect, radius, color, width, path))
        drawShapePath(p, rect, path, true);
    p.restore();
}

void Shapes::fillCapsule(QPainter& p, const QRectF& rect, const QBrush& brush) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    drawShapePath(p, rect, capsule(rect), bandFill(brush));
    p.restore();
}

void Shapes::strokeCapsuleInside(QPainter& p, const QRectF& rect, const QColor& color,
                                 qreal width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    const qreal h = width / 2;
    drawShapePath(p, rect, capsule(rect.adjusted(h, h, -h, -h)), true);
    p.restore();
}

qreal Shapes::shadowReach(const Shadow& s) {
    return std::ceil(s.blur * 1.5) + std::max(std::abs(s.offset.x()), std::abs(s.offset.y()));
}

QMargins Shapes::shadowMargins(const Shadow& s) {
    const int blur = int(std::ceil(s.blur));
    const int dy = int(std::round(s.offset.y()));
    const int dx = int(std::round(s.offset.x()));
    return QMargins(std::max(0, blur - dx), std::max(0, blur - dy), std::max(0, blur + dx),
                    std::max(0, blur + dy));
}

namespace {

void boxPass(std::vector<float>& src, std::vector<float>& dst, int w, int h, int r,
             bool horizontal) {
    const int len = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    const float scale = 1.0f / float(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float& {
            return horizontal ? src[size_t(line) * size_t(w) + size_t(i)]
                              : src[size_t(i) * size_t(w) + size_t(line)];
        };
        auto out = [&](int i) -> float& {
            return horizontal ? dst[size_t(line) * size_t(w) + size_t(i)]
                              : dst[size_t(i) * size_t(w) + size_t(line)];
        };
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < len) ? at(i) : 0.0f;
        for (int i = 0; i < len; ++i) {
            out(i) = sum * scale;
            const int add = i + r + 1, drop = i - r;
            if (add < len)
                sum += at(add);
            if (drop >= 0)
                sum -= at(drop);
        }
    }
}

}  // namespace

QImage Shapes::blurred(const QImage& mask, qreal blurRadius) {
    QImage src = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width(), h = src.height();
    if (w == 0 || h == 0 || blurRadius <= 0)
        return src;
    std::vector<float> a(size_t(w) * size_t(h)), b(a.size());
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[size_t(y) * size_t(w) + size_t(x)] = float(qAlpha(line[x]));
    }
    // Three box passes of width ~ sigma * sqrt(12 / 3) approximate a gaussian.
    const qreal sigma = blurRadius / 2.0;
    const int r = std::max(1, int(std::round(sigma * std::sqrt(12.0 / 3.0 + 1.0) / 2.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(a, b, w, h, r, true);
        boxPass(b, a, w, h, r, false);
    }
    QImage out(w, h, QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = uchar(std::clamp(a[size_t(y) * size_t(w) + size_t(x)], 0.0f, 255.0f));
    }
    return out;
}

namespace {

// The blurred shadow of a rounded rectangle of `size`, `pad` points of room around it, in an
// image of `px` device pixels; cached.
QPixmap shadowPixmap(const QSizeF& size, const QSize& px, qreal radius, const Shadow& s, qreal dpr,
                     qreal pad) {
    const QString key = QStringLiteral("%1x%2|%3x%4|%5|%6|%7|%8")
                            .arg(size.width(), 0, 'g', 12)
                            .arg(size.height(), 0, 'g', 12)
                            .arg(px.width())
                            .arg(px.height())
                            .arg(radius)
                            .arg(s.color.name(QColor::HexArgb))
                            .arg(s.blur)
                            .arg(dpr);
    static QHash<QString, QPixmap> cache;
    QPixmap pm = cache.value(key);
    if (!pm.isNull())
        return pm;
    QImage mask(px, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.scale(dpr, dpr);
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::black);
        mp.drawPath(Shapes::continuous(QRectF(pad, pad, size.width(), size.height()), radius));
    }
    const QImage alpha = Shapes::blurred(mask, s.blur * dpr);
    QImage tinted(px, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter tp(&tinted);
        tp.drawImage(0, 0, alpha);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), s.color);
    }
    pm = QPixmap::fromImage(tinted);
    pm.setDevicePixelRatio(dpr);
    if (cache.size() > 256)
        cache.clear();
    cache.insert(key, pm);
    return pm;
}

// Where a side of `total` device pixels is cut when it is drawn from a short one of `part`:
// the first half as it is, the middle pixel repeated, the rest as it is.
struct Cuts {
    int from[4];
    int to[4];
};

Cuts cutsOf(int part, int total) {
    const int middle = part / 2;
    return Cuts{{0, middle, middle + 1, part}, {0, middle, total - (part - middle - 1), total}};
}

// The part of an edge's piece of a shadow (`column`, `row` of the nine) that an opaque shape
// at `shape` leaves to be seen: outside its straight edge, and a pixel in from it (the edge's
// own pixel may be partly covered). A piece reaching along the edge into a corner is left
// whole.
QRectF outsideEdge(const QRectF& piece, const QRectF& shape, qreal corner, int column, int row) {
    QRectF shown = piece;
    if (row == 1) {
        if (piece.top() < shape.top() + corner || piece.bottom() > shape.bottom() - corner)
            return piece;
        if (column == 0)
            shown.setRight(std::min(piece.right(), shape.left() + 1));
        else
            shown.setLeft(std::max(piece.left(), shape.right() - 1));
    } else {
        if (piece.left() < shape.left() + corner || piece.right() > shape.right() - corner)
            return piece;
        if (row == 0)
            shown.setBottom(std::min(piece.bottom(), shape.top() + 1));
        else
            shown.setTop(std::max(piece.top(), shape.bottom() - 1));
    }
    return shown;
}

}  // namespace

void Shapes::shadow(QPainter& p, const QRectF& rect, qreal radius, const Shadow& s,
                    bool underOpaqueShape) {
    if (s.color.alpha() == 0 || rect.isEmpty())
        return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const qreal pad = std::ceil(s.blur * 1.5);
    // On a whole device pixel, so the pieces below meet exactly.
    const auto snap = [dpr](qreal v) { return std::floor(v * dpr + 0.5) / dpr; };
    const QPointF at(snap(rect.left() - pad + s.offset.x()), snap(rect.top() - pad + s.offset.y()));
    // Further from the corners than their curve and the blur reach, the shadow of a straight
    // edge is the same all along it. A long side is drawn from a short one, its middle pixel
    // repeated: the blur and the image kept cost a corner's size, not the panel's, and every
    // size of a panel shares one image. Whole device pixels are left out, so the short side's
    // far edge falls on the same part of a pixel as the long one's.
    const qreal reach = std::ceil(2 * radius + 2 * s.blur) + 2;
    const auto leftOut = [reach, dpr](qreal side) {
        const qreal shortest = 2 * reach + 1;
        return side > shortest + 1 ? int(std::floor((side - shortest) * dpr)) : 0;
    };
    const int outW = leftOut(rect.width());
    const int outH = leftOut(rect.height());
    const QSize full(int(std::ceil((rect.width() + 2 * pad) * dpr)),
                     int(std::ceil((rect.height() + 2 * pad) * dpr)));
    const QPixmap pm =
        shadowPixmap(QSizeF(rect.width() - outW / dpr, rect.height() - outH / dpr),
                     QSize(full.width() - outW, full.height() - outH), radius, s, dpr, pad);
    if (outW == 0 && outH == 0) {
        p.drawPixmap(at, pm);
        return;
    }
    const Cuts across = cutsOf(pm.width(), full.width());
    const Cuts down = cutsOf(pm.height(), full.height());
    // Inside this, clear of the corners' curves, the shape covers every pixel: the shadow's
    // middle, as large as a panel, is blended for nothing when it lies there.
    const qreal corner = radius * kReach;
    const QRectF hidden =
        underOpaqueShape ? rect.adjusted(corner, corner, -corner, -corner) : QRectF();
    p.save();
    // The repeated pixel is copied, never blended with its neighbours.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const QRect source(across.from[i], down.from[j], across.from[i + 1] - across.from[i],
                               down.from[j + 1] - down.from[j]);
            if (source.isEmpty())
                continue;
            const QRectF target(at.x() + across.to[i] / dpr, at.y() + down.to[j] / dpr,
                                (across.to[i + 1] - across.to[i]) / dpr,
                                (down.to[j + 1] - down.to[j]) / dpr);
            if (i == 1 && j == 1 && hidden.contains(target))
                continue;
            if (underOpaqueShape && (i == 1) != (j == 1)) {
                // Nor is an edge's part under the shape's straight edge, as long as the panel:
                // a child repainting itself (a list scrolling) repaints the panel under it, and
                // that blend would cost more than the child. Cut across the edge, where the
                // image is laid down pixel for pixel, at whole device pixels.
                const QRectF shown = outsideEdge(target, rect, corner, i, j);
                if (shown.isEmpty())
                    continue;
                const qreal cut =
                    (i == 1 ? target.height() - shown.height() : target.width() - shown.width()) *
                    dpr;
                if (cut == std::floor(cut)) {
                    QRect from = source;
                    if (i == 1)
                        from.setHeight(source.height() - int(cut));
                    else
                        from.setWidth(source.width() - int(cut));
                    if (i == 2 || j == 2)
                        from.moveBottomRight(source.bottomRight());
                    p.drawPixmap(shown, pm, from);
                    continue;
                }
            }
            p.drawPixmap(target, pm, source);
        }
    }
    p.restore();
}

}  // namespace varnu
