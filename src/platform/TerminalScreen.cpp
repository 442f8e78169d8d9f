#include "platform/TerminalScreen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace varnu {

TerminalScreen::TerminalScreen(int rows, int cols, Host& host)
    : m_host(host), m_rows(rows), m_cols(cols) {
    for (Buffer* b : {&m_main, &m_alt}) {
        b->cells.assign(std::size_t(rows) * std::size_t(cols), GridCell{});
        b->rowAt.resize(std::size_t(rows));
        for (int r = 0; r < rows; ++r)
            b->rowAt[std::size_t(r)] = r;
    }
}

const GridCell* TerminalScreen::cell(int row, int col) const {
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        return nullptr;
    return this->row(row) + col;
}

const GridCell* TerminalScreen::row(int row) const {
    return &m_buffer->cells[std::size_t(m_buffer->rowAt[std::size_t(row)]) * std::size_t(m_cols)];
}

void TerminalScreen::putGlyph(const std::uint32_t* chars, int width, bool protectedCell, int row,
                              int col) {
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        return;
    GridCell* c = at(row, col);
    int i = 0;
    for (; i < GridCell::kMaxChars && chars[i]; ++i)
        c->chars[std::size_t(i)] = chars[i];
    if (i < GridCell::kMaxChars)
        c->chars[std::size_t(i)] = 0;
    c->fg = m_pen.fg;
    c->bg = m_pen.bg;
    c->attrs = (m_pen.attrs & ~std::uint32_t(GridCell::kProtected)) |
               (protectedCell ? std::uint32_t(GridCell::kProtected) : 0);
    // The second half of a wide character: a marker in the pen of its first half. Its
    // protection is its own (selective erase clears an unprotected half).
    for (int k = 1; k < width && col + k < m_cols; ++k) {
        GridCell* tail = at(row, col + k);
        tail->chars[0] = GridCell::kWideTail;
        tail->chars[1] = 0;
        tail->fg = c->fg;
        tail->bg = c->bg;
        tail->attrs = (c->attrs & ~std::uint32_t(GridCell::kProtected)) |
                      (tail->attrs & GridCell::kProtected);
    }
}

void TerminalScreen::putAsciiRun(const char32_t* chars, int count, bool protectedCell, int row,
                                 int col) {
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        return;
    const int n = std::min(count, m_cols - col);
    const std::uint32_t attrs = (m_pen.attrs & ~std::uint32_t(GridCell::kProtected)) |
                                (protectedCell ? std::uint32_t(GridCell::kProtected) : 0);
    const std::uint32_t fg = m_pen.fg;
    const std::uint32_t bg = m_pen.bg;
    GridCell* c = at(row, col);
    for (int k = 0; k < n; ++k, ++c) {
        c->chars[0] = std::uint32_t(chars[k]);
        c->chars[1] = 0;
        c->fg = fg;
        c->bg = bg;
        c->attrs = attrs;
    }
}

void TerminalScreen::moveRect(int destRow, int destEndRow, int destCol, int destEndCol, int srcRow,
                              int srcCol) {
    // Rows leaving the top of the main grid over its whole width go to the history.
    if (destRow == 0 && destCol == 0 && destEndCol == m_cols && m_buffer == &m_main)
        for (int r = 0; r < std::min(srcRow, m_rows); ++r)
            m_host.screenPushLine(row(r), m_cols, m_globalReverse);

    // The state keeps a scroll region set before the grid got smaller: only what lies on
    // the grid moves.
    const int rows = std::min({destEndRow, m_rows - srcRow + destRow, m_rows}) - destRow;
    const int cols = std::min({destEndCol, m_cols - srcCol + destCol, m_cols}) - destCol;
    if (rows <= 0 || cols <= 0 || destRow < 0 || srcRow < 0 || destCol < 0 || srcCol < 0)
        return;
    std::vector<int>& rowAt = m_buffer->rowAt;
    if (destCol == 0 && srcCol == 0 && cols == m_cols) {
        // Whole rows: renumber them. The rows the move uncovers are left holding what was
        // overwritten; the caller erases them.
        const auto base = rowAt.begin();
        if (srcRow > destRow)
            std::rotate(base + destRow, base + srcRow, base + srcRow + rows);
        else if (srcRow < destRow)
            std::rotate(base + srcRow, base + srcRow + rows, base + destRow + rows);
    } else {
        const bool upward = srcRow > destRow;
        for (int i = 0; i < rows; ++i) {
            const int k = upward ? i : rows - 1 - i;
            std::memmove(at(destRow + k, destCol), at(srcRow + k, srcCol),
                         std::size_t(cols) * sizeof(GridCell));
        }
    }
    damage(destRow, destRow + rows);
}

namespace {
// Scrolling the span [start, end) of one axis by `by` (positive: toward its start): the kept
// part lands on [dest, destEnd) from `src`, and leaves [clear, clearEnd) to be cleared (the
// whole span when the other axis alone moves).
struct TerminalScrollAxis {
    int dest = 0, destEnd = 0, src = 0;
    int clear = 0, clearEnd = 0;
};

TerminalScrollAxis terminalScrollAxis(int start, int end, int by) {
    if (by >= 0)
        return {start, end - by, start + by, by > 0 ? end - by : start, end};
    return {start - by, end, start, start, start - by};
}
}  // namespace

bool TerminalScreen::clip(int& startRow, int& endRow, int& startCol, int& endCol) const {
    startRow = std::max(0, startRow);
    endRow = std::min(endRow, m_rows);
    startCol = std::max(0, startCol);
    endCol = std::min(endCol, m_cols);
    return startRow < endRow && startCol < endCol;
}

void TerminalScreen::scrollRect(int startRow, int endRow, int startCol, int endCol, int downward,
                                int rightward) {
    if (!clip(startRow, endRow, startCol, endCol))
        return;
    if (std::abs(downward) >= endRow - startRow || std::abs(rightward) >= endCol - startCol) {
        erase(startRow, endRow, startCol, endCol, false);
        return;
    }
    const TerminalScrollAxis rows = terminalScrollAxis(startRow, endRow, downward);
    const TerminalScrollAxis cols = terminalScrollAxis(startCol, endCol, rightward);
    moveRect(rows.dest, rows.destEnd, cols.dest, cols.destEnd, rows.src, cols.src);
    erase(rows.clear, rows.clearEnd, cols.clear, cols.clearEnd, false);
}

void TerminalScreen::erase(int startRow, int endRow, int startCol, int endCol, bool selective) {
    if (!clip(startRow, endRow, startCol, endCol))
        return;
    if (selective) {
        for (int r = startRow; r < endRow; ++r) {
            GridCell* c = at(r, startCol);
            for (int col = startCol; col < endCol; ++col, ++c) {
                if (c->attrs & GridCell::kProtected)
                    continue;
                c->chars[0] = 0;
                c->fg = m_pen.fg;
                c->bg = m_pen.bg;
                c->attrs = m_pen.attrs;
            }
        }
    } else {
        // Every erased cell is the same blank: copied from a row made once per pen.
        const GridCell* blank = blankRow() + startCol;
        const std::size_t count = std::size_t(endCol - startCol);
        for (int r = startRow; r < endRow; ++r)
            std::memcpy(static_cast<void*>(at(r, startCol)), blank, count * sizeof(GridCell));
    }
    damage(startRow, endRow);
}

const GridCell* TerminalScreen::blankRow() {
    const bool stale = m_blank.size() != std::size_t(m_cols) || m_blank.front().fg != m_pen.fg ||
                       m_blank.front().bg != m_pen.bg || m_blank.front().attrs != m_pen.attrs;
    if (stale) {
        GridCell blank;
        blank.fg = m_pen.fg;
        blank.bg = m_pen.bg;
        blank.attrs = m_pen.attrs;
        m_blank.assign(std::size_t(m_cols), blank);
    }
    return m_blank.data();
}

void TerminalScreen::setAltScreen(bool alt) {
    m_buffer = alt ? &m_alt : &m_main;
    damage(0, m_rows);
}

void TerminalScreen::setReverseVideo(bool on) {
    if (on == m_globalReverse)
        return;
    m_globalReverse = on;
    damage(0, m_rows);
}

bool TerminalScreen::rowIsBlankFrom(int row, int col) const {
    const GridCell* c = this->row(row);
    for (; col < m_cols; ++col)
        if (c[col].chars[0] != 0)
            return false;
    return true;
}

void TerminalScreen::reshape(Buffer& buffer, int newRows, int newCols) {
    GridCell blank;
    blank.fg = m_pen.fg;
    blank.bg = m_pen.bg;
    blank.attrs = m_pen.attrs;
    std::vector<GridCell> cells(std::size_t(newRows) * std::size_t(newCols), blank);
    const int keepRows = std::min(newRows, m_rows);
    const int keepCols = std::min(newCols, m_cols);
    for (int r = 0; r < keepRows; ++r)
        std::copy_n(&buffer.cells[std::size_t(buffer.rowAt[std::size_t(r)]) * std::size_t(m_cols)],
                    keepCols, &cells[std::size_t(r) * std::size_t(newCols)]);
    buffer.cells = std::move(cells);
    buffer.rowAt.resize(std::size_t(newRows));
    for (int r = 0; r < newRows; ++r)
        buffer.rowAt[std::size_t(r)] = r;
}

int TerminalScreen::resize(int newRows, int newCols, int cursorRow) {
    int delta = 0;
    const bool alt = altScreen();
    const int oldRows = m_rows;
    const int oldCols = m_cols;

    if (!alt && newRows < oldRows) {
        // Fewer rows: the lines above the cursor that no longer fit go to the history, as
        // many as the blank rows at the bottom cannot absorb. The cursor's own line stays:
        // what is below it and does not fit is cut.
        int r = oldRows - 1;
        for (; r >= newRows; --r)
            if (!rowIsBlankFrom(r, 0) || cursorRow == r)
                break;
        const int push = std::min(r + 1 - newRows, std::clamp(cursorRow, 0, oldRows - 1));
        if (push > 0) {
            scrollRect(0, oldRows, 0, oldCols, push, 0);
            delta -= push;
        }
    }

    reshape(m_main, newRows, newCols);
    reshape(m_alt, newRows, newCols);
    m_rows = newRows;
    m_cols = newCols;

    if (newCols > oldCols)
        damage(0, std::min(oldRows, newRows));

    if (newRows > oldRows) {
        // More rows: lines come back from the history above what is shown.
        for (int left = newRows - oldRows; !alt && left > 0; --left) {
            m_popped.assign(std::size_t(m_cols), GridCell{});
            if (!m_host.screenPopLine(m_popped.data(), m_cols))
                break;
            scrollRect(0, m_rows, 0, m_cols, -1, 0);
            for (int col = 0; col < m_cols; ++col) {
                const GridCell& src = m_popped[std::size_t(col)];
                GridCell* dst = at(0, col);
                for (int k = 0; k < GridCell::kMaxChars; ++k) {
                    dst->chars[std::size_t(k)] = src.chars[std::size_t(k)];
                    if (!src.chars[std::size_t(k)])
                        break;
                }
                dst->fg = src.fg;
                dst->bg = src.bg;
                // The history holds reverse video folded in; the grid holds it apart.
                dst->attrs = (src.attrs & GridCell::kDrawnMask) ^
                             (m_globalReverse ? std::uint32_t(GridCell::kReverse) : 0);
                if (src.chars[0] != GridCell::kWideTail && col + 1 < m_cols &&
                    m_popped[std::size_t(col) + 1].chars[0] == GridCell::kWideTail) {
                    GridCell* tail = at(0, col + 1);
                    tail->chars[0] = GridCell::kWideTail;
                    tail->chars[1] = 0;
                    tail->fg = dst->fg;
                    tail->bg = dst->bg;
                    tail->attrs = dst->attrs;
                    ++col;
                }
            }
            damage(0, 1);
            ++delta;
        }
        damage(oldRows, newRows);
    }
    return delta;
}

void TerminalScreen::setDoubleWidth(int row) {
    erase(row, row + 1, m_cols / 2, m_cols, false);
}

}  // namespace varnu
