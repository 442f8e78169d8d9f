/*
 * These tests check how a text is divided into lines for display: where each line starts and ends,
 * which line an offset belongs to, and how wide the widest line is. Offsets count UTF-16 units,
 * and a line's end excludes its break. The spans helper gathers start and end for all lines so
 * that a whole split can be compared at once.
 */
#include "features/files/FilesTextLines.h"

#include <gtest/gtest.h>

#include <QString>
#include <vector>

namespace varnu {
namespace {

// The range is half-open, so an empty line has start equal to end. The defaulted equality lets
// gtest compare vectors of spans.
struct Span {
    qsizetype start;
    qsizetype end;
    bool operator==(const Span&) const = default;
};

std::vector<Span> spans(const FilesTextLines& lines) {
    std::vector<Span> out;
    for (qsizetype i = 0; i < lines.count(); ++i)
        out.push_back({lines.start(i), lines.end(i)});
    return out;
}

// Every kind of line break, a final break (its empty last line is a line of its own, yet
// begins nowhere inside the text), and an empty text (one empty line).
TEST(FilesTextLinesTest, SplitsAtEveryBreakOnceAndCountsTheLineAfterAFinalBreak) {
    struct Case {
        QString text;
        std::vector<Span> lines;
        // For "ab\r\ncd\r\n" the starts are 0, 4 and 8 in a text of length 8, so two lie inside.
        // The empty text still counts one.
        qsizetype startsInside;
    };
    const Case cases[] = {
        {"", {{0, 0}}, 1},
        {"abc", {{0, 3}}, 1},
        {"ab\n", {{0, 2}, {3, 3}}, 1},
        {"ab\ncd", {{0, 2}, {3, 5}}, 2},
        {"ab\r\ncd\r\n", {{0, 2}, {4, 6}, {8, 8}}, 2},
        {"a\rb", {{0, 1}, {2, 3}}, 2},
        {"a\r\rb", {{0, 1}, {2, 2}, {3, 4}}, 3},
        {"a\n\r\nb", {{0, 1}, {2, 2}, {4, 5}}, 3},
        {QStringLiteral("a\u0085b\u2028c\u2029d"), {{0, 1}, {2, 3}, {4, 5}, {6, 7}}, 4},
        {"\n", {{0, 0}, {1, 1}}, 1},
        {"\r\n", {{0, 0}, {2, 2}}, 1},
        // Vertical tab and form feed are characters, not breaks.
        {"a\vb\fc", {{0, 5}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const FilesTextLines lines(c.text);
        EXPECT_EQ(spans(lines), c.lines);
        EXPECT_EQ(lines.startsInside(), c.startsInside);
    }
    // A default-constructed object behaves like one built from an empty text.
    const FilesTextLines none;
    EXPECT_EQ(spans(none), (std::vector<Span>{{0, 0}}));
}

TEST(FilesTextLinesTest, FindsTheLineOfAnOffsetIncludingInsideItsBreak) {
    const FilesTextLines lines(QStringLiteral("ab\r\ncd\n\nef"));
    // Lines: [0,2) + CRLF, [4,6) + LF, [7,7) + LF, [8,10).
    const std::pair<qsizetype, qsizetype> cases[] = {{0, 0}, {2, 0}, {3, 0},  {4, 1}, {6, 1},
                                                     {7, 2}, {8, 3}, {10, 3}, {99, 3}};
    for (const auto& [offset, line] : cases)
        EXPECT_EQ(lines.lineAt(offset), line) << offset;
}

TEST(FilesTextLinesTest, WidestLineCountsTabsToTheNextFourCellStopAndPairsAsOneCell) {
    // In "ab\tc" the tab moves from cell 2 to cell 4 and c makes 5. In "abcd\tx" it starts on a
    // stop and moves a full four, from 4 to 8, giving 9. A lone CR ends the second line of the
    // last case, so its width stays 11.
    const std::pair<QString, qsizetype> cases[] = {
        {"", 0},
        {"abc\nabcdefg\nab", 7},
        {"\tx", 5},
        {"ab\tc", 5},
        {"abcd\tx", 9},
        {"\t\t", 8},
        {QStringLiteral("\U0001F600\U0001F600"), 2},
        {"short\r\nthe longest\rmid", 11},
    };
    for (const auto& [text, cells] : cases)
        EXPECT_EQ(FilesTextLines(text).widestCells(), cells) << text.toStdString();
}

}  // namespace
}  // namespace varnu
