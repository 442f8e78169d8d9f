#pragma once

#include <cstdint>
#include <vector>

#include "platform/TerminalScreen.h"

namespace varnu {

// The scrollback: lines that left the top of the main screen, oldest first, at most
// `limit` of them (the oldest go first).
//
// A line is stored in one block of 32-bit words: the base character of each cell up to the
// last one that is not a plain blank, the runs of cells sharing colours and attributes
// (an `ls` line has a handful), then the combining marks of the few cells that have any.
// When the history is full, a new line reuses the block of the one it drops.
class TerminalHistory {
public:
    explicit TerminalHistory(int limit) : m_limit(limit > 0 ? limit : 0) {}

    int size() const { return m_count; }
    int limit() const { return m_limit; }

    // Keeps the first `cols` cells; `reverse` is the screen-wide reverse video mode, folded
    // into each cell's own.
    void push(const GridCell* cells, int cols, bool reverse);
    // Fills `cols` cells with line `index` (0 = oldest): cells past its end are `blank`.
    void read(int index, GridCell* out, int cols, const GridCell& blank) const;
    // Reads the newest line into `out` and drops it; false when the history is empty.
    bool pop(GridCell* out, int cols, const GridCell& blank);
    void clear();

private:
    std::size_t slot(int index) const { return (m_first + std::size_t(index)) % m_lines.size(); }

    int m_limit;
    std::vector<std::vector<std::uint32_t>> m_lines;  // a ring once it reaches the limit
    std::size_t m_first = 0;
    int m_count = 0;
};

}  // namespace varnu
