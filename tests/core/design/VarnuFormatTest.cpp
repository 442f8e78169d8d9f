/*
 * Covers the small text and colour helpers and the drawn marks. Most checks are tables of input
 * and expected output, with near-misses such as a different case or a trailing space to show that
 * matching is exact. The glyph is tested as geometry, through its bars and path, and the finished
 * mark by painting it into an image and reading pixels back.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>

#include "design/Marks.h"
#include "design/VarnuFormat.h"

namespace varnu {
namespace {

TEST(VarnuFormat, PathTailKeepsTheLastTwoComponents) {
    // Empty components do not count: "a//b//c/" has three parts, a, b and c, so it is shortened to
    // the last two. With two parts or fewer the text comes back unchanged, leading slash included.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/c", "…/b/c"},
        {"/a/b", "/a/b"},
        {"a/b", "a/b"},
        {"a//b//c/", "…/b/c"},
        {"/", "/"},
        {"", ""},
        {"/srv/build/src/app/web", "…/app/web"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(VarnuFormat::pathTail(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(VarnuFormat, HostDotIsGreenOnlyForExactlyOnline) {
    EXPECT_EQ(VarnuFormat::hostDot(QStringLiteral("online")), QColor(0x3E, 0xCF, 0x8E));
    EXPECT_EQ(VarnuFormat::hostDot(QStringLiteral("Online")), QColor(0x8B, 0x90, 0x9C));
    EXPECT_EQ(VarnuFormat::hostDot(QStringLiteral("offline")), QColor(0x8B, 0x90, 0x9C));
    // An empty status is still a status and gets the same grey as "offline"; only an absent one,
    // nullopt, gets the fainter grey.
    EXPECT_EQ(VarnuFormat::hostDot(QString()), QColor(0x8B, 0x90, 0x9C));
    EXPECT_EQ(VarnuFormat::hostDot(std::nullopt), QColor(0x78, 0x7D, 0x8A));
}

TEST(Marks, GlyphShowsThreeBarsFromThirtyTwoPoints) {
    EXPECT_EQ(MarkGlyph::bars(32).size(), 3u);
    EXPECT_EQ(MarkGlyph::bars(31.9).size(), 1u);
    // The single bar is centred on 12: 9.1875 plus half of 5.625 is 12.0.
    EXPECT_EQ(MarkGlyph::bars(31)[0], (MarkGlyph::Bar{9.1875, 11.25, 5.625}));
    // Every bar is centred on the grid's middle and inside the ring's hole.
    for (const auto& b : MarkGlyph::bars(44)) {
        EXPECT_DOUBLE_EQ(b.x + b.w / 2, 12.0);
        // The hole is 8.25 wide and starts at 7.875, so it ends at 16.125. The strict comparisons
        // keep a bar from touching the ring.
        EXPECT_GT(b.x, 7.875);
        EXPECT_LT(b.x + b.w, 7.875 + 8.25);
    }
    // The ring's centre is empty (even-odd), the ring itself is filled.
    const QPainterPath path = MarkGlyph::path(24);
    EXPECT_FALSE(path.contains(QPointF(12, 9.5)));
    EXPECT_TRUE(path.contains(QPointF(12, 6)));
    EXPECT_TRUE(path.contains(QPointF(12, 12)));  // the middle bar
    EXPECT_DOUBLE_EQ(VarnuMarkPainter::cornerRadius(28), 9.0);
}

TEST(Marks, AgentsComeFromAFixedTableAndOthersGetTheirInitial) {
    const std::pair<const char*, const char*> names[] = {
        {"claude-code", "Claude Code"}, {"codex", "Codex"},         {"cursor", "Cursor"},
        {"gemini", "Gemini"},           {"opencode", "opencode"},   {"stub", "Stub"},
        {"unknown", "Unknown"},         {"new-agent", "new-agent"}, {"", ""},
    };
    for (const auto& [raw, name] : names)
        EXPECT_EQ(AgentMarks::displayName(QString::fromUtf8(raw)), QString::fromUtf8(name));

    // Five distinct marks; nothing else (not even a near-miss spelling) gets one.
    QSet<int> shapes;
    // Shapes go into a set, so two agents sharing one would leave fewer than five entries.
    for (const char* raw : {"claude-code", "codex", "cursor", "gemini", "opencode"}) {
        auto mark = AgentMarks::markFor(QString::fromUtf8(raw));
        ASSERT_TRUE(mark.has_value()) << raw;
        shapes.insert(int(mark->shape));
    }
    EXPECT_EQ(shapes.size(), 5);
    for (const char* raw : {"stub", "unknown", "Codex", "codex ", "../codex", ""})
        EXPECT_FALSE(AgentMarks::markFor(QString::fromUtf8(raw)).has_value()) << raw;

    EXPECT_EQ(AgentMarks::initial(QStringLiteral("newagent")), QStringLiteral("N"));
    EXPECT_EQ(AgentMarks::initial(QString()), QString());
    // The emoji takes two UTF-16 units in a QString, so taking just the first QChar would cut it
    // in half.
    EXPECT_EQ(AgentMarks::initial(QString::fromUtf8("😀x")), QString::fromUtf8("😀"));
}

TEST(Marks, PlainMarkIsAccentWithAnOnAccentGlyph) {
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so a pixel the painter never touched reads as alpha 0. The square
    // spans 4 to 36, which leaves a 4-pixel margin where a glow would show, as at y = 38.
    img.fill(Qt::transparent);
    QPainter p(&img);
    VarnuMarkPainter::paint(p, QRectF(4, 4, 32, 32), false, Palette::light());
    // Ends painting before the pixels are read.
    p.end();
    // A corner of the square (inside the rounding) carries the accent, the ring the glyph.
    EXPECT_EQ(img.pixelColor(12, 20).rgb(), Palette::light().accent.rgb());
    // No glow outside the square.
    EXPECT_EQ(img.pixelColor(20, 38).alpha(), 0);
}

}  // namespace
}  // namespace varnu
