#include "platform/TerminalCharWidth.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace varnu {

namespace {
struct CharRange {
    std::uint32_t first;
    std::uint32_t last;
};

#include "platform/TerminalCharWidthTable.inc"

template <std::size_t N>
bool inTable(const CharRange (&table)[N], std::uint32_t cp) {
    const auto* it =
        std::upper_bound(std::begin(table), std::end(table), cp,
                         [](std::uint32_t v, const CharRange& r) { return v < r.first; });
    return it != std::begin(table) && cp <= std::prev(it)->last;
}

// Output full of CJK text and emoji asks for a width per character, and two binary searches
// each were a measurable part of drawing it: the first two planes (every script and the
// common emoji) get two bits a code point, 32 KiB filled once from the ranges.
constexpr std::uint32_t kCharWidthPackedEnd = 0x20000;

struct PackedCharWidths {
    std::array<std::uint8_t, kCharWidthPackedEnd / 4> bits{};

    PackedCharWidths() {
        for (std::uint32_t cp = 0; cp < kCharWidthPackedEnd; ++cp) {
            const auto width = std::uint8_t(terminalCharWidthFromRanges(char32_t(cp)));
            bits[cp / 4] |= std::uint8_t(width << (2 * (cp % 4)));
        }
    }
};

const PackedCharWidths& packedCharWidths() {
    static const PackedCharWidths widths;
    return widths;
}
}  // namespace

int terminalCharWidthFromRanges(char32_t codepoint) {
    const auto cp = std::uint32_t(codepoint);
    if (cp < 0x300)
        return 1;
    if (inTable(kZeroWidth, cp))
        return 0;
    if (cp >= 0x1100 && inTable(kDoubleWidth, cp))
        return 2;
    return 1;
}

int terminalCharWidth(char32_t codepoint) {
    const auto cp = std::uint32_t(codepoint);
    if (cp < 0x300)
        return 1;
    if (cp < kCharWidthPackedEnd)
        return (packedCharWidths().bits[cp / 4] >> (2 * (cp % 4))) & 3;
    return terminalCharWidthFromRanges(codepoint);
}

}  // namespace varnu
