#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "design/Shapes.h"
#include "support/ImageDifference.h"

namespace varnu {
namespace {

using test::largestDifference;

// The shadow as it looks blurred at its full size, in one piece: the mask of the shape, blurred,
// tinted and drawn where Shapes::shadow draws it.
QImage fullSizeShadow(QSize canvas, qreal dpr, const QRectF& rect, qreal radius, const Shadow& s) {
    const qreal pad = std::ceil(s.blur * 1.5);
    const QSize px(int(std::ceil((rect.width() + 2 * pad) * dpr)),
                   int(std::ceil((rect.height() + 2 * pad) * dpr)));
    QImage mask(px, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.scale(dpr, dpr);
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::black);
        mp.drawPath(Shapes::continuous(QRectF(pad, pad, rect.width(), rect.height()), radius));
    }
    QImage tinted(px, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter tp(&tinted);
        tp.drawImage(0, 0, Shapes::blurred(mask, s.blur * dpr));
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), s.color);
    }
    tinted.setDevicePixelRatio(dpr);
    QImage out(canvas * dpr, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // On the device pixel the shadow is placed on.
    const auto snap = [dpr](qreal v) { return std::floor(v * dpr + 0.5) / dpr; };
    p.drawImage(
        QPointF(snap(rect.left() - pad + s.offset.x()), snap(rect.top() - pad + s.offset.y())),
        tinted);
    return out;
}

QImage drawnShadow(QSize canvas, qreal dpr, const QRectF& rect, qreal radius, const Shadow& s,
                   bool smooth, bool underOpaqueShape = false) {
    QImage out(canvas * dpr, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    Shapes::shadow(p, rect, radius, s, underOpaqueShape);
    return out;
}

// A panel of any size casts the shadow blurred at that size: long sides drawn from a short
// one (its middle repeated) match it, at whole and fractional sizes, on scaled screens, with a
// painter that smooths pixmaps, and shapes too small to cut keep their own.
struct ShadowCase {
    QRectF rect;
    qreal radius;
    Shadow shadow;
    qreal dpr;
    bool smooth;

    std::string name() const {
        return QStringLiteral("%1x%2 dpr %3")
            .arg(rect.width())
            .arg(rect.height())
            .arg(dpr)
            .toStdString();
    }
    QSize canvas() const { return QSize(int(rect.right() + 120), int(rect.bottom() + 120)); }
    QImage whole() const { return fullSizeShadow(canvas(), dpr, rect, radius, shadow); }
    QImage drawn(bool underOpaqueShape = false) const {
        return drawnShadow(canvas(), dpr, rect, radius, shadow, smooth, underOpaqueShape);
    }
};

std::vector<ShadowCase> shadowCases() {
    const Shadow card{QColor(0, 0, 0, 60), 24, QPointF(0, 8)};
    const Shadow glow{QColor(80, 120, 255, 140), 7, QPointF(0, 4)};
    return {
        {QRectF(40, 40, 520, 360), 12, card, 1.0, false},
        {QRectF(40, 40, 520, 360), 12, card, 2.0, false},
        {QRectF(33.5, 41, 300.5, 120.25), 10, card, 1.0, true},
        {QRectF(20, 20, 700, 60), 8, glow, 1.0, false},
        {QRectF(20, 20, 60, 500), 8, glow, 1.5, false},
        {QRectF(30, 30, 90, 70), 12, card, 1.0, false},  // small: drawn in one piece
    };
}

TEST(ShapesShadow, MatchesTheShadowBlurredAtFullSize) {
    for (const ShadowCase& c : shadowCases()) {
        SCOPED_TRACE(c.name());
        EXPECT_LE(largestDifference(c.whole(), c.drawn()), 1);
    }
}

// Under an opaque shape the shadow may leave out what the shape hides, and nothing else: once
// the shape is drawn over it, it looks as the whole shadow does.
TEST(ShapesShadow, UnderAnOpaqueShapeLooksWholeOnceTheShapeIsDrawn) {
    for (const ShadowCase& c : shadowCases()) {
        SCOPED_TRACE(c.name());
        QImage expected = c.whole();
        QImage drawn = c.drawn(true);
        if (c.rect.width() > 400 && c.rect.height() > 300) {
            // A panel's middle is not blended at all, nor what lies a few pixels in from its
            // straight edges (a list scrolling in a panel repaints the panel under it).
            const QRectF r = c.rect;
            for (const QPointF& at :
                 {r.center(), QPointF(r.left() + 3, r.center().y()),
                  QPointF(r.right() - 3, r.center().y()), QPointF(r.center().x(), r.top() + 3),
                  QPointF(r.center().x(), r.bottom() - 3)}) {
                SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
                EXPECT_EQ(qAlpha(drawn.pixel((at * c.dpr).toPoint())), 0);
            }
        }
        for (QImage* image : {&expected, &drawn}) {
            QPainter p(image);
            Shapes::fill(p, c.rect, c.radius, QColor(250, 248, 244));
        }
        EXPECT_LE(largestDifference(expected, drawn), 1);
    }
}

}  // namespace
}  // namespace varnu
