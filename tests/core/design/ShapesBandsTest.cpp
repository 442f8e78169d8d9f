#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "design/Shapes.h"
#include "support/ImageDifference.h"

namespace varnu {
namespace {

using test::largestDifference;

// Tall shapes are drawn a band of rows at a time; each must look exactly like its path drawn in
// one go, band joins included, whatever the painter's scale and clip, and leave the painter's
// clip as it found it.

struct Case {
    const char* name;
    // The shape through Shapes, and the same shape as one draw of its path.
    std::function<void(QPainter&, const QRectF&)> shapes;
    std::function<void(QPainter&, const QRectF&)> direct;
    // A gradient is stepped along each span from where it starts, so a span cut at a band's
    // edge may round a pixel one unit apart; a colour is blended exactly alike.
    int tolerance = 0;
};

QBrush wash(const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(20, 160, 60, 120));
    g.setColorAt(0.5, QColor(20, 160, 60, 40));
    g.setColorAt(1, QColor(200, 40, 40, 90));
    return g;
}

void drawPath(QPainter& p, const QPainterPath& path, const QPen& pen, const QBrush& brush) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    p.setBrush(brush);
    p.drawPath(path);
    p.restore();
}

QRectF inset(const QRectF& r, qreal by) {
    return r.adjusted(by, by, -by, -by);
}

const QColor kTranslucent(30, 60, 200, 90);
const QColor kOpaque(250, 248, 240);
const QColor kBorder(0, 0, 0, 40);

std::vector<Case> cases() {
    return {
        {"gradient fill", [](QPainter& p, const QRectF& r) { Shapes::fill(p, r, 14, wash(r)); },
         [](QPainter& p, const QRectF& r) {
             drawPath(p, Shapes::continuous(r, 14), Qt::NoPen, wash(r));
         },
         1},
        {"translucent fill",
         [](QPainter& p, const QRectF& r) { Shapes::fill(p, r, 14, kTranslucent); },
         [](QPainter& p, const QRectF& r) {
             drawPath(p, Shapes::continuous(r, 14), Qt::NoPen, kTranslucent);
         }},
        {"opaque fill", [](QPainter& p, const QRectF& r) { Shapes::fill(p, r, 14, kOpaque); },
         [](QPainter& p, const QRectF& r) {
             drawPath(p, Shapes::continuous(r, 14), Qt::NoPen, kOpaque);
         }},
        {"border",
         [](QPainter& p, const QRectF& r) { Shapes::strokeInside(p, r, 14, kBorder, 1.5); },
         [](QPainter& p, const QRectF& r) {
             drawPath(p, Shapes::continuous(inset(r, 0.75), 14 - 0.75), QPen(kBorder, 1.5),
                      Qt::NoBrush);
         }},
        {"hairline border",
         [](QPainter& p, const QRectF& r) { Shapes::strokeInside(p, r, 12, kBorder); },
         [](QPainter& p, const QRectF& r) {
             drawPath(p, Shapes::continuous(inset(r, 0.5), 12 - 0.5), QPen(kBorder, 1),
                      Qt::NoBrush);
         }},
        {"capsule fill",
         [](QPainter& p, const QRectF& r) { Shapes::fillCapsule(p, r, kTranslucent); },
         [](QPainter& p, const QRectF& r) {
             drawPath(p, Shapes::capsule(r), Qt::NoPen, kTranslucent);
         }},
        {"capsule border",
         [](QPainter& p, const QRectF& r) { Shapes::strokeCapsuleInside(p, r, kBorder); },
         [](QPainter& p, const QRectF& r) {
             drawPath(p, Shapes::capsule(inset(r, 0.5)), QPen(kBorder, 1), Qt::NoBrush);
         }},
    };
}

QImage canvas(qreal dpr) {
    QImage image(QSize(260, 420) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(236, 232, 224));
    return image;
}

TEST(ShapesBands, ATallShapeLooksLikeOneDrawOfItsPath) {
    // Fractional edges, so band joins fall inside partly covered rows; and whole ones, where a
    // border's straight runs are filled as bars and only its corners stroked.
    const QRectF clip(0, 60.5, 200, 233.25);
    for (const QRectF& shape : {QRectF(10.3, 7.6, 231.4, 397.7), QRectF(10, 8, 231, 398)})
        for (const Case& c : cases()) {
            for (const qreal dpr : {1.0, 1.5, 2.0}) {
                for (const bool clipped : {false, true}) {
                    SCOPED_TRACE(testing::Message() << c.name << ", " << shape.x() << ", scale "
                                                    << dpr << (clipped ? ", clipped" : ""));
                    QImage expected = canvas(dpr);
                    QImage actual = canvas(dpr);
                    {
                        QPainter p(&expected);
                        if (clipped)
                            p.setClipRect(clip);
                        c.direct(p, shape);
                    }
                    {
                        QPainter p(&actual);
                        if (clipped)
                            p.setClipRect(clip);
                        c.shapes(p, shape);
                        EXPECT_EQ(p.hasClipping(), clipped);
                        if (clipped)
                            EXPECT_EQ(p.clipBoundingRect(), clip);
                        // What is drawn next is neither clipped to a band nor left out.
                        p.setClipping(false);
                        p.fillRect(QRectF(0, 0, 260, 420), QColor(0, 0, 0, 1));
                    }
                    {
                        QPainter p(&expected);
                        p.fillRect(QRectF(0, 0, 260, 420), QColor(0, 0, 0, 1));
                    }
                    EXPECT_LE(largestDifference(actual, expected), c.tolerance);
                }
            }
        }
}

// A small ring has many partly covered pixels a row: it is drawn in halves, which must meet.
TEST(ShapesBands, ARingDrawnInHalvesLooksLikeOneDraw) {
    const QRectF box(20.5, 30.25, 16, 16);
    const QRectF ring = inset(box, 1);
    for (const qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        QImage expected = canvas(dpr);
        QImage actual = canvas(dpr);
        const auto draw = [&ring](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(kBorder, 2));
            p.drawEllipse(ring);
            p.setPen(QPen(kTranslucent, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(ring, -40 * 16, 90 * 16);
        };
        {
            QPainter p(&expected);
            draw(p);
        }
        {
            QPainter p(&actual);
            Shapes::inBands(p, box, 9, [&] { draw(p); });
        }
        EXPECT_EQ(largestDifference(actual, expected), 0);
    }
}

}  // namespace
}  // namespace varnu
