#include <gtest/gtest.h>

#include <QColor>
#include <QRgb>

#include "platform/Rgb.h"

namespace varnu {
namespace {

// Views hand these values to QColor unchanged, so they must be QRgb bit for bit.
TEST(Rgb, SameBitsAsQtGui) {
    const int samples[][3] = {{0, 0, 0}, {255, 255, 255}, {0x1F, 0x24, 0x28}, {1, 128, 254}};
    for (const auto& s : samples) {
        const Rgb mine = rgb(s[0], s[1], s[2]);
        EXPECT_EQ(mine, qRgb(s[0], s[1], s[2]));
        EXPECT_EQ(rgbRed(mine), s[0]);
        EXPECT_EQ(rgbGreen(mine), s[1]);
        EXPECT_EQ(rgbBlue(mine), s[2]);
        EXPECT_EQ(QColor(mine), QColor(s[0], s[1], s[2]));
    }
}

}  // namespace
}  // namespace varnu
