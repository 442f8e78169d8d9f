#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace varnu {

// System symbol names (the names the design uses, such as "chevron.right" or
// "magnifyingglass") mapped onto the bundled outline icon set, tinted when painted.
// Unknown names paint nothing and are logged once.
class Symbols {
public:
    enum class Weight { Regular, Medium, Semibold };

    // Every symbol name the table knows, sorted.
    static QStringList names();
    static bool contains(const QString& name);
    // The bundled SVG behind a name (":/varnu/symbols/<file>.svg"); empty when unknown.
    static QString resourcePath(const QString& name);

    // A symbol "at N points" occupies a square this many device-independent pixels wide,
    // so its glyph lines up with text of the same size.
    static qreal boxSide(qreal pointSize);

    // The symbol drawn in `tint` into a square of boxSide(pointSize), for a device pixel
    // ratio; cached, so asking again is a lookup. Null for an unknown name.
    static QPixmap pixmap(const QString& name, const QColor& tint, qreal pointSize,
                          qreal devicePixelRatio = 1.0, Weight weight = Weight::Regular);

    // Paints the symbol centred in `box` (square side = the smaller of its sides).
    static void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& tint,
                      Weight weight = Weight::Regular);
};

}  // namespace varnu
