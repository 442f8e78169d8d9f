#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/TerminalScreen.h"

namespace varnu {

// The scrollback: lines that left the top of the main screen, oldest first, at most
// `limit` of them and at most `byteBudget` bytes of them (the oldest go first). The line
// limit alone lets a wide, colourful output hold far more than a plain one: 10,000 lines of
// 400 cells, each in its own colour, would hold well over 100 MB.
//
// A line is stored in one block of 32-bit words: the base character of each cell up to the
// last one that is not a plain blank (a byte each when all are below 256), the runs of cells
// sharing colours and attributes (an `ls` line has a handful), then the combining marks of the few
// cells that have any. When the history is full, a new line reuses the block of the one it drops.
class TerminalHistory {
public:
    // With the grids of a large window (two of them, main and alternate), a terminal stays
    // near 32 MB.
    static constexpr std::size_t kDefaultByteBudget = 24u << 20;

    explicit TerminalHistory(int limit, std::size_t byteBudget = kDefaultByteBudget)
        : m_limit(limit > 0 ? limit : 0), m_byteBudget(byteBudget) {}

    int size() const { return int(m_lines.size()); }
    int limit() const { return m_limit; }
    // What the kept lines take on the heap, as counted against the budget.
    std::size_t bytes() const { return m_bytes; }

    // Keeps the first `cols` cells; `reverse` is the screen-wide reverse video mode, folded
    // into each cell's own.
    void push(const GridCell* cells, int cols, bool reverse);
    // Fills `cols` cells with line `index` (0 = oldest): cells past its end are `blank`.
    void read(int index, GridCell* out, int cols, const GridCell& blank) const;
    // Reads the newest line into `out` and drops it; false when the history is empty.
    bool pop(GridCell* out, int cols, const GridCell& blank);
    void clear();

private:
    using Block = std::vector<std::uint32_t>;
    static std::size_t blockBytes(const Block& block);
    void encode(const GridCell* cells, int cols, bool reverse);

    int m_limit;
    std::size_t m_byteBudget;
    std::size_t m_bytes = 0;
    std::deque<Block> m_lines;
    Block m_scratch;  // the line being encoded, before it is copied to a block of its size
};

}  // namespace varnu
