/*
 * Checks an icon whose making is put off until a pixmap is asked for. One test counts the runs of
 * the maker function across an icon and its copy; the other compares the style's two toolbar
 * extension icons with Fusion's, pixel for pixel, through both pixmap() and paint(). Neither opens
 * a window: the icons are rendered into off-screen images.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <memory>

#include "design/ui/DeferredIcon.h"
#include "design/ui/VarnuStyle.h"

namespace varnu {
namespace {

TEST(DeferredIcon, IsMadeWhenFirstUsedAndOnlyOnce) {
    int made = 0;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // Captures by reference, so made and red must outlive the first pixmap request; both are
    // declared before the icon.
    QIcon icon = deferredIcon([&] {
        ++made;
        return QIcon(red);
    });
    // Copied before first use, so the final count of 1 also shows that copy and original share one
    // made icon.
    const QIcon copy = icon;
    EXPECT_EQ(made, 0);
    EXPECT_EQ(icon.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(copy.pixmap(8).size(), QSize(8, 8));
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    icon.addPixmap(blue, QIcon::Active);  // detaches: the copy keeps the icon made already
    EXPECT_EQ(icon.pixmap(16, QIcon::Active).toImage().pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_EQ(copy.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(made, 1);
}

// The menu bar's overflow icon comes late but is the stock one, at every size and ratio.
TEST(DeferredIcon, TheStylesOverflowIconsDrawAsTheStockOnes) {
    VarnuStyle style;
    std::unique_ptr<QStyle> stock(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon ours = style.standardIcon(which);
        const QIcon theirs = stock->standardIcon(which);
        EXPECT_FALSE(ours.isNull());
        for (const qreal ratio : {1.0, 2.0}) {
            for (const QSize size : {QSize(12, 12), QSize(16, 16), QSize(32, 32)}) {
                SCOPED_TRACE(testing::Message() << which << " " << ratio << " " << size.width());
                const QPixmap a = ours.pixmap(size, ratio);
                const QPixmap b = theirs.pixmap(size, ratio);
                EXPECT_EQ(a.size(), b.size());
                EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio());
                EXPECT_EQ(a.toImage().convertToFormat(QImage::Format_ARGB32),
                          b.toImage().convertToFormat(QImage::Format_ARGB32));
                EXPECT_EQ(ours.actualSize(size), theirs.actualSize(size));

                // Drawn straight into a target of that ratio.
                auto painted = [&](const QIcon& icon) {
                    // The buffer is in device pixels: size 12 at ratio 2 needs 24 by 24, while
                    // painting still uses logical 12 by 12.
                    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    // A new QImage holds uninitialised pixels, which would make the comparison
                    // random.
                    image.fill(Qt::transparent);
                    {
                        // The inner scope ends the painter before the image is returned.
                        QPainter p(&image);
                        icon.paint(&p, QRect(QPoint(0, 0), size));
                    }
                    return image;
                };
                EXPECT_EQ(painted(ours), painted(theirs));
            }
        }
    }
}

}  // namespace
}  // namespace varnu
