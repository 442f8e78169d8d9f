/*
 * Turns a symbol name into a tinted pixmap. The name is looked up in a fixed table, the icon's SVG
 * text is edited to carry the fill, colour and stroke width, and the result is rasterised at
 * device pixels and cached. Painting takes its pixmaps from that same path, so it shares the
 * cache. The cache and the record of names already warned about are function statics without a
 * lock.
 */
#include "platform/ui/Symbols.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <cmath>
#include <map>

#include "platform/BundledResources.h"
#include "platform/Diagnostics.h"

namespace varnu {

namespace {

// Symbol name -> icon file (without ".svg") in resources/symbols.
const std::map<QString, QString>& table() {
    static const std::map<QString, QString> t = {
        {QStringLiteral("apple.terminal"), QStringLiteral("square-terminal")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("rotate-cw")},
        {QStringLiteral("arrow.clockwise.circle"), QStringLiteral("refresh-cw")},
        {QStringLiteral("arrow.triangle.branch"), QStringLiteral("git-branch")},
        {QStringLiteral("arrow.up"), QStringLiteral("arrow-up")},
        {QStringLiteral("arrow.up.arrow.down"), QStringLiteral("arrow-up-down")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("maximize-2")},
        {QStringLiteral("bell"), QStringLiteral("bell")},
        {QStringLiteral("bell.fill"), QStringLiteral("bell")},
        {QStringLiteral("bell.slash"), QStringLiteral("bell-off")},
        {QStringLiteral("bubble.left"), QStringLiteral("message-circle")},
        {QStringLiteral("building.2"), QStringLiteral("building-2")},
        {QStringLiteral("checklist"), QStringLiteral("list-checks")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right")},
        {QStringLiteral("chevron.up"), QStringLiteral("chevron-up")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("chevrons-up-down")},
        {QStringLiteral("circle"), QStringLiteral("circle")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("contrast")},
        {QStringLiteral("clock"), QStringLiteral("clock")},
        {QStringLiteral("doc"), QStringLiteral("file")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("copy")},
        {QStringLiteral("doc.text"), QStringLiteral("file-text")},
        {QStringLiteral("ellipsis"), QStringLiteral("ellipsis")},
        {QStringLiteral("exclamationmark.bubble"), QStringLiteral("message-square-warning")},
        {QStringLiteral("exclamationmark.shield"), QStringLiteral("shield-alert")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("triangle-alert")},
        {QStringLiteral("eye"), QStringLiteral("eye")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("globe"), QStringLiteral("globe")},
        {QStringLiteral("house"), QStringLiteral("house")},
        {QStringLiteral("largecircle.fill.circle"), QStringLiteral("circle-dot")},
        {QStringLiteral("link"), QStringLiteral("link")},
        {QStringLiteral("list.bullet"), QStringLiteral("list")},
        {QStringLiteral("lock"), QStringLiteral("lock")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        {QStringLiteral("lock.open"), QStringLiteral("lock-open")},
        {QStringLiteral("lock.shield"), QStringLiteral("shield-check")},
        {QStringLiteral("lock.slash"), QStringLiteral("shield-off")},
        {QStringLiteral("macwindow"), QStringLiteral("app-window")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("megaphone"), QStringLiteral("megaphone")},
        {QStringLiteral("moon"), QStringLiteral("moon")},
        {QStringLiteral("paperclip"), QStringLiteral("paperclip")},
        {QStringLiteral("pencil"), QStringLiteral("pencil")},
        {QStringLiteral("person"), QStringLiteral("user")},
        {QStringLiteral("person.2"), QStringLiteral("users")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("play"), QStringLiteral("play")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("power"), QStringLiteral("power")},
        {QStringLiteral("square.3.layers.3d"), QStringLiteral("layers")},
        {QStringLiteral("stop"), QStringLiteral("square")},
        {QStringLiteral("sun.max"), QStringLiteral("sun")},
        {QStringLiteral("terminal"), QStringLiteral("terminal")},
        {QStringLiteral("ticket"), QStringLiteral("ticket")},
        {QStringLiteral("trash"), QStringLiteral("trash-2")},
        {QStringLiteral("xmark"), QStringLiteral("x")},
        {QStringLiteral("xmark.circle"), QStringLiteral("circle-x")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("circle-x")},
    };
    return t;
}

// The filled forms fill one element of the outline icon: the start of that element's tag.
const std::map<QString, QByteArray>& fills() {
    // Keyed by symbol name, not by icon file: "bell" and "bell.fill" both load bell.svg, and only
    // the second gets a fill.
    static const std::map<QString, QByteArray> f = {
        {QStringLiteral("bell.fill"), QByteArrayLiteral("<path d=\"M3.262")},
        {QStringLiteral("lock.fill"), QByteArrayLiteral("<rect")},
        {QStringLiteral("largecircle.fill.circle"),
         QByteArrayLiteral("<circle cx=\"12\" cy=\"12\" r=\"1\"")},
    };
    return f;
}

// The icon set draws on a 24-unit grid with a 2-unit stroke; heavier weights thicken it.
QString strokeWidth(Symbols::Weight weight) {
    switch (weight) {
        case Symbols::Weight::Regular:
            return QStringLiteral("2");
        case Symbols::Weight::Medium:
            return QStringLiteral("2.2");
        case Symbols::Weight::Semibold:
            return QStringLiteral("2.45");
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can still
    // point out a new weight left unhandled.
    return QStringLiteral("2");
}

QByteArray tintedSvg(const QString& name, const QString& path, const QColor& tint,
                     Symbols::Weight weight) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // The fill has to go in before the colour is replaced below, because it is written as
    // currentColor and takes its tint from that replacement.
    if (const auto it = fills().find(name); it != fills().end()) {
        // Right after the element's name, before its attributes.
        const qsizetype at = svg.indexOf(it->second);
        // The first space from the tag's start ends the element's name, so "<rect width=..."
        // becomes "<rect fill="currentColor" width=...". When the tag is not found, the icon stays
        // an outline.
        const qsizetype afterName = at >= 0 ? svg.indexOf(' ', at) : -1;
        if (afterName >= 0)
            svg.insert(afterName, " fill=\"currentColor\"");
    }
    // The colour goes in without its alpha; pixmap() applies opacity after rasterising.
    const QByteArray colour = tint.name(QColor::HexRgb).toLatin1();
    svg.replace("currentColor", colour);
    // Matches this exact attribute text only, so a stroke width written any other way in an icon
    // keeps its value.
    svg.replace("stroke-width=\"2\"", "stroke-width=\"" + strokeWidth(weight).toLatin1() + "\"");
    return svg;
}

void warnUnknown(const QString& name) {
    // Grows by one entry for each distinct unknown name and is never emptied.
    static QSet<QString> warned;
    if (warned.contains(name))
        return;
    warned.insert(name);
    qCWarning(logUi) << "no bundled symbol for" << name;
}

}  // namespace

QStringList Symbols::names() {
    QStringList out;
    // The map iterates in key order, which is what sorts the list.
    for (const auto& [name, file] : table())
        out << name;
    return out;
}

bool Symbols::contains(const QString& name) {
    return table().count(name) > 0;
}

QString Symbols::resourcePath(const QString& name) {
    const auto it = table().find(name);
    if (it == table().end())
        return {};
    // For example, "gearshape" gives ":/varnu/symbols/settings.svg".
    return QStringLiteral(":/varnu/symbols/") + it->second + QStringLiteral(".svg");
}

qreal Symbols::boxSide(qreal pointSize) {
    // The side is 1.25 times the point size, rounded to the nearest half: 13 points give 16.25,
    // doubled to 32.5, rounded to 33, halved to 16.5.
    return std::round(pointSize * 1.25 * 2.0) / 2.0;
}

QPixmap Symbols::pixmap(const QString& name, const QColor& tint, qreal pointSize,
                        qreal devicePixelRatio, Weight weight) {
    const QString path = resourcePath(name);
    if (path.isEmpty()) {
        warnUnknown(name);
        return {};
    }
    // The path points into Qt's resources, so this comes before tintedSvg() opens it.
    ensureBundledResources();
    // A zero or negative ratio counts as 1, which also keeps the division in paint() valid.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounded up to whole device pixels: 13 points at a ratio of 1.5 are 16.5 * 1.5 = 24.75, so
    // 25. The minimum of 1 keeps the image from being empty at tiny sizes.
    const int side = std::max(1, int(std::ceil(boxSide(pointSize) * dpr)));
    // The key holds the pixel side rather than the point size, so 12.8 and 12.9 points, both 16
    // wide, share an entry. The ratio is in it too because the stored pixmap carries it. Anything
    // new that changes the drawing must be added here, or stale pixmaps come back.
    const QString key = name + QLatin1Char('|') + tint.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(side) + QLatin1Char('|') + QString::number(int(weight)) +
                        QLatin1Char('|') + QString::number(dpr);
    static QHash<QString, QPixmap> cache;
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;

    // Drawn through the image reader's SVG format, which loads the SVG library the first
    // time a symbol is drawn rather than with the app: its first window draws none.
    QByteArray svg = tintedSvg(name, path, tint, weight);
    // The buffer reads `svg` in place, so the array must outlive the reader.
    QBuffer source(&svg);
    QImageReader reader(&source, "svg");
    // Set before reading, so the vector is rendered at the final size rather than scaled as a
    // bitmap afterwards.
    reader.setScaledSize(QSize(side, side));
    QImage image = reader.read();
    // An SVG that cannot be read, such as the empty one from a file that did not open, becomes a
    // transparent square. It is cached like the others, so the drawing is not tried again and null
    // still means an unknown name.
    if (image.isNull()) {
        image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    if (tint.alpha() < 255) {
        // Opacity applies to the glyph as a whole, so crossing strokes do not darken.
        QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so it is cleared before anything is blended onto
        // it.
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(tint.alphaF());
        p.drawImage(0, 0, image);
        // Painting ends before the image is handed on, so the assignment does not copy one with an
        // active painter.
        p.end();
        image = faded;
    }
    QPixmap pm = QPixmap::fromImage(image);
    // Makes the pixmap's logical size its pixels divided by the ratio: 25 pixels at 1.5 cover
    // about 16.7 units.
    pm.setDevicePixelRatio(dpr);
    cache.insert(key, pm);
    return pm;
}

void Symbols::paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& tint,
                    Weight weight) {
    const qreal side = std::min(box.width(), box.height());
    if (side <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Dividing by 1.25 undoes boxSide(): a side of 20 asks for 16 points and gets 20 back. Other
    // sides move to the nearest half, so 16.3 comes back as 16.5.
    const QPixmap pm = pixmap(name, tint, side / 1.25, dpr, weight);
    if (pm.isNull())
        return;
    // The size actually drawn is used instead of the box's side, since rounding can make them
    // differ; the pixmap then keeps its own scale and may reach slightly past the box.
    const QSizeF drawn = QSizeF(pm.size()) / pm.devicePixelRatio();
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                        drawn.width(), drawn.height());
    // Saved so that the render hint does not leak into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target is in logical units and the source rectangle in the pixmap's own pixels.
    painter.drawPixmap(target, pm, QRectF(pm.rect()));
    painter.restore();
}

}  // namespace varnu
