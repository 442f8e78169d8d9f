/*
 * Checks that the icon names in use resolve to bundled SVG files and that they are drawn in the
 * requested colour, size and opacity. Symbols turns a name into a resource path, and renders it
 * either to a pixmap or straight into a painter. Most checks convert the result to ARGB32, which
 * is not premultiplied, so that colour and alpha can be compared on their own. Unknown names give
 * an empty path, a null pixmap and no paint.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "platform/ui/Symbols.h"

namespace varnu {
namespace {

// Every system symbol name the product's screens ask for.
const char* const kUsedNames[] = {
    "apple.terminal",
    "arrow.clockwise",
    "arrow.clockwise.circle",
    "arrow.triangle.branch",
    "arrow.up",
    "arrow.up.arrow.down",
    "arrow.up.left.and.arrow.down.right",
    "bell",
    "bell.fill",
    "bell.slash",
    "bubble.left",
    "building.2",
    "checklist",
    "checkmark",
    "chevron.down",
    "chevron.left",
    "chevron.right",
    "chevron.up",
    "chevron.up.chevron.down",
    "circle",
    "circle.lefthalf.filled",
    "clock",
    "doc",
    "doc.on.doc",
    "doc.text",
    "ellipsis",
    "exclamationmark.bubble",
    "exclamationmark.shield",
    "exclamationmark.triangle",
    "eye",
    "folder",
    "gearshape",
    "globe",
    "house",
    "largecircle.fill.circle",
    "link",
    "list.bullet",
    "lock",
    "lock.fill",
    "lock.open",
    "lock.shield",
    "lock.slash",
    "macwindow",
    "magnifyingglass",
    "megaphone",
    "moon",
    "paperclip",
    "pencil",
    "person",
    "person.2",
    "photo",
    "play",
    "plus",
    "power",
    "square.3.layers.3d",
    "stop",
    "sun.max",
    "terminal",
    "ticket",
    "trash",
    "xmark",
    "xmark.circle",
    "xmark.circle.fill",
};

TEST(Symbols, EveryUsedNameResolvesToALoadableBundledIcon) {
    for (const char* name : kUsedNames) {
        const QString path = Symbols::resourcePath(QString::fromLatin1(name));
        ASSERT_FALSE(path.isEmpty()) << name;
        // Rendering first makes sure the bundled resources are registered.
        const QPixmap pm = Symbols::pixmap(QString::fromLatin1(name), Qt::black, 13);
        ASSERT_FALSE(pm.isNull()) << name;
        ASSERT_TRUE(QFile::exists(path)) << name;
        // Existing is not enough: the file is also decoded as SVG, which gives a null image when
        // it cannot be parsed.
        QImageReader svg(path, "svg");
        EXPECT_FALSE(svg.read().isNull()) << name;
    }
    // Each listed name resolved above, so equal counts mean the table holds no icon missing from
    // the list. Adding an icon means adding its name there too.
    EXPECT_EQ(Symbols::names().size(), qsizetype(std::size(kUsedNames)));
}

TEST(Symbols, PaintsInTheTintAtTheRequestedSize) {
    const QColor tint(0xFF, 0x5E, 0x7D);
    const QPixmap pm = Symbols::pixmap(QStringLiteral("xmark"), tint, 16, 2.0);
    EXPECT_EQ(pm.devicePixelRatio(), 2.0);
    // The width is in device pixels: the logical box for size 16 times the ratio of 2.
    EXPECT_EQ(pm.width(), int(Symbols::boxSide(16) * 2));
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Only fully covered pixels must match exactly. Antialiased edges are partly
            // transparent, and rounding can shift their colour.
            if (c.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(c.rgb(), tint.rgb());
            }
        }
    // Without this a blank image would pass, since the colour check above would never run.
    EXPECT_GT(opaque, 20);

    // A half-transparent tint keeps its opacity.
    QColor faint = tint;
    faint.setAlphaF(0.5f);
    const QImage half = Symbols::pixmap(QStringLiteral("xmark"), faint, 16)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    int maxAlpha = 0;
    for (int y = 0; y < half.height(); ++y)
        for (int x = 0; x < half.width(); ++x)
            maxAlpha = std::max(maxAlpha, half.pixelColor(x, y).alpha());
    // Half of 255 is 127.5, so the strongest pixel should be near 128, with 3 to spare for
    // rounding. The maximum is used because edge pixels are fainter still.
    EXPECT_NEAR(maxAlpha, 128, 3);
}

// Counts the pixels that are mostly covered, with alpha above 200 of 255. The tint is opaque
// black, so alpha here reflects the shape alone.
int opaquePixels(const QString& name) {
    const QImage img =
        Symbols::pixmap(name, Qt::black, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y).alpha() > 200;
    return n;
}

TEST(Symbols, FilledFormsFillTheirShape) {
    for (const char* outline : {"bell", "lock"}) {
        const QString filled = QString::fromLatin1(outline) + QStringLiteral(".fill");
        // The filled form needs more than one and a half times the pixels: an outline of 100 asks
        // for at least 151. A fill name that drew the outline again would fail.
        EXPECT_GT(opaquePixels(filled), opaquePixels(QString::fromLatin1(outline)) * 3 / 2)
            << outline;
    }
}

TEST(Symbols, UnknownNamesPaintNothing) {
    EXPECT_TRUE(Symbols::resourcePath(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(Symbols::pixmap(QStringLiteral("no.such.symbol"), Qt::black, 13).isNull());
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared for the alpha check to mean
    // anything.
    img.fill(Qt::transparent);
    QPainter p(&img);
    // A name shaped like a file path must be treated as one more unknown name and not be opened.
    Symbols::paint(p, QRectF(0, 0, 20, 20), QStringLiteral("../../etc/passwd"), Qt::black);
    p.end();
    EXPECT_EQ(img.pixelColor(10, 10).alpha(), 0);
}

}  // namespace
}  // namespace varnu
