#include "platform/TerminalCharWidth.h"

#include <algorithm>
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
}  // namespace

int terminalCharWidth(char32_t codepoint) {
    const auto cp = std::uint32_t(codepoint);
    if (cp < 0x300)
        return 1;
    if (inTable(kZeroWidth, cp))
        return 0;
    if (cp >= 0x1100 && inTable(kDoubleWidth, cp))
        return 2;
    return 1;
}

}  // namespace varnu
