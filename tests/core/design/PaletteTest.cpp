/*
 * Pins the design constants to exact values, so a changed colour, gradient stop or duration fails
 * here rather than showing up on screen. The colour table goes through expectColour for the dark
 * and the light palette; the gradient, the motion timings and the terminal tables are checked
 * directly. The last test drives one ANSI16Installer through a run of paints, where the order of
 * the calls matters because each answer depends on the paint before it.
 */
#include <gtest/gtest.h>

#include "design/Palette.h"

namespace varnu {
namespace {

struct Swatch {
    std::uint32_t rgb;
    double alpha;
};

// QColor::rgb() returns 0xFF in the top byte whatever the colour's alpha, so the mask is needed to
// compare with a 24-bit literal. The alpha tolerance allows for 8-bit rounding: 0.10 becomes
// 26/255, about 0.10196, which is off by 0.00196 and still passes, while a full 8-bit step would
// not.
void expectColour(const QColor& c, Swatch s, const char* what) {
    EXPECT_EQ(c.rgb() & 0xFFFFFF, s.rgb) << what;
    EXPECT_NEAR(c.alphaF(), s.alpha, 0.002) << what;
}

TEST(Palette, EveryRoleHasItsColourInBothAppearances) {
    struct Row {
        Role role;
        const char* name;
        Swatch dark;
        Swatch light;
    };
    const Row rows[] = {
        {Role::Bg, "bg", {0x0A0B0D, 1}, {0xF4F2EF, 1}},
        {Role::BgSoft, "bgSoft", {0x15171D, 1}, {0xFFFFFF, 1}},
        {Role::BgDeep, "bgDeep", {0x0C0D11, 1}, {0xFAF8F5, 1}},
        {Role::BgQuiet, "bgQuiet", {0x111318, 1}, {0xFFFFFF, 1}},
        {Role::BgElev, "bgElev", {0x15171D, 1}, {0xFFFFFF, 1}},
        {Role::Selected, "selected", {0xFF7A59, 0.10}, {0xFF7A59, 0.10}},
        {Role::Selection, "selection", {0xFF7A59, 0.28}, {0xFF7A59, 0.20}},
        {Role::SurfaceHover, "surfaceHover", {0xFFFFFF, 0.035}, {0x3C2D1E, 0.038}},
        {Role::SurfaceActive, "surfaceActive", {0xFF7A59, 0.10}, {0xFF7A59, 0.10}},
        {Role::Border, "border", {0xFFFFFF, 0.13}, {0x32281E, 0.18}},
        {Role::BgLine, "bgLine", {0xFFFFFF, 0.08}, {0x32281E, 0.11}},
        {Role::Hairline, "hairline", {0xFFFFFF, 0.06}, {0x32281E, 0.08}},
        {Role::Text, "text", {0xF2F3F5, 1}, {0x262421, 1}},
        {Role::TextMid, "textMid", {0xA6ABB6, 1}, {0x5A5651, 1}},
        {Role::TextDim, "textDim", {0x8B909C, 1}, {0x65605B, 1}},
        {Role::TextFaint, "textFaint", {0x787D8A, 1}, {0x716C67, 1}},
        {Role::Accent, "accent", {0xFF7A59, 1}, {0xC0532E, 1}},
        {Role::OnAccent, "onAccent", {0xFFFFFF, 1}, {0xFFFFFF, 1}},
        {Role::Success, "success", {0x3ECF8E, 1}, {0x387F46, 1}},
        {Role::Warning, "warning", {0xF5B642, 1}, {0x966B11, 1}},
        {Role::Danger, "danger", {0xFF5E7D, 1}, {0xC0392F, 1}},
    };
    // A role added without a row here stops the build. Only the number of rows is compared, so a
    // role listed twice would hide one left out.
    static_assert(std::size(rows) == kRoleCount);
    for (const auto& r : rows) {
        expectColour(Palette::dark().color(r.role), r.dark, r.name);
        expectColour(Palette::light().color(r.role), r.light, r.name);
    }
    // Fields and roles name the same colours.
    EXPECT_EQ(Palette::light().textMid, Palette::light().color(Role::TextMid));
}

TEST(Palette, BrandGradientHasThreeStopsLeadingToTrailing) {
    const QGradientStops& stops = Brand::stops();
    // ASSERT rather than EXPECT, because the lines below index the list.
    ASSERT_EQ(stops.size(), 3);
    EXPECT_DOUBLE_EQ(stops[0].first, 0.0);
    EXPECT_DOUBLE_EQ(stops[1].first, 0.52);
    EXPECT_DOUBLE_EQ(stops[2].first, 1.0);
    EXPECT_EQ(stops[0].second, QColor(0xFF, 0x7A, 0x59));
    EXPECT_EQ(stops[1].second, QColor(0xFF, 0x5E, 0x7D));
    EXPECT_EQ(stops[2].second, QColor(0xFF, 0x8A, 0x3D));
    const QLinearGradient g = Brand::gradient(QPointF(0, 0), QPointF(100, 0));
    EXPECT_EQ(g.finalStop(), QPointF(100, 0));
}

TEST(Palette, MotionDurations) {
    EXPECT_EQ(VarnuMotion::control().duration.count(), 120);
    EXPECT_FALSE(VarnuMotion::control().repeatsReversing);
    EXPECT_EQ(VarnuMotion::breathe().duration.count(), 1000);
    EXPECT_TRUE(VarnuMotion::breathe().repeatsReversing);
    // Ease in-out: slow at both ends, symmetric about the middle.
    const QEasingCurve c = VarnuMotion::easeInOut();
    EXPECT_NEAR(c.valueForProgress(0.5), 0.5, 0.01);
    // At a tenth of the time the curve must lag behind a straight line, and at nine tenths be
    // ahead of it; a linear curve fails both.
    EXPECT_LT(c.valueForProgress(0.1), 0.1);
    EXPECT_GT(c.valueForProgress(0.9), 0.9);
}

TEST(ANSI16, TerminalColoursWidenEachChannelBy257) {
    const QList<QColor> dark = ANSI16::dark().terminalColors();
    ASSERT_EQ(dark.size(), 16);
    const QRgba64 first = dark.front().rgba64();
    // 257 is 0x101, so multiplying an 8-bit channel by it repeats the byte: 0x1F becomes 0x1F1F,
    // and 0xFF becomes 0xFFFF, full scale in 16 bits.
    EXPECT_EQ(first.red(), 0x1F1F);
    EXPECT_EQ(first.green(), 0x2424);
    EXPECT_EQ(first.blue(), 0x2828);
    const QRgba64 last = dark.back().rgba64();
    EXPECT_EQ(last.red(), 0xFFFF);
    EXPECT_EQ(last.green(), 0xFFFF);
    EXPECT_EQ(last.blue(), 0xFFFF);

    const QList<QColor> light = ANSI16::light().terminalColors();
    EXPECT_EQ(light[0].rgba64().red(), 0x0000);  // 0x00 stays 0
    EXPECT_EQ(light[11].rgba64().red(), 0x9494);
    EXPECT_EQ(light[11].rgba64().blue(), 0x0000);
    for (int i = 0; i < 16; ++i) {
        // The table packs a colour as 0xRRGGBB, so shifting by 8 leaves green in the low byte.
        const std::uint32_t v = ANSI16::light().ordered()[size_t(i)];
        EXPECT_EQ(light[i].rgba64().green(), ((v >> 8) & 0xFF) * 257) << i;
    }
    // The light table's "white" entries are greys, so text stays readable on white.
    EXPECT_EQ(ANSI16::light().ordered()[7], 0x555555u);
    EXPECT_EQ(ANSI16::light().ordered()[15], 0x929292u);
}

TEST(ANSI16, InstallsOnlyWhenTheDarknessChanges) {
    ANSI16Installer surface;
    // The first paint must give colours even when it is light; a remembered state that started as
    // "light" would wrongly return nothing here.
    auto first = surface.onPaint(false);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, ANSI16::light().terminalColors());
    EXPECT_FALSE(surface.onPaint(false).has_value());
    auto dark = surface.onPaint(true);
    ASSERT_TRUE(dark.has_value());
    EXPECT_EQ(*dark, ANSI16::dark().terminalColors());
    EXPECT_FALSE(surface.onPaint(true).has_value());
}

}  // namespace
}  // namespace varnu
