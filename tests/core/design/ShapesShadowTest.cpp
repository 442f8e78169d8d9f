#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "design/Shapes.h"

namespace varnu {
namespace {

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
                   bool smooth) {
    QImage out(canvas * dpr, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    Shapes::shadow(p, rect, radius, s);
    return out;
}

int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, std::abs(qAlpha(la[x]) - qAlpha(lb[x])),
                              std::abs(qRed(la[x]) - qRed(lb[x])),
                              std::abs(qGreen(la[x]) - qGreen(lb[x])),
                              std::abs(qBlue(la[x]) - qBlue(lb[x]))});
        }
    }
    return worst;
}

// A panel of any size casts the shadow blurred at that size: long sides drawn from a short
// one (its middle repeated) match it, at whole and fractional sizes, on scaled screens, with a
// painter that smooths pixmaps, and shapes too small to cut keep their own.
TEST(ShapesShadow, MatchesTheShadowBlurredAtFullSize) {
    struct Case {
        QRectF rect;
        qreal radius;
        Shadow shadow;
        qreal dpr;
        bool smooth;
    };
    const Shadow card{QColor(0, 0, 0, 60), 24, QPointF(0, 8)};
    const Shadow glow{QColor(80, 120, 255, 140), 7, QPointF(0, 4)};
    const Case cases[] = {
        {QRectF(40, 40, 520, 360), 12, card, 1.0, false},
        {QRectF(40, 40, 520, 360), 12, card, 2.0, false},
        {QRectF(33.5, 41, 300.5, 120.25), 10, card, 1.0, true},
        {QRectF(20, 20, 700, 60), 8, glow, 1.0, false},
        {QRectF(20, 20, 60, 500), 8, glow, 1.5, false},
        {QRectF(30, 30, 90, 70), 12, card, 1.0, false},  // small: drawn in one piece
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 dpr %3")
                         .arg(c.rect.width())
                         .arg(c.rect.height())
                         .arg(c.dpr)
                         .toStdString());
        const QSize canvas(int(c.rect.right() + 120), int(c.rect.bottom() + 120));
        const QImage expected = fullSizeShadow(canvas, c.dpr, c.rect, c.radius, c.shadow);
        const QImage drawn = drawnShadow(canvas, c.dpr, c.rect, c.radius, c.shadow, c.smooth);
        EXPECT_LE(largestDifference(expected, drawn), 1);
    }
}

}  // namespace
}  // namespace varnu
