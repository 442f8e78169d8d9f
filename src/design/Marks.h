#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "design/Palette.h"

class QPainter;

namespace varnu {

// The product's glyph: a ring with bars in its hole, on a 24 x 24 unit grid.
struct MarkGlyph {
    struct Bar {
        qreal x, y, w;  // top-left corner and width, in grid units; 1.5 units tall
        bool operator==(const Bar&) const = default;
    };
    // Three bars from 32 pt wide, one (the middle) below that.
    static std::vector<Bar> bars(qreal glyphWidth);
    // The glyph filling a `side` x `side` square at the origin (ring even-odd, plus bars).
    static QPainterPath path(qreal side);
    static void paint(QPainter& p, const QRectF& square, const QColor& colour);
};

// The brand mark: a rounded square (radius size * 9 / 28) in the brand gradient or the
// accent, with the glyph in `onAccent` at 72 % of its side; a soft accent glow when brand.
struct VarnuMarkPainter {
    static qreal cornerRadius(qreal size) { return size * 9.0 / 28.0; }
    static constexpr qreal kGlyphScale = 0.72;
    // `square` is the mark itself; the glow (brand only) spills beyond it.
    static void paint(QPainter& p, const QRectF& square, bool brand, const Palette& palette);
};

// The coding agents' marks: our own simple shapes, one shape and colour per agent, drawn by
// the brand mark's geometry. Chosen from a fixed table by the agent's raw value; any other
// value (including anything a newer server sends) gets its initial letter instead.
struct AgentMarks {
    enum class Shape { Spark, Hexagon, Pointer, Diamond, Frame };
    struct Mark {
        Shape shape;
        QColor light;  // fill in the light appearance
        QColor dark;   // fill in the dark appearance
    };

    static std::optional<Mark> markFor(const QString& rawAgent);
    // Tooltip and accessibility label: the agent's display name, else the raw value itself.
    static QString displayName(const QString& rawAgent);
    // The fallback letter: the first character, upper-cased (empty for an empty value).
    static QString initial(const QString& rawAgent);
    static QPainterPath glyph(Shape shape, qreal side);

    // Draws the mark (or the letter in `textDim`) into `square`. Marks are rendered once per
    // agent, appearance, size and pixel ratio and then blitted.
    static void paint(QPainter& p, const QRectF& square, const QString& rawAgent, bool isDark,
                      const Palette& palette);
};

}  // namespace varnu
