#include "platform/TerminalHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnu {
namespace {

std::uint32_t indexed(int idx) {
    return TerminalColor::indexed(idx);
}

std::uint32_t packedRgb(int r, int g, int b) {
    return TerminalColor::rgb(r, g, b);
}

std::uint32_t defaultBg() {
    return TerminalColor::kDefaultColor;
}

GridCell cell(std::vector<std::uint32_t> chars, std::uint32_t fg, std::uint32_t bg,
              std::uint32_t attrs = 0) {
    GridCell c;
    for (std::size_t i = 0; i < chars.size(); ++i)
        c.chars[i] = chars[i];
    c.fg = fg;
    c.bg = bg;
    c.attrs = attrs;
    return c;
}

bool sameCell(const GridCell& a, const GridCell& b) {
    return a.chars == b.chars && a.fg == b.fg && a.bg == b.bg && a.attrs == b.attrs;
}

// A line of an `ls`-like listing with a bit of everything: colour runs, 256 and true colour,
// attributes, a wide character, combining marks (one cell with the most a cell holds) and a
// coloured blank at the end.
std::vector<GridCell> sampleLine(int cols) {
    const std::uint32_t bg = defaultBg();
    const std::uint32_t bold = GridCell::kBold | (2u << GridCell::kUnderlineShift);
    std::vector<GridCell> line = {
        cell({'d'}, indexed(4), bg, bold),
        cell({'i'}, indexed(4), bg, bold),
        cell({'r'}, indexed(196), bg, GridCell::kItalic | GridCell::kStrike),
        cell({0x4E2D}, packedRgb(10, 20, 30), packedRgb(1, 2, 3)),
        cell({GridCell::kWideTail}, packedRgb(10, 20, 30), packedRgb(1, 2, 3)),
        cell({'e', 0x0301, 0x0323}, indexed(7), bg, GridCell::kReverse),
        cell({'a', 0x0300, 0x0301, 0x0302, 0x0303, 0x0304}, indexed(7), bg),
        cell({0}, indexed(7), bg),
        cell({'x'}, indexed(7), bg),
        cell({0}, indexed(7), packedRgb(200, 0, 0)),  // an erased cell on a red background
    };
    while (int(line.size()) < cols)
        line.push_back(cell({0}, indexed(7), bg));
    return line;
}

TEST(TerminalHistory, LineRoundTripsWithColoursAttributesWideAndCombiningCharacters) {
    const int cols = 16;
    const std::vector<GridCell> line = sampleLine(cols);
    TerminalHistory history(10);
    history.push(line.data(), cols, false);
    ASSERT_EQ(history.size(), 1);

    GridCell blank = cell({0}, indexed(7), defaultBg());
    std::vector<GridCell> back(std::size_t(cols + 4));
    history.read(0, back.data(), cols + 4, blank);
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_TRUE(sameCell(back[i], i < line.size() ? line[i] : blank)) << "column " << i;

    // Read narrower than stored: the first cells, nothing past the end.
    std::vector<GridCell> narrow(4);
    history.read(0, narrow.data(), 4, blank);
    for (std::size_t i = 0; i < narrow.size(); ++i)
        EXPECT_TRUE(sameCell(narrow[i], line[i])) << "column " << i;
}

// Lines whose base characters all fit a byte are kept a byte a character: they read back the
// same at every length (a partly filled last word included), with the top of the byte range,
// colour runs and combining marks above it; one character above 255 keeps the line as it was.
TEST(TerminalHistory, NarrowLinesRoundTripAndTakeLessThanWideOnes) {
    const std::uint32_t bg = defaultBg();
    const auto plain = [&](std::initializer_list<std::uint32_t> bases) {
        std::vector<GridCell> line;
        for (std::uint32_t b : bases)
            line.push_back(cell({b}, indexed(int(line.size() % 8)), bg));
        return line;
    };
    std::vector<GridCell> marked = plain({'c', 'a', 'f', 'e'});
    marked[3] = cell({'e', 0x0301}, indexed(2), packedRgb(9, 9, 9), GridCell::kBold);
    std::vector<GridCell> wideAtEnd = plain({'a', 'b', 'c'});
    wideAtEnd.push_back(cell({0x0100}, indexed(1), bg));
    const std::vector<std::vector<GridCell>> lines = {
        plain({'x'}),
        plain({'a', 'b', 'c', 'd'}),
        plain({'l', 'i', 'n', 'e', ' ', '4', '2'}),
        plain({0xFF, 0x80, 0x7F, 0x01, 0xE9}),
        marked,
        wideAtEnd,
    };
    for (const std::vector<GridCell>& line : lines) {
        const int cols = int(line.size());
        TerminalHistory history(4);
        history.push(line.data(), cols, false);
        const GridCell blank = cell({0}, indexed(7), bg);
        std::vector<GridCell> back(std::size_t(cols + 3));
        history.read(0, back.data(), cols + 3, blank);
        for (std::size_t i = 0; i < back.size(); ++i)
            EXPECT_TRUE(sameCell(back[i], i < line.size() ? line[i] : blank))
                << "line of " << cols << ", column " << i;
    }

    // Eighty ASCII characters against the same line with one character above 255.
    std::vector<GridCell> ascii;
    for (int i = 0; i < 80; ++i)
        ascii.push_back(cell({std::uint32_t('a' + i % 26)}, indexed(7), bg));
    std::vector<GridCell> wide = ascii;
    wide[40].chars[0] = 0x0101;
    TerminalHistory narrowHistory(4);
    TerminalHistory wideHistory(4);
    narrowHistory.push(ascii.data(), 80, false);
    wideHistory.push(wide.data(), 80, false);
    EXPECT_LT(narrowHistory.bytes() * 2, wideHistory.bytes());
}

TEST(TerminalHistory, TrailingBlanksAreDroppedUnlessColouredOrReversed) {
    const std::uint32_t bg = defaultBg();
    GridCell blank = cell({0}, indexed(1), bg);  // padding reads back in the current default
    struct Case {
        const char* name;
        std::vector<GridCell> cells;
        int kept;  // cells that read back as written
    };
    const std::vector<Case> cases = {
        {"plain blanks after text", {cell({'a'}, indexed(7), bg), cell({0}, indexed(7), bg)}, 1},
        {"blank on a colour", {cell({'a'}, indexed(7), bg), cell({0}, indexed(7), indexed(2))}, 2},
        {"reversed blank", {cell({0}, indexed(7), bg, GridCell::kReverse)}, 1},
        {"all blank", {cell({0}, indexed(7), bg), cell({0}, indexed(7), bg)}, 0},
    };
    for (const Case& c : cases) {
        TerminalHistory history(5);
        history.push(c.cells.data(), int(c.cells.size()), false);
        std::vector<GridCell> back(c.cells.size());
        history.read(0, back.data(), int(back.size()), blank);
        for (std::size_t i = 0; i < back.size(); ++i)
            EXPECT_TRUE(sameCell(back[i], int(i) < c.kept ? c.cells[i] : blank))
                << c.name << " column " << i;
    }
}

TEST(TerminalHistory, ScreenWideReverseVideoIsFoldedIntoEachCell) {
    const std::vector<GridCell> line = {cell({'a'}, indexed(7), defaultBg()),
                                        cell({'b'}, indexed(7), defaultBg(), GridCell::kReverse),
                                        cell({0}, indexed(7), defaultBg())};
    TerminalHistory history(5);
    history.push(line.data(), 3, true);
    std::vector<GridCell> back(3);
    history.read(0, back.data(), 3, GridCell{});
    EXPECT_TRUE(back[0].attrs & GridCell::kReverse);
    EXPECT_FALSE(back[1].attrs & GridCell::kReverse);
    EXPECT_TRUE(back[2].attrs & GridCell::kReverse);  // a reversed blank is kept
}

TEST(TerminalHistory, KeepsTheNewestLinesUpToTheLimitAndPopsNewestFirst) {
    TerminalHistory history(3);
    auto push = [&](std::uint32_t ch, int width) {
        std::vector<GridCell> line(std::size_t(width), cell({ch}, indexed(7), defaultBg()));
        history.push(line.data(), width, false);
    };
    auto first = [&](int index) {
        GridCell c;
        history.read(index, &c, 1, GridCell{});
        return c.chars[0];
    };
    for (std::uint32_t ch = 'a'; ch <= 'g'; ++ch)
        push(ch, 2 + int(ch % 5));  // lines of varying length reuse dropped lines' storage
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(first(0), 'e');
    EXPECT_EQ(first(2), 'g');

    GridCell out[2];
    ASSERT_TRUE(history.pop(out, 2, GridCell{}));
    EXPECT_EQ(out[0].chars[0], 'g');
    push('h', 1);
    EXPECT_EQ(first(0), 'e');
    EXPECT_EQ(first(2), 'h');
    while (history.pop(out, 2, GridCell{})) {
    }
    EXPECT_EQ(history.size(), 0);
    push('i', 1);
    EXPECT_EQ(first(0), 'i');

    history.clear();
    EXPECT_EQ(history.size(), 0);
    EXPECT_FALSE(history.pop(out, 2, GridCell{}));

    TerminalHistory none(0);
    none.push(out, 2, false);
    EXPECT_EQ(none.size(), 0);
}

// Every cell in a colour of its own, the first cell naming the line: the most a line costs.
std::vector<GridCell> colourfulLine(std::uint32_t name, int cols) {
    std::vector<GridCell> line;
    for (int i = 0; i < cols; ++i)
        line.push_back(
            cell({i == 0 ? name : 'x'}, packedRgb(i, i / 256, 7), packedRgb(7, i, i / 256)));
    return line;
}

// 10,000 lines of wide output, each cell coloured, held close to 200 MB per terminal: the
// scrollback keeps a byte budget besides its line limit, dropping the oldest lines first.
TEST(TerminalHistory, AByteBudgetDropsTheOldestLinesFirstAndTheLineLimitStillHolds) {
    auto first = [](const TerminalHistory& h, int index) {
        GridCell c;
        h.read(index, &c, 1, GridCell{});
        return c.chars[0];
    };
    // Sized by a line kept as the ones below are: named above 255, a word a character.
    const std::vector<GridCell> sizing = colourfulLine(0x100, 400);
    TerminalHistory probe(1);
    probe.push(sizing.data(), 400, false);
    const std::size_t lineBytes = probe.bytes();
    ASSERT_GT(lineBytes, 400u * 4 * 4);  // characters and a run for every cell

    TerminalHistory history(1000, 10 * lineBytes + lineBytes / 2);
    for (std::uint32_t n = 0; n < 50; ++n) {
        const std::vector<GridCell> line = colourfulLine(1000 + n, 400);
        history.push(line.data(), 400, false);
        ASSERT_LE(history.bytes(), 10 * lineBytes + lineBytes / 2) << n;
    }
    ASSERT_EQ(history.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(first(history, i), 1040u + std::uint32_t(i));
    std::vector<GridCell> back(400);
    history.read(9, back.data(), 400, GridCell{});
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(sameCell(back[std::size_t(i)], colourfulLine(1049, 400)[std::size_t(i)])) << i;

    // Short plain lines fit many to a wide one: the line limit is what binds them.
    TerminalHistory plain(20, 10 * lineBytes);
    const std::vector<GridCell> wide = colourfulLine('w', 400);
    plain.push(wide.data(), 400, false);
    for (std::uint32_t n = 0; n < 100; ++n) {
        const std::vector<GridCell> line = {cell({'0' + n % 10}, indexed(7), defaultBg())};
        plain.push(line.data(), 1, false);
    }
    EXPECT_EQ(plain.size(), 20);
    EXPECT_EQ(first(plain, 0), '0' + 80u % 10);
    EXPECT_LT(plain.bytes(), lineBytes);  // the wide line's block went with it

    // Taking lines back and clearing give their bytes back.
    GridCell out[1];
    const std::size_t before = history.bytes();
    ASSERT_TRUE(history.pop(out, 1, GridCell{}));
    EXPECT_EQ(out[0].chars[0], 1049u);
    EXPECT_LT(history.bytes(), before);
    history.clear();
    EXPECT_EQ(history.bytes(), 0u);

    // The default budget at the default line limit: 10,000 such lines no longer all stay.
    TerminalHistory byDefault(10000);
    for (std::uint32_t n = 0; n < 10000; ++n) {
        const std::vector<GridCell> line = colourfulLine(n, 400);
        byDefault.push(line.data(), 400, false);
    }
    EXPECT_LE(byDefault.bytes(), TerminalHistory::kDefaultByteBudget);
    EXPECT_LT(byDefault.size(), 10000);
    EXPECT_EQ(first(byDefault, byDefault.size() - 1), 9999u);
}

}  // namespace
}  // namespace varnu
