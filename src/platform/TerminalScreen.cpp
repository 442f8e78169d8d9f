#include "platform/TerminalScreen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace varnu {

std::uint32_t packColor(const VTermColor& color) {
    std::uint32_t v = color.type;
    if (VTERM_COLOR_IS_INDEXED(&color))
        return v | std::uint32_t(color.indexed.idx) << 8;
    return v | std::uint32_t(color.rgb.red) << 8 | std::uint32_t(color.rgb.green) << 16 |
           std::uint32_t(color.rgb.blue) << 24;
}

VTermColor unpackColor(std::uint32_t packed) {
    VTermColor c;
    std::memset(&c, 0, sizeof c);
    c.type = std::uint8_t(packed & 0xFF);
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        c.indexed.idx = std::uint8_t(packed >> 8);
    } else {
        c.rgb.red = std::uint8_t(packed >> 8);
        c.rgb.green = std::uint8_t(packed >> 16);
        c.rgb.blue = std::uint8_t(packed >> 24);
    }
    return c;
}

// libvterm calls back through plain C function pointers.
struct TerminalScreen::Callbacks {
    static TerminalScreen& self(void* user) { return *static_cast<TerminalScreen*>(user); }

    static int putGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        self(user).putGlyph(info->chars, info->width, info->protected_cell != 0, pos.row, pos.col);
        return 1;
    }
    static int moveCursor(VTermPos pos, VTermPos, int visible, void* user) {
        self(user).m_host.screenCursorMoved(pos.row, pos.col, visible != 0);
        return 1;
    }
    static int scrollRect(VTermRect r, int downward, int rightward, void* user) {
        self(user).scrollRect(r.start_row, r.end_row, r.start_col, r.end_col, downward, rightward);
        return 1;
    }
    static int moveRect(VTermRect dest, VTermRect src, void* user) {
        self(user).moveRect(dest.start_row, dest.end_row, dest.start_col, dest.end_col,
                            src.start_row, src.start_col);
        return 1;
    }
    static int erase(VTermRect r, int selective, void* user) {
        self(user).erase(r.start_row, r.end_row, r.start_col, r.end_col, selective != 0);
        return 1;
    }
    static int initPen(void*) { return 1; }
    static int setPenAttr(VTermAttr attr, VTermValue* val, void* user) {
        self(user).setPenAttr(int(attr), val);
        return 1;
    }
    static int setTermProp(VTermProp prop, VTermValue* val, void* user) {
        return self(user).setProperty(int(prop), val) ? 1 : 0;
    }
    static int bell(void* user) {
        self(user).m_host.screenBell();
        return 1;
    }
    static int resize(int rows, int cols, VTermPos* delta, void* user) {
        self(user).resize(rows, cols, &delta->row);
        return 1;
    }
    static int setLineInfo(int row, const VTermLineInfo* now, const VTermLineInfo* was,
                           void* user) {
        self(user).setLineInfo(row, now->doublewidth != 0, was->doublewidth != 0,
                               int(now->doubleheight), int(was->doubleheight));
        return 1;
    }
};

namespace {
const VTermStateCallbacks kStateCallbacks = {
    &TerminalScreen::Callbacks::putGlyph,    &TerminalScreen::Callbacks::moveCursor,
    &TerminalScreen::Callbacks::scrollRect,  &TerminalScreen::Callbacks::moveRect,
    &TerminalScreen::Callbacks::erase,       &TerminalScreen::Callbacks::initPen,
    &TerminalScreen::Callbacks::setPenAttr,  &TerminalScreen::Callbacks::setTermProp,
    &TerminalScreen::Callbacks::bell,        &TerminalScreen::Callbacks::resize,
    &TerminalScreen::Callbacks::setLineInfo,
};
}  // namespace

TerminalScreen::TerminalScreen(VTermState* state, int rows, int cols, Host& host)
    : m_state(state), m_host(host), m_rows(rows), m_cols(cols) {
    for (Buffer* b : {&m_main, &m_alt}) {
        b->cells.assign(std::size_t(rows) * std::size_t(cols), GridCell{});
        b->rowAt.resize(std::size_t(rows));
        for (int r = 0; r < rows; ++r)
            b->rowAt[std::size_t(r)] = r;
    }
    vterm_state_set_callbacks(m_state, &kStateCallbacks, this);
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
    m_lastGlyphWidth = width;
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
    damage(row, row + 1);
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

void TerminalScreen::scrollRect(int startRow, int endRow, int startCol, int endCol, int downward,
                                int rightward) {
    startRow = std::max(0, startRow);
    endRow = std::min(endRow, m_rows);
    startCol = std::max(0, startCol);
    endCol = std::min(endCol, m_cols);
    if (startRow >= endRow || startCol >= endCol)
        return;
    if (std::abs(downward) >= endRow - startRow || std::abs(rightward) >= endCol - startCol) {
        erase(startRow, endRow, startCol, endCol, false);
        return;
    }
    int destRow = startRow, destEndRow = endRow, srcRow = startRow;
    if (downward >= 0) {
        destEndRow = endRow - downward;
        srcRow = startRow + downward;
    } else {
        destRow = startRow - downward;
        srcRow = startRow;
    }
    int destCol = startCol, destEndCol = endCol, srcCol = startCol;
    if (rightward >= 0) {
        destEndCol = endCol - rightward;
        srcCol = startCol + rightward;
    } else {
        destCol = startCol - rightward;
        srcCol = startCol;
    }
    moveRect(destRow, destEndRow, destCol, destEndCol, srcRow, srcCol);

    if (downward > 0)
        startRow = endRow - downward;
    else if (downward < 0)
        endRow = startRow - downward;
    if (rightward > 0)
        startCol = endCol - rightward;
    else if (rightward < 0)
        endCol = startCol - rightward;
    erase(startRow, endRow, startCol, endCol, false);
}

void TerminalScreen::erase(int startRow, int endRow, int startCol, int endCol, bool selective) {
    startRow = std::max(0, startRow);
    endRow = std::min(endRow, m_rows);
    startCol = std::max(0, startCol);
    endCol = std::min(endCol, m_cols);
    if (startRow >= endRow || startCol >= endCol)
        return;
    for (int r = startRow; r < endRow; ++r) {
        GridCell* c = at(r, startCol);
        for (int col = startCol; col < endCol; ++col, ++c) {
            if (selective && (c->attrs & GridCell::kProtected))
                continue;
            c->chars[0] = 0;
            c->fg = m_pen.fg;
            c->bg = m_pen.bg;
            c->attrs = m_pen.attrs;
        }
    }
    damage(startRow, endRow);
}

void TerminalScreen::setPenAttr(int attr, const void* value) {
    const auto* v = static_cast<const VTermValue*>(value);
    auto flag = [this](std::uint32_t bit, bool on) {
        m_pen.attrs = on ? (m_pen.attrs | bit) : (m_pen.attrs & ~bit);
    };
    switch (VTermAttr(attr)) {
        case VTERM_ATTR_BOLD:
            flag(GridCell::kBold, v->boolean != 0);
            break;
        case VTERM_ATTR_UNDERLINE:
            m_pen.attrs = (m_pen.attrs & ~std::uint32_t(GridCell::kUnderlineMask)) |
                          ((std::uint32_t(v->number) & 3u) << GridCell::kUnderlineShift);
            break;
        case VTERM_ATTR_ITALIC:
            flag(GridCell::kItalic, v->boolean != 0);
            break;
        case VTERM_ATTR_BLINK:
            flag(GridCell::kBlink, v->boolean != 0);
            break;
        case VTERM_ATTR_REVERSE:
            flag(GridCell::kReverse, v->boolean != 0);
            break;
        case VTERM_ATTR_STRIKE:
            flag(GridCell::kStrike, v->boolean != 0);
            break;
        case VTERM_ATTR_FONT:
            m_pen.attrs = (m_pen.attrs & ~std::uint32_t(GridCell::kFontMask)) |
                          ((std::uint32_t(v->number) & 15u) << GridCell::kFontShift);
            break;
        case VTERM_ATTR_FOREGROUND:
            m_pen.fg = packColor(v->color);
            break;
        case VTERM_ATTR_BACKGROUND:
            m_pen.bg = packColor(v->color);
            break;
        default:
            break;
    }
}

bool TerminalScreen::setProperty(int prop, const void* value) {
    const auto* v = static_cast<const VTermValue*>(value);
    switch (VTermProp(prop)) {
        case VTERM_PROP_ALTSCREEN:
            m_buffer = v->boolean ? &m_alt : &m_main;
            // Entering, the state erases the grid (which damages it); leaving does not.
            if (!v->boolean)
                damage(0, m_rows);
            break;
        case VTERM_PROP_REVERSE:
            m_globalReverse = v->boolean != 0;
            damage(0, m_rows);
            break;
        default:
            break;
    }
    m_host.screenProperty(prop, value);
    return true;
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

void TerminalScreen::resize(int newRows, int newCols, int* deltaRow) {
    const bool alt = altScreen();
    const int oldRows = m_rows;
    const int oldCols = m_cols;

    if (!alt && newRows < oldRows) {
        // Fewer rows: the lines above the cursor that no longer fit go to the history, as
        // many as the blank rows at the bottom cannot absorb. The cursor's own line stays:
        // what is below it and does not fit is cut.
        VTermPos cursor;
        vterm_state_get_cursorpos(m_state, &cursor);
        int r = oldRows - 1;
        for (; r >= newRows; --r)
            if (!rowIsBlankFrom(r, 0) || cursor.row == r)
                break;
        const int push = std::min(r + 1 - newRows, std::clamp(cursor.row, 0, oldRows - 1));
        if (push > 0) {
            scrollRect(0, oldRows, 0, oldCols, push, 0);
            *deltaRow -= push;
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
            ++*deltaRow;
        }
        damage(oldRows, newRows);
    }
}

void TerminalScreen::setLineInfo(int row, bool doubleWidth, bool wasDoubleWidth, int doubleHeight,
                                 int wasDoubleHeight) {
    if (doubleWidth == wasDoubleWidth && doubleHeight == wasDoubleHeight)
        return;
    damage(row, row + 1);
    // A double-width line shows half as many cells: the right half is cleared.
    if (doubleWidth)
        erase(row, row + 1, m_cols / 2, m_cols, false);
}

}  // namespace varnu
