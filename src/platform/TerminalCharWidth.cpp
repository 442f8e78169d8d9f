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
// common emoji) get two bits a code point, 32 KiB filled once by walking the ranges (not by
// asking them a code point at a time, which the first wide character would wait for).
constexpr std::uint32_t kCharWidthPackedEnd = 0x20000;

struct PackedCharWidths {
    std::array<std::uint8_t, kCharWidthPackedEnd / 4> bits{};

    void set(std::uint32_t cp, std::uint8_t width) {
        const int shift = int(2 * (cp % 4));
        bits[cp / 4] = std::uint8_t((bits[cp / 4] & ~(3 << shift)) | (width << shift));
    }
    template <std::size_t N>
    void fill(const CharRange (&table)[N], std::uint32_t from, std::uint8_t width) {
        for (const CharRange& r : table)
            for (std::uint32_t cp = std::max(r.first, from);
                 cp <= r.last && cp < kCharWidthPackedEnd; ++cp)
                set(cp, width);
    }

    // As terminalCharWidthFromRanges decides: one column, two from U+1100 in the wide
    // ranges, none from U+0300 in the zero-width ranges, which win.
    PackedCharWidths() {
        bits.fill(0x55);  // 1 in each of the four two-bit fields
        fill(kDoubleWidth, 0x1100, 2);
        fill(kZeroWidth, 0x300, 0);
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
