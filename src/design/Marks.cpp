/*
 * Draws the app's own mark and the small tiles that stand for coding agents. Both are vector
 * shapes laid out on a 24-unit grid, scaled to the side asked for and centred in the largest
 * square that fits the caller's rectangle. The app's mark is painted afresh on each call, while an
 * agent's tile is looked up by its raw string in a fixed table and kept in a pixmap cache. A
 * string missing from that table is drawn as a letter, uncached. Agent tiles borrow the corner
 * radius and glyph scale of the app's mark, so changing those reshapes both.
 */
#include "design/Marks.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QTransform>
#include <cmath>

#include "design/Shapes.h"
#include "design/VarnuFont.h"

namespace varnu {

namespace {
constexpr qreal kGrid = 24.0;
constexpr qreal kBarHeight = 1.5;
constexpr qreal kBarRadius = 0.75;
// Compared with the glyph's side, not the whole mark's: a 44 pt mark holds a 31.68 pt glyph and
// gets one bar, a 45 pt mark holds 32.4 pt and gets three.
constexpr qreal kThreeBarsFrom = 32.0;
}  // namespace

// Each bar is centred on x = 12, as in 9.1875 + 5.625 / 2, so a new width needs a new x. The outer
// two sit 2.34375 units above and below the middle one.
std::vector<MarkGlyph::Bar> MarkGlyph::bars(qreal glyphWidth) {
    if (glyphWidth >= kThreeBarsFrom)
        return {{10.2421875, 8.90625, 3.515625},
                {9.1875, 11.25, 5.625},
                {10.7109375, 13.59375, 2.578125}};
    return {{9.1875, 11.25, 5.625}};
}

QPainterPath MarkGlyph::path(qreal side) {
    const qreal u = side / kGrid;
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(QRectF(5.0625 * u, 5.0625 * u, 13.875 * u, 13.875 * u));
    // Under the even-odd rule this inner circle cuts the hole. A bar in the hole then lies inside
    // three outlines, an odd number, and is filled; a bar reaching over the ring would cut a gap
    // in it.
    ring.addEllipse(QRectF(7.875 * u, 7.875 * u, 8.25 * u, 8.25 * u));
    QPainterPath all = ring;
    for (const Bar& b : bars(side)) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(b.x * u, b.y * u, b.w * u, kBarHeight * u), kBarRadius * u,
                           kBarRadius * u);
        all.addPath(bar);
    }
    return all;
}

void MarkGlyph::paint(QPainter& p, const QRectF& square, const QColor& colour) {
    const qreal side = std::min(square.width(), square.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(square.center().x() - side / 2, square.center().y() - side / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path(side));
    p.restore();
}

void VarnuMarkPainter::paint(QPainter& p, const QRectF& square, bool brand,
                             const Palette& palette) {
    const qreal size = std::min(square.width(), square.height());
    const QRectF box(square.center().x() - size / 2, square.center().y() - size / 2, size, size);
    const qreal radius = cornerRadius(size);
    if (brand) {
        // The glow is painted before the tile, which then covers its middle. Its radius and offset
        // are fixed numbers that do not grow with `size`.
        QColor glow = palette.accent;
        glow.setAlphaF(0.65f);
        Shapes::shadow(p, box, radius, Shadow{glow, 7, QPointF(0, 4)});
        Shapes::fill(p, box, radius, Brand::gradient(box.topLeft(), box.topRight()));
    } else {
        Shapes::fill(p, box, radius, palette.accent);
    }
    const qreal g = size * kGlyphScale;
    MarkGlyph::paint(p, QRectF(box.center().x() - g / 2, box.center().y() - g / 2, g, g),
                     palette.onAccent);
}

// The match is exact and case-sensitive. "stub" and "unknown" have a display name below but no
// entry here, so they are drawn as the letters S and U.
std::optional<AgentMarks::Mark> AgentMarks::markFor(const QString& raw) {
    if (raw == QLatin1String("claude-code"))
        return Mark{Shape::Spark, QColor(0xB8, 0x5C, 0x38), QColor(0xD0, 0x74, 0x4E)};
    if (raw == QLatin1String("codex"))
        return Mark{Shape::Hexagon, QColor(0x3B, 0x4A, 0x5E), QColor(0x5C, 0x6E, 0x86)};
    if (raw == QLatin1String("cursor"))
        return Mark{Shape::Pointer, QColor(0x47, 0x55, 0xC8), QColor(0x6A, 0x78, 0xE6)};
    if (raw == QLatin1String("gemini"))
        return Mark{Shape::Diamond, QColor(0x17, 0x86, 0x80), QColor(0x2A, 0xA8, 0xA0)};
    if (raw == QLatin1String("opencode"))
        return Mark{Shape::Frame, QColor(0x2E, 0x2C, 0x2A), QColor(0x55, 0x53, 0x50)};
    return std::nullopt;
}

QString AgentMarks::displayName(const QString& raw) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("claude-code"), QStringLiteral("Claude Code")},
        {QStringLiteral("codex"), QStringLiteral("Codex")},
        {QStringLiteral("cursor"), QStringLiteral("Cursor")},
        {QStringLiteral("gemini"), QStringLiteral("Gemini")},
        {QStringLiteral("opencode"), QStringLiteral("opencode")},
        {QStringLiteral("stub"), QStringLiteral("Stub")},
        {QStringLiteral("unknown"), QStringLiteral("Unknown")},
    };
    return names.value(raw, raw);
}

QString AgentMarks::initial(const QString& raw) {
    if (raw.isEmpty())
        return {};
    // One user-visible character: a surrogate pair stays whole.
    const int len = raw.at(0).isHighSurrogate() && raw.size() > 1 ? 2 : 1;
    // Upper-casing works on strings and may lengthen the result: "ß" becomes "SS".
    return raw.left(len).toUpper();
}

QPainterPath AgentMarks::glyph(Shape shape, qreal side) {
    const qreal u = side / kGrid;
    const QPointF c(12 * u, 12 * u);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    switch (shape) {
        case Shape::Spark: {
            // Eight rounded spokes around an open centre.
            for (int i = 0; i < 8; ++i) {
                QPainterPath spoke;
                // The spoke points up from the origin, covering distances 2.6 to 7 units from it;
                // the corner radius is half the width, so its ends are fully round.
                spoke.addRoundedRect(QRectF(-0.9 * u, -7.0 * u, 1.8 * u, 4.4 * u), 0.9 * u,
                                     0.9 * u);
                QTransform t;
                // QTransform applies the last call first: the spoke turns about the origin and
                // then moves to the centre. Swapping the calls would swing the centre itself
                // around.
                t.translate(c.x(), c.y());
                t.rotate(i * 45.0);
                path.addPath(t.map(spoke));
            }
            // With winding fill, spokes made wide enough to overlap would merge instead of cutting
            // holes in each other.
            path.setFillRule(Qt::WindingFill);
            break;
        }
        case Shape::Hexagon: {
            auto hex = [&](qreal r) {
                QPolygonF poly;
                for (int i = 0; i < 6; ++i) {
                    // The -90 degrees put the first corner at the top, as y grows downwards: for r
                    // = 7.2 units it is at (12, 4.8).
                    const qreal a = (60.0 * i - 90.0) * M_PI / 180.0;
                    poly << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
                }
                // addPolygon does not close an outline by itself, so the first point is repeated.
                poly << poly.front();
                return poly;
            };
            path.addPolygon(hex(7.2 * u));
            path.addPolygon(hex(4.2 * u));
            break;
        }
        case Shape::Pointer: {
            QPolygonF tri;
            // The fourth point, (9.6, 12), pulls the back edge inwards and makes the notch of the
            // arrowhead, whose tip is at the right.
            tri << QPointF(7.0 * u, 5.5 * u) << QPointF(18.0 * u, 12.0 * u)
                << QPointF(7.0 * u, 18.5 * u) << QPointF(9.6 * u, 12.0 * u)
                << QPointF(7.0 * u, 5.5 * u);
            path.addPolygon(tri);
            break;
        }
        case Shape::Diamond: {
            auto diamond = [&](qreal r) {
                QPolygonF poly;
                poly << QPointF(c.x(), c.y() - r) << QPointF(c.x() + r, c.y())
                     << QPointF(c.x(), c.y() + r) << QPointF(c.x() - r, c.y())
                     << QPointF(c.x(), c.y() - r);
                return poly;
            };
            path.addPolygon(diamond(7.6 * u));
            path.addPolygon(diamond(4.4 * u));
            // The dot lies inside both diamonds, so it is the third outline there and even-odd
            // fills it.
            path.addEllipse(c, 1.4 * u, 1.4 * u);
            break;
        }
        case Shape::Frame: {
            path.addRoundedRect(QRectF(5.5 * u, 5.5 * u, 13 * u, 13 * u), 2.2 * u, 2.2 * u);
            // The inner square is the hole, leaving a band 8.3 - 5.5 = 2.8 units wide on each
            // side.
            path.addRoundedRect(QRectF(8.3 * u, 8.3 * u, 7.4 * u, 7.4 * u), 0.8 * u, 0.8 * u);
            break;
        }
    }
    return path;
}

void AgentMarks::paint(QPainter& p, const QRectF& square, const QString& raw, bool isDark,
                       const Palette& palette) {
    const qreal size = std::min(square.width(), square.height());
    const QRectF box(square.center().x() - size / 2, square.center().y() - size / 2, size, size);
    const std::optional<Mark> mark = markFor(raw);
    if (!mark) {
        p.save();
        p.setPen(palette.textDim);
        p.setFont(VarnuFont::system(size * 0.72, QFont::DemiBold));
        p.drawText(box, Qt::AlignCenter, initial(raw));
        p.restore();
        return;
    }
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The key must name whatever changes the image. The palette is left out because a tile takes
    // its colours from the table and plain white; a tile that used a palette colour would need it
    // here.
    const QString key = raw + (isDark ? QStringLiteral("|d|") : QStringLiteral("|l|")) +
                        QString::number(size) + QLatin1Char('|') + QString::number(dpr);
    static QHash<QString, QPixmap> cache;
    QPixmap pm = cache.value(key);
    if (pm.isNull()) {
        // Rounded up so that the tile is not clipped: 15 pt at ratio 1.5 is 22.5, so 23 pixels. At
        // least 1, because a pixmap of no size is null and a null one counts as a cache miss
        // above.
        const int px = std::max(1, int(std::ceil(size * dpr)));
        pm = QPixmap(px, px);
        pm.fill(Qt::transparent);
        {
            QPainter mp(&pm);
            mp.setRenderHint(QPainter::Antialiasing);
            // The pixmap's ratio is still 1 here, so this scale alone turns points into pixels.
            // Setting the ratio before painting would scale twice.
            mp.scale(dpr, dpr);
            const QRectF local(0, 0, size, size);
            Shapes::fill(mp, local, VarnuMarkPainter::cornerRadius(size),
                         isDark ? mark->dark : mark->light);
            const qreal g = size * VarnuMarkPainter::kGlyphScale;
            mp.translate((size - g) / 2, (size - g) / 2);
            mp.setPen(Qt::NoPen);
            mp.setBrush(Qt::white);
            mp.drawPath(glyph(mark->shape, g));
        }
        // Set once the inner block has ended its painter; it makes drawPixmap show the tile at its
        // size in points.
        pm.setDevicePixelRatio(dpr);
        cache.insert(key, pm);
    }
    p.drawPixmap(box.topLeft(), pm);
}

}  // namespace varnu
