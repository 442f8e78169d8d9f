#include "platform/TerminalState.h"

#include <QStringDecoder>

#include <algorithm>

#include "platform/TerminalCharWidth.h"

namespace varnu {

namespace {
// DEC special graphics for 0x5F to 0x7E: line drawing and a few symbols.
constexpr char16_t kDecGraphics[32] = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7};

constexpr int kTabWidth = 8;
// Below this every character takes a cell of its own: no combining mark, no wide one.
constexpr char32_t kFirstMark = 0x300;

bool isPlainAscii(char32_t cp) {
    return cp >= 0x20 && cp < 0x7F;
}
}  // namespace

TerminalState::TerminalState(TerminalScreen& screen, Host& host) : m_screen(screen), m_host(host) {
    m_bottom = rows();
    m_right = cols();
    resetTabs(0);
    updatePen();
}

void TerminalState::resetTabs(int from) {
    m_tabs.resize(std::size_t(cols()));
    for (int c = from; c < cols(); ++c)
        m_tabs[std::size_t(c)] = c > 0 && c % kTabWidth == 0;
}

void TerminalState::updatePen() {
    m_screen.setPen(m_pen);
}

void TerminalState::resetMargins() {
    m_top = 0;
    m_bottom = rows();
    m_left = 0;
    m_right = cols();
}

void TerminalState::reset() {
    m_screen.setAltScreen(false);
    m_screen.setReverseVideo(false);
    softReset();
    m_appCursorKeys = false;
    m_bracketedPaste = false;
    m_mouseTracking = MouseTracking::Off;
    m_mouseSgr = false;
    m_newlineMode = false;
    m_sideMarginMode = false;
    m_cursorShape = CursorShape::Block;
    m_cursorBlink = true;
    resetMargins();
    resetTabs(0);
    m_lastWidth = 0;
    m_lastRow = m_lastCol = -1;
    m_screen.erase(0, rows(), 0, cols(), false);
    m_row = m_col = 0;
    m_pendingWrap = false;
}

// DECSTR: the modes and pen back to their defaults, the screen left as it is.
void TerminalState::softReset() {
    m_cursorVisible = true;
    m_originMode = false;
    m_autowrap = true;
    m_insertMode = false;
    m_appCursorKeys = false;
    m_top = 0;
    m_bottom = rows();
    m_left = 0;
    m_right = cols();
    m_pen = GridCell{};
    m_protected = false;
    updatePen();
    m_graphics = {};
    m_shift = 0;
    m_saved = Saved{};
}

void TerminalState::resize(int newRows, int newCols) {
    const int oldRows = rows();
    const int oldCols = cols();
    const bool shrinks = newRows < oldRows || newCols < oldCols;
    const int delta = m_screen.resize(newRows, newCols, m_row);
    m_row += delta;
    // A region set for the old size means nothing now: programs set it again when told
    // the new size. On a bigger grid a full-size region grows with it.
    if (shrinks || m_bottom == oldRows)
        m_bottom = newRows;
    if (shrinks || m_right == oldCols)
        m_right = newCols;
    if (shrinks)
        m_top = m_left = 0;
    const int oldTabCols = int(m_tabs.size());
    resetTabs(std::min(oldTabCols, newCols));
    if (m_col >= newCols)
        m_pendingWrap = false;
    m_lastRow = m_lastCol = -1;
    clampCursor();
}

void TerminalState::clampCursor() {
    m_row = std::clamp(m_row, 0, rows() - 1);
    m_col = std::clamp(m_col, 0, cols() - 1);
}

void TerminalState::moveTo(int row, int col) {
    m_pendingWrap = false;
    if (m_originMode) {
        m_row = std::clamp(m_top + row, m_top, m_bottom - 1);
        m_col = std::clamp(m_left + col, m_left, m_right - 1);
    } else {
        m_row = row;
        m_col = col;
    }
    clampCursor();
}

// ---- text ----

void TerminalState::text(const char32_t* cps, int count) {
    m_textFirstRow = m_row;
    m_textEndRow = m_row + 1;
    // Most runs between two sequences are plain ASCII that fits the rest of the row: written
    // into the row in one call, as the run below would write them.
    if (!m_insertMode && !m_pendingWrap && !m_graphics[std::size_t(m_shift)] &&
        count <= cols() - m_col && std::all_of(cps, cps + count, isPlainAscii)) {
        putAsciiRun(cps, count);
        flushTextDamage();
        return;
    }
    int i = 0;
    // Marks at the start of a run join the character before them, if the cursor has
    // not moved away from it.
    if (cps[0] >= kFirstMark && terminalCharWidth(cps[0]) == 0 && m_lastRow == m_row &&
        ((m_col == m_lastCol + m_lastWidth) || (m_pendingWrap && m_col == m_lastCol))) {
        int n = 0;
        while (n < GridCell::kMaxChars && m_lastChars[std::size_t(n)] != 0)
            ++n;
        for (; i < count && terminalCharWidth(cps[i]) == 0; ++i)
            if (n < GridCell::kMaxChars)
                m_lastChars[std::size_t(n++)] = std::uint32_t(cps[i]);
        m_screen.putGlyph(m_lastChars.data(), m_lastWidth, m_protected, m_lastRow, m_lastCol);
    }
    std::array<std::uint32_t, GridCell::kMaxChars> chars{};
    while (i < count) {
        if (const int n = asciiRunAt(cps + i, count - i); n > 0) {
            putAsciiRun(cps + i, n);
            i += n;
            continue;
        }
        char32_t base = cps[i++];
        if (m_graphics[std::size_t(m_shift)] && base >= 0x5F && base <= 0x7E)
            base = kDecGraphics[base - 0x5F];
        chars[0] = std::uint32_t(base);
        int n = 1;
        for (; i < count && n < GridCell::kMaxChars && terminalCharWidth(cps[i]) == 0; ++i)
            chars[std::size_t(n++)] = std::uint32_t(cps[i]);
        if (n < GridCell::kMaxChars)
            chars[std::size_t(n)] = 0;
        putChar(chars.data(), terminalCharWidth(base));
    }
    flushTextDamage();
}

// How many of the characters at `cps` can be written as one run: plain ASCII in the normal
// character set, written over rather than inserted, one cell each, no wrap pending, as many
// as fit before the row's edge; the last one keeps a combining mark after it to the
// character-by-character path. 0 when the run would change nothing of that path's work.
int TerminalState::asciiRunAt(const char32_t* cps, int count) const {
    if (m_insertMode || m_pendingWrap || m_graphics[std::size_t(m_shift)] || !isPlainAscii(cps[0]))
        return 0;
    const int room = cols() - m_col;
    int n = 1;
    while (n < count && n < room && isPlainAscii(cps[n]))
        ++n;
    if (n < count && cps[n] >= kFirstMark && terminalCharWidth(cps[n]) == 0)
        --n;
    return n;
}

// Writes what asciiRunAt measured, leaving the cursor, the pending wrap and the last
// character as writing them one by one would.
void TerminalState::putAsciiRun(const char32_t* cps, int n) {
    m_screen.putAsciiRun(cps, n, m_protected, m_row, m_col);
    m_textFirstRow = std::min(m_textFirstRow, m_row);
    m_textEndRow = std::max(m_textEndRow, m_row + 1);
    const int last = m_col + n - 1;
    m_lastChars[0] = std::uint32_t(cps[n - 1]);
    m_lastChars[1] = 0;
    m_lastWidth = 1;
    m_lastRow = m_row;
    m_lastCol = last;
    if (last + 1 >= cols()) {
        m_col = last;
        if (m_autowrap)
            m_pendingWrap = true;
    } else {
        m_col = last + 1;
    }
}

void TerminalState::flushTextDamage() {
    m_screen.damageRows(std::max(0, m_textFirstRow), std::min(rows(), m_textEndRow));
}

void TerminalState::putChar(const std::uint32_t* chars, int width) {
    const int edge = cols();
    if (m_pendingWrap || m_col + width > edge) {
        if (m_autowrap || m_pendingWrap) {
            flushTextDamage();
            linefeed();
            m_col = 0;
            m_textFirstRow = m_row;
            m_textEndRow = m_row + 1;
        } else {
            m_col = std::max(0, edge - width);
        }
        m_pendingWrap = false;
    }
    if (m_insertMode && width > 0)
        m_screen.scrollRect(m_row, m_row + 1, m_col, edge, 0, -width);
    m_screen.putGlyph(chars, width, m_protected, m_row, m_col);
    m_textFirstRow = std::min(m_textFirstRow, m_row);
    m_textEndRow = std::max(m_textEndRow, m_row + 1);
    int k = 0;
    for (; k < GridCell::kMaxChars && chars[k]; ++k)
        m_lastChars[std::size_t(k)] = chars[k];
    if (k < GridCell::kMaxChars)
        m_lastChars[std::size_t(k)] = 0;
    m_lastWidth = width;
    m_lastRow = m_row;
    m_lastCol = m_col;
    if (m_col + width >= edge) {
        if (m_autowrap)
            m_pendingWrap = true;
    } else {
        m_col += width;
    }
}

// ---- controls ----

void TerminalState::linefeed() {
    if (m_row == m_bottom - 1)
        m_screen.scrollRect(m_top, m_bottom, m_left, m_right, 1, 0);
    else if (m_row < rows() - 1)
        ++m_row;
}

void TerminalState::reverseIndex() {
    if (m_row == m_top)
        m_screen.scrollRect(m_top, m_bottom, m_left, m_right, -1, 0);
    else if (m_row > 0)
        --m_row;
}

void TerminalState::carriageReturn() {
    m_col = (m_sideMarginMode && m_col >= m_left) ? m_left : 0;
}

void TerminalState::tab(int count, int direction) {
    while (count > 0) {
        if (direction > 0) {
            if (m_col >= cols() - 1)
                return;
            ++m_col;
        } else {
            if (m_col < 1)
                return;
            --m_col;
        }
        if (m_tabs[std::size_t(m_col)])
            --count;
    }
}

void TerminalState::control(char32_t code) {
    switch (code) {
        case 0x07:
            m_host.stateBell();
            return;
        case 0x08:
            m_pendingWrap = false;
            if (m_col > 0)
                --m_col;
            return;
        case 0x09:
            m_pendingWrap = false;
            tab(1, +1);
            return;
        case 0x0A:
        case 0x0B:
        case 0x0C:
            m_pendingWrap = false;
            linefeed();
            if (m_newlineMode)
                carriageReturn();
            return;
        case 0x0D:
            m_pendingWrap = false;
            carriageReturn();
            return;
        case 0x0E:
            m_shift = 1;
            return;
        case 0x0F:
            m_shift = 0;
            return;
        case 0x84:  // IND
            m_pendingWrap = false;
            linefeed();
            return;
        case 0x85:  // NEL
            m_pendingWrap = false;
            linefeed();
            carriageReturn();
            return;
        case 0x88:  // HTS
            m_tabs[std::size_t(m_col)] = true;
            return;
        case 0x8D:  // RI
            m_pendingWrap = false;
            reverseIndex();
            return;
        default:
            return;
    }
}

void TerminalState::escape(const TerminalParser::Sequence& s) {
    const int inter = s.intermediate();
    if (inter == 0) {
        switch (s.final) {
            case '7':
                save();
                return;
            case '8':
                restore();
                return;
            case 'c':
                reset();
                return;
            case 'D':
                control(0x84);
                return;
            case 'E':
                control(0x85);
                return;
            case 'H':
                control(0x88);
                return;
            case 'M':
                control(0x8D);
                return;
            default:
                return;
        }
    }
    if (inter == '#') {
        switch (s.final) {
            case '8': {  // DECALN: the screen filled with E
                const std::uint32_t e[] = {'E', 0};
                for (int r = 0; r < rows(); ++r)
                    for (int c = 0; c < cols(); ++c)
                        m_screen.putGlyph(e, 1, m_protected, r, c);
                m_screen.damageRows(0, rows());
                return;
            }
            case '3':
            case '4':
            case '6':
                m_screen.setDoubleWidth(m_row);
                m_col = std::min(m_col, std::max(0, cols() / 2 - 1));
                m_pendingWrap = false;
                return;
            default:
                return;
        }
    }
    if (inter == '(' || inter == ')')
        m_graphics[inter == '(' ? 0 : 1] = s.final == '0';
}

void TerminalState::save() {
    m_saved.row = m_row;
    m_saved.col = m_col;
    m_saved.pendingWrap = m_pendingWrap;
    m_saved.pen = m_pen;
    m_saved.protectedPen = m_protected;
    m_saved.originMode = m_originMode;
    m_saved.graphics = m_graphics;
    m_saved.shift = m_shift;
}

// A cursor saved on a bigger grid comes back inside the present one.
void TerminalState::restore() {
    m_row = m_saved.row;
    m_col = m_saved.col;
    m_pendingWrap = m_saved.pendingWrap;
    m_pen = m_saved.pen;
    m_protected = m_saved.protectedPen;
    m_originMode = m_saved.originMode;
    m_graphics = m_saved.graphics;
    m_shift = m_saved.shift;
    updatePen();
    if (m_row >= rows() || m_col >= cols())
        m_pendingWrap = false;
    clampCursor();
}

// Entering clears the alternate grid, also when already on it.
void TerminalState::setAltScreen(bool on, bool clear) {
    if (on != altScreen())
        m_screen.setAltScreen(on);
    if (on && clear)
        m_screen.erase(0, rows(), 0, cols(), false);
}

// ---- strings ----

void TerminalState::osc(QByteArrayView data) {
    const qsizetype semi = data.indexOf(';');
    if (semi < 0)
        return;
    const QByteArrayView command = data.first(semi);
    if (command == "0" || command == "2")
        m_host.stateTitle(QString::fromUtf8(data.sliced(semi + 1)));
    else if (command == "52")
        clipboard(data.sliced(semi + 1));
}

// "52;<targets>;<base64>": a program sets the clipboard. A read ("?") is never answered:
// what the person copied elsewhere is not the program's to see. Text that is not strict
// base64 of UTF-8 is ignored.
void TerminalState::clipboard(QByteArrayView request) {
    const qsizetype semi = request.indexOf(';');
    if (semi < 0)
        return;
    const QByteArrayView payload = request.sliced(semi + 1);
    if (payload == "?")
        return;
    const auto decoded = QByteArray::fromBase64Encoding(
        payload.toByteArray(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return;
    m_host.stateClipboard(*decoded);
}

void TerminalState::dcs(QByteArrayView data) {
    if (data.startsWith("$q"))
        reportSetting(data.sliced(2));
}

}  // namespace varnu
