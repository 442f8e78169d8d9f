#include "platform/TerminalHistory.h"

#include <algorithm>

namespace varnu {

namespace {

// Block layout: [cell count n | narrow flag][run count r][the n base characters]
//               [r runs: (first cell | attrs << 16), fg, bg][marks: column, count, marks...]
// The base characters take a word each, or, when every one is below 256 (a build log, an
// `ls`: most lines), a byte each, four to a word.
constexpr std::size_t kHeader = 2;
constexpr std::size_t kRunWords = 3;
constexpr std::uint32_t kNarrow = 1u << 31;

std::size_t charWords(std::size_t cells, bool narrow) {
    return narrow ? (cells + 3) / 4 : cells;
}

}  // namespace

std::size_t TerminalHistory::blockBytes(const Block& block) {
    // The block's words, its handle in the deque and the allocator's header.
    return block.capacity() * sizeof(std::uint32_t) + sizeof(Block) + 16;
}

void TerminalHistory::encode(const GridCell* cells, int cols, bool reverse) {
    const std::uint32_t flip = reverse ? std::uint32_t(GridCell::kReverse) : 0;
    auto drawnAttrs = [flip](const GridCell& c) { return (c.attrs & GridCell::kDrawnMask) ^ flip; };
    // Trailing blanks on the default background are not kept.
    int used = std::max(0, cols);
    while (used > 0) {
        const GridCell& c = cells[used - 1];
        if (c.chars[0] != 0 || !isDefaultBackground(c.bg) || (drawnAttrs(c) & GridCell::kReverse))
            break;
        --used;
    }

    bool narrow = true;
    for (int i = 0; i < used && narrow; ++i)
        narrow = cells[i].chars[0] < 256;
    Block& block = m_scratch;
    block.assign(kHeader + charWords(std::size_t(used), narrow), 0);
    block[0] = std::uint32_t(used) | (narrow ? kNarrow : 0);
    std::uint32_t runs = 0;
    std::uint32_t attrs = 0, fg = 0, bg = 0;
    if (narrow) {
        for (int i = 0; i < used; ++i)
            block[kHeader + std::size_t(i) / 4] |= cells[i].chars[0] << (8 * (i % 4));
    } else {
        for (int i = 0; i < used; ++i)
            block[kHeader + std::size_t(i)] = cells[i].chars[0];
    }
    for (int i = 0; i < used; ++i) {
        const GridCell& c = cells[i];
        const std::uint32_t a = drawnAttrs(c);
        if (i == 0 || c.fg != fg || c.bg != bg || a != attrs) {
            attrs = a;
            fg = c.fg;
            bg = c.bg;
            block.insert(block.end(), {std::uint32_t(i) | attrs << 16, fg, bg});
            ++runs;
        }
    }
    block[1] = runs;
    for (int i = 0; i < used; ++i) {
        const GridCell& c = cells[i];
        if (c.chars[0] == 0 || c.chars[1] == 0)
            continue;
        int n = 1;
        while (n < GridCell::kMaxChars && c.chars[std::size_t(n)])
            ++n;
        block.push_back(std::uint32_t(i));
        block.push_back(std::uint32_t(n - 1));
        block.insert(block.end(), c.chars.begin() + 1, c.chars.begin() + n);
    }
}

void TerminalHistory::push(const GridCell* cells, int cols, bool reverse) {
    if (m_limit == 0)
        return;
    encode(cells, cols, reverse);
    Block block;
    if (m_lines.size() >= std::size_t(m_limit)) {
        // Full: the oldest line's block takes the new one.
        block = std::move(m_lines.front());
        m_lines.pop_front();
        m_bytes -= blockBytes(block);
    }
    // A reused block keeps its storage unless it is far larger than the line, so the bytes
    // counted stay near the bytes used.
    const std::size_t n = m_scratch.size();
    if (block.capacity() < n || block.capacity() > 2 * n) {
        Block fresh;
        fresh.reserve(n);
        block.swap(fresh);
    }
    block.assign(m_scratch.begin(), m_scratch.end());
    m_bytes += blockBytes(block);
    m_lines.push_back(std::move(block));
    while (m_bytes > m_byteBudget && !m_lines.empty()) {
        m_bytes -= blockBytes(m_lines.front());
        m_lines.pop_front();
    }
}

void TerminalHistory::read(int index, GridCell* out, int cols, const GridCell& blank) const {
    std::fill(out, out + std::max(0, cols), blank);
    if (index < 0 || index >= size())
        return;
    const Block& block = m_lines[std::size_t(index)];
    const bool narrow = block[0] & kNarrow;
    const int n = int(block[0] & ~kNarrow);
    const std::size_t runs = block[1];
    const int shown = std::min(n, cols);
    if (narrow) {
        for (int i = 0; i < shown; ++i)
            out[i].chars[0] = (block[kHeader + std::size_t(i) / 4] >> (8 * (i % 4))) & 0xFF;
    } else {
        for (int i = 0; i < shown; ++i)
            out[i].chars[0] = block[kHeader + std::size_t(i)];
    }
    const std::size_t runBase = kHeader + charWords(std::size_t(n), narrow);
    for (std::size_t r = 0; r < runs; ++r) {
        const std::uint32_t* run = &block[runBase + r * kRunWords];
        const int first = int(run[0] & 0xFFFF);
        const int end = r + 1 < runs ? int(run[kRunWords] & 0xFFFF) : n;
        for (int i = first; i < std::min(end, shown); ++i) {
            out[i].attrs = run[0] >> 16;
            out[i].fg = run[1];
            out[i].bg = run[2];
        }
    }
    for (std::size_t w = runBase + runs * kRunWords; w + 1 < block.size();) {
        const int col = int(block[w]);
        const std::size_t marks = block[w + 1];
        if (col < shown)
            for (std::size_t k = 0; k < marks && k + 1 < std::size_t(GridCell::kMaxChars); ++k)
                out[col].chars[k + 1] = block[w + 2 + k];
        w += 2 + marks;
    }
}

bool TerminalHistory::pop(GridCell* out, int cols, const GridCell& blank) {
    if (m_lines.empty())
        return false;
    read(size() - 1, out, cols, blank);
    m_bytes -= blockBytes(m_lines.back());
    m_lines.pop_back();
    return true;
}

void TerminalHistory::clear() {
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_bytes = 0;
}

}  // namespace varnu
