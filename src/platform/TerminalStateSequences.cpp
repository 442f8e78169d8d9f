// The control sequences (CSI) a terminal acts on, the modes and the answers to queries.
#include <QList>
#include <algorithm>

#include "platform/TerminalState.h"

namespace varnu {

namespace {
// The underline style is a small number held in a bit field of the attributes, not a flag. These
// are the styles 1 and 2 shifted into place, so they can be merged into the attributes or compared
// with them once masked by kUnderlineMask.
constexpr std::uint32_t kUnderlineSingle = 1u << GridCell::kUnderlineShift;
constexpr std::uint32_t kUnderlineDouble = 2u << GridCell::kUnderlineShift;

QByteArray number(int n) {
    return QByteArray::number(n);
}
}  // namespace

// Sorts a sequence by leader, then by intermediate, then by final byte. Each prefixed form returns
// from its own block, so an unknown one is dropped and never taken for the plain sequence with the
// same final: "CSI ? 6 n" and "CSI 6 n" get different answers. Only sequences with neither prefix
// reach the last switch and the cursor check after it.
void TerminalState::csi(const TerminalParser::Sequence& s) {
    // Colours and attributes, the sequence dense output is made of, first: they move no
    // cursor, so nothing below (the leaders, the dispatch, the cursor's bounds) applies.
    if (s.final == 'm' && s.leader == 0 && s.intermediateCount == 0) {
        selectGraphicRendition(s);
        return;
    }
    const int inter = s.intermediate();
    if (inter < 0)
        return;
    const int n = s.param(0, 1, true);  // a count: missing and 0 are 1
    if (s.leader == '?') {
        switch (s.final) {
            case 'h':
            case 'l':
                // One sequence may carry several modes; they are applied from left to right, so
                // "CSI ? 1049;25 h" switches the screen and then shows the cursor.
                if (inter == 0)
                    for (int i = 0; i < s.count; ++i)
                        setPrivateMode(s.param(i, 0), s.final == 'h');
                break;
            case 'J':
            case 'K': {  // selective erase: protected cells stay
                const int mode = s.param(0, 0);
                if (s.final == 'K') {
                    if (mode == 0)
                        m_screen.erase(m_row, m_row + 1, m_col, cols(), true);
                    else if (mode == 1)
                        m_screen.erase(m_row, m_row + 1, 0, m_col + 1, true);
                    else if (mode == 2)
                        m_screen.erase(m_row, m_row + 1, 0, cols(), true);
                } else if (mode == 0) {
                    // Ranges are half-open, so an erase to the end takes two rectangles: the rest
                    // of the cursor's row, then the full rows below it. On the last row the second
                    // one is empty.
                    m_screen.erase(m_row, m_row + 1, m_col, cols(), true);
                    m_screen.erase(m_row + 1, rows(), 0, cols(), true);
                } else if (mode == 1) {
                    // The cursor's own cell belongs to the erased part, hence m_col + 1 in the
                    // second rectangle; the first one ends just above the cursor's row.
                    m_screen.erase(0, m_row, 0, cols(), true);
                    m_screen.erase(m_row, m_row + 1, 0, m_col + 1, true);
                } else if (mode == 2) {
                    m_screen.erase(0, rows(), 0, cols(), true);
                }
                break;
            }
            case 'n':
                // The answer repeats the '?', which lets the program tell it from the answer to
                // the plain "CSI 6 n".
                if (s.param(0, 0) == 6)
                    reply("\x1b[?" + cursorReport());
                break;
            default:
                break;
        }
        return;
    }
    if (s.leader == '>') {
        if (s.final == 'c' && s.param(0, 0) == 0)
            reply("\x1b[>0;100;0c");
        return;
    }
    if (s.leader != 0)
        return;
    if (inter == ' ') {
        if (s.final == 'q') {  // DECSCUSR
            const int shape = s.param(0, 1);
            // 0 and the odd numbers blink, and each pair shares a shape: 0 gives a blinking block,
            // 4 a steady underline, 5 a blinking bar. A missing number counts as 1. Anything above
            // 6 leaves both shape and blinking as they were.
            if (shape <= 6) {
                m_cursorBlink = shape == 0 || shape % 2 == 1;
                m_cursorShape = shape <= 2   ? CursorShape::Block
                                : shape <= 4 ? CursorShape::Underline
                                             : CursorShape::Bar;
            }
        }
        return;
    }
    if (inter == '"') {
        if (s.final == 'q')  // DECSCA
            m_protected = s.param(0, 0) == 1;
        return;
    }
    if (inter == '!') {
        if (s.final == 'p')
            softReset();
        return;
    }
    if (inter != 0)
        return;

    switch (s.final) {
        case '@':  // ICH
            // In scrollRect a positive amount moves cells up or left and a negative one down or
            // right, so -n opens a gap at the cursor and DCH closes one with n. The cells that
            // move end at the right margin, and a cursor outside the side margins changes nothing.
            if (m_col >= m_left && m_col < m_right)
                m_screen.scrollRect(m_row, m_row + 1, m_col, m_sideMarginMode ? m_right : cols(), 0,
                                    -n);
            break;
        case 'A':  // CUU
            // A wrap still waiting from a character in the last column has to be forgotten, or the
            // next character would wrap first and miss the place moved to. The other relative
            // moves do the same.
            m_pendingWrap = false;
            // The top margin stops the cursor only if it starts at or below it. With m_top 5 and a
            // count of 10, row 7 goes to 5, while row 3, already above the region, goes to 0.
            m_row = std::max(m_row >= m_top ? m_top : 0, m_row - n);
            break;
        case 'B':  // CUD
            m_pendingWrap = false;
            // m_bottom is exclusive, so the last row of the region is m_bottom - 1. On 24 rows
            // with m_bottom 20 and a count of 50, row 10 stops at 19 and row 21, below the region,
            // at 23.
            m_row = std::min(m_row < m_bottom ? m_bottom - 1 : rows() - 1, m_row + n);
            break;
        case 'C':  // CUF
        case 'a':  // HPR
            m_pendingWrap = false;
            m_col = std::min(m_col < m_right ? m_right - 1 : cols() - 1, m_col + n);
            break;
        case 'D':  // CUB
            m_pendingWrap = false;
            m_col = std::max(m_col >= m_left ? m_left : 0, m_col - n);
            break;
        case 'E':  // CNL
        case 'F':  // CPL
            m_pendingWrap = false;
            m_row = s.final == 'E'
                        ? std::min(m_row < m_bottom ? m_bottom - 1 : rows() - 1, m_row + n)
                        : std::max(m_row >= m_top ? m_top : 0, m_row - n);
            carriageReturn();
            break;
        case 'G':  // CHA
        case '`':  // HPA
            // In origin mode moveTo counts from the margins, so the current row is handed over
            // relative to m_top; otherwise setting the column would shift the row too. VPA does
            // the same with the column.
            moveTo(m_originMode ? m_row - m_top : m_row, n - 1);
            break;
        case 'H':  // CUP
        case 'f':  // HVP
            // Positions are one-based on the wire and zero-based here: "CSI 5;10 H" becomes
            // moveTo(4, 9), and a bare "CSI H" becomes moveTo(0, 0), since missing and 0 both read
            // as 1.
            moveTo(n - 1, s.param(1, 1, true) - 1);
            break;
        case 'd':  // VPA
            moveTo(n - 1, m_originMode ? m_col - m_left : m_col);
            break;
        case 'e':  // VPR
            m_pendingWrap = false;
            // Unlike CUD, this one ignores the scroll region and stops only at the last row of the
            // grid.
            m_row = std::min(rows() - 1, m_row + n);
            break;
        case 'I':  // CHT
            m_pendingWrap = false;
            tab(n, +1);
            break;
        case 'Z':  // CBT
            m_pendingWrap = false;
            tab(n, -1);
            break;
        case 'J': {  // ED
            const int mode = s.param(0, 0);
            // The same areas as the selective erase, but the last argument is false, so protected
            // cells go as well. The cursor and a waiting wrap stay as they are. Mode 3 leaves the
            // grids to the host's history request alone.
            if (mode == 0) {
                m_screen.erase(m_row, m_row + 1, m_col, cols(), false);
                m_screen.erase(m_row + 1, rows(), 0, cols(), false);
            } else if (mode == 1) {
                m_screen.erase(0, m_row, 0, cols(), false);
                m_screen.erase(m_row, m_row + 1, 0, m_col + 1, false);
            } else if (mode == 2) {
                m_screen.erase(0, rows(), 0, cols(), false);
            } else if (mode == 3) {
                m_host.stateClearHistory();
            }
            break;
        }
        case 'K': {  // EL
            const int mode = s.param(0, 0);
            if (mode == 0)
                m_screen.erase(m_row, m_row + 1, m_col, cols(), false);
            else if (mode == 1)
                m_screen.erase(m_row, m_row + 1, 0, m_col + 1, false);
            else if (mode == 2)
                m_screen.erase(m_row, m_row + 1, 0, cols(), false);
            break;
        }
        case 'L':  // IL
        case 'M':  // DL
            // Rows from the cursor's to the bottom margin move, and only between the side margins:
            // down for IL, up for DL. With the cursor outside the region nothing may happen, as
            // the rectangle would then reach rows the margins are meant to hold still.
            if (inRegion())
                m_screen.scrollRect(m_row, m_bottom, m_left, m_right, s.final == 'L' ? -n : n, 0);
            break;
        case 'P':  // DCH
            if (m_col >= m_left && m_col < m_right)
                m_screen.scrollRect(m_row, m_row + 1, m_col, m_sideMarginMode ? m_right : cols(), 0,
                                    n);
            break;
        case 'S':  // SU
            m_screen.scrollRect(m_top, m_bottom, m_left, m_right, n, 0);
            break;
        case 'T':  // SD
            // With several parameters this final byte is xterm's mouse highlight tracking, not a
            // scroll, so it must not move the screen.
            if (s.count <= 1)
                m_screen.scrollRect(m_top, m_bottom, m_left, m_right, -n, 0);
            break;
        case 'X':  // ECH
            // Blanks cells in place without shifting the rest of the row. The end is cut at the
            // grid, not at the right margin: on 80 columns, column 78 with a count of 10 erases 78
            // and 79.
            m_screen.erase(m_row, m_row + 1, m_col, std::min(cols(), m_col + n), false);
            break;
        case 'b':  // REP: the last character again, as if sent again
            if (m_lastWidth > 0) {
                // A copy, so the source of the loop stays the same even if putChar updates
                // m_lastChars while it writes.
                const std::array<std::uint32_t, GridCell::kMaxChars> chars = m_lastChars;
                // Opens the range of written rows at the cursor's row, as a run of text needs
                // before its first putChar; flushTextDamage closes it after the loop.
                m_textFirstRow = m_row;
                m_textEndRow = m_row + 1;
                // The count comes from the program and may be huge. It is capped at one screenful,
                // 1920 on a grid of 24 by 80, which bounds the work a single short sequence can
                // cause.
                for (int k = std::min(n, rows() * cols()); k > 0; --k)
                    putChar(chars.data(), m_lastWidth);
                flushTextDamage();
            }
            break;
        case 'c':  // DA
            if (s.param(0, 0) == 0)
                reply("\x1b[?1;2c");
            break;
        case 'g':  // TBC
            // The cursor's column is used as an index unchecked, so m_tabs must have an entry for
            // every column the cursor can stand in.
            if (s.param(0, 0) == 0)
                m_tabs[std::size_t(m_col)] = false;
            else if (s.param(0, 0) == 3)
                std::fill(m_tabs.begin(), m_tabs.end(), false);
            break;
        case 'h':
        case 'l':
            setMode(s, s.final == 'h');
            break;
        case 'n':  // DSR
            if (s.param(0, 0) == 5) {
                reply("\x1b[0n");
            } else if (s.param(0, 0) == 6) {
                reply("\x1b[" + cursorReport());
            }
            break;
        case 'r':  // DECSTBM
            // Turns a one-based, inclusive pair into a zero-based, half-open one: "CSI 5;20 r"
            // becomes 4 and 20. Only the top loses one, because the last row counted from one is
            // also the exclusive end counted from zero. Missing or 0 values give the whole height.
            // The side margins are converted the same way.
            setScrollRegion(s.param(0, 1, true) - 1, s.param(1, rows(), true));
            break;
        case 's':  // DECSLRM with side margins on, else save the cursor
            if (m_sideMarginMode)
                setSideMargins(s.param(0, 1, true) - 1, s.param(1, cols(), true));
            else
                save();
            break;
        case 'u':
            restore();
            break;
        default:
            break;
    }
    // Holds the rule that the cursor is on the grid whichever case ran, including a restore of a
    // place saved earlier.
    clampCursor();
}

// Takes a half-open range of rows. An empty or reversed one selects the full height: on 24 rows
// "CSI 10;5 r" arrives as 9 and 5 and becomes 0 and 24. A region of a single row is accepted.
void TerminalState::setScrollRegion(int top, int bottom) {
    top = std::clamp(top, 0, rows());
    bottom = std::clamp(bottom, 0, rows());
    if (bottom <= top) {
        top = 0;
        bottom = rows();
    }
    m_top = top;
    m_bottom = bottom;
    // Has to come after the margins are stored, because in origin mode the home position is the
    // corner of the new region.
    moveTo(0, 0);
}

// The counterpart of setScrollRegion for columns, with the same fallback to the full width. On 80
// columns "CSI 10;200 s" gives 9 and 80. csi calls it only while side margin mode is on, as the
// same final byte otherwise saves the cursor.
void TerminalState::setSideMargins(int left, int right) {
    left = std::clamp(left, 0, cols());
    right = std::clamp(right, 0, cols());
    if (right <= left) {
        left = 0;
        right = cols();
    }
    m_left = left;
    m_right = right;
    moveTo(0, 0);
}

// Handles the modes without a leader, which are numbered apart from the private ones. Numbers not
// known here are passed over, and the rest of the list still takes effect.
void TerminalState::setMode(const TerminalParser::Sequence& s, bool on) {
    for (int i = 0; i < s.count; ++i) {
        const int mode = s.param(i, 0);
        if (mode == 4)
            m_insertMode = on;
        else if (mode == 20)
            m_newlineMode = on;
    }
}

void TerminalState::setPrivateMode(int mode, bool on) {
    switch (mode) {
        case 1:
            m_appCursorKeys = on;
            break;
        case 5:
            m_screen.setReverseVideo(on);
            break;
        case 6:
            // The flag is set before the move, so the cursor goes home in the new frame: to the
            // corner of the region when turned on, of the grid when turned off.
            m_originMode = on;
            moveTo(0, 0);
            break;
        case 7:
            m_autowrap = on;
            // A wrap may already be waiting from the time wrapping was on; left set, it would
            // outlive the mode that caused it.
            if (!on)
                m_pendingWrap = false;
            break;
        case 12:
            m_cursorBlink = on;
            break;
        case 25:
            m_cursorVisible = on;
            break;
        case 47:
        case 1047:
            setAltScreen(on, true);
            break;
        case 1048:
            on ? save() : restore();
            break;
        case 1049:
            // The order mirrors itself: the cursor is saved before the screen changes and restored
            // after it has changed back, so both happen on the main screen's side. The clear is
            // asked for on the way in only.
            if (on) {
                save();
                setAltScreen(true, true);
            } else {
                setAltScreen(false, false);
                restore();
            }
            break;
        case 69:
            m_sideMarginMode = on;
            // The margins must be widened here because inRegion, the cursor moves and the scrolls
            // use m_left and m_right without asking whether the mode is on. Turning it on keeps
            // the full width until margins are set.
            if (!on) {
                m_left = 0;
                m_right = cols();
            }
            break;
        // One tracking mode at a time: setting one replaces the other, resetting any of
        // them stops the reports.
        case 1000:
            m_mouseTracking = on ? MouseTracking::Clicks : MouseTracking::Off;
            break;
        case 1002:
            m_mouseTracking = on ? MouseTracking::Drags : MouseTracking::Off;
            break;
        case 1003:
            m_mouseTracking = on ? MouseTracking::Motion : MouseTracking::Off;
            break;
        case 1006:
            m_mouseSgr = on;
            break;
        case 2004:
            m_bracketedPaste = on;
            break;
        default:
            break;
    }
}

// ---- pen ----

// Reads the colour of a 38, 48 or 58 at `i` into `color`; returns how many parameters it
// took (at least 1). Both forms: 38;5;n and 38;2;r;g;b, 38:5:n and 38:2:[id]:r:g:b.
int TerminalState::extendedColor(const TerminalParser::Sequence& s, int i,
                                 std::uint32_t& color) const {
    // sub[i] says that a ':' ties parameter i to the one after it. The chain marks its own end, so
    // its full length is returned even when the colour can't be read, and none of its values is
    // then taken for an attribute.
    if (s.sub[std::size_t(i)]) {
        int end = i + 1;  // the ':' chain
        while (end < s.count && s.sub[std::size_t(end - 1)])
            ++end;
        const int len = end - i;
        const int kind = s.param(i + 1, -1);
        if (kind == 5 && len >= 3)
            color = TerminalColor::indexed(std::clamp(s.param(i + 2, 0), 0, 255));
        else if (kind == 2 && len >= 5) {
            // 38:2:10:20:30 is five long and has red at i + 2; 38:2::10:20:30 is six long, the
            // empty slot being the colour space, and has red at i + 3.
            const int at = len >= 6 ? i + 3 : i + 2;  // with or without a colour space id
            color =
                TerminalColor::rgb(std::min(255, s.param(at, 0)), std::min(255, s.param(at + 1, 0)),
                                   std::min(255, s.param(at + 2, 0)));
        }
        return len;
    }
    const int kind = s.param(i + 1, -1);
    // With ';' nothing marks the end, so the kind decides the length. If the list is cut short the
    // colour stays as it was, and the length returned still carries the caller past the end of the
    // list.
    if (kind == 5) {
        if (i + 2 < s.count)
            color = TerminalColor::indexed(std::clamp(s.param(i + 2, 0), 0, 255));
        return 3;
    }
    if (kind == 2) {
        if (i + 4 < s.count)
            color = TerminalColor::rgb(std::min(255, s.param(i + 2, 0)),
                                       std::min(255, s.param(i + 3, 0)),
                                       std::min(255, s.param(i + 4, 0)));
        return 5;
    }
    // For an unknown kind only the 38 and the kind itself are skipped; what follows is read as
    // ordinary attributes. A lone 38 ends the list here too.
    return 2;
}

// Walks the parameters from left to right, each case changing m_pen and saying in `used` how many
// it consumed. Later ones build on earlier ones, so "0;1;31" clears the pen and then makes it bold
// and red.
void TerminalState::selectGraphicRendition(const TerminalParser::Sequence& s) {
    auto flag = [this](std::uint32_t bit, bool on) {
        m_pen.attrs = on ? (m_pen.attrs | bit) : (m_pen.attrs & ~bit);
    };
    // An empty "CSI m" has no parameters but means reset, so the loop runs once and reads the
    // default 0.
    const int count = std::max(1, s.count);
    for (int i = 0; i < count;) {
        const int p = s.param(i, 0);
        int used = 1;
        // A code that takes no sub-parameters still acts, but its chain is stepped over: 7:1 turns
        // on reverse and not bold as well. The four codes excluded here measure their chains
        // themselves.
        if (s.sub[std::size_t(i)] && p != 4 && p != 38 && p != 48 && p != 58) {
            while (i + used < s.count && s.sub[std::size_t(i + used - 1)])
                ++used;  // sub-parameters of something we do not know
        }
        switch (p) {
            case 0:
                // Underline style and font are fields of attrs, so this one assignment clears them
                // along with the flags.
                m_pen.attrs = 0;
                m_pen.fg = m_pen.bg = TerminalColor::kDefaultColor;
                break;
            case 1:
                flag(GridCell::kBold, true);
                break;
            case 3:
                flag(GridCell::kItalic, true);
                break;
            case 4: {
                int style = 1;
                if (s.sub[std::size_t(i)]) {
                    // 4:0 removes the underline, 4:2 is double and 4:3 curly. Higher styles, such
                    // as dotted and dashed, are drawn as style 3, the cap that keeps the number in
                    // the range used here.
                    style = std::min(3, s.param(i + 1, 1));
                    used = 2;
                    while (i + used < s.count && s.sub[std::size_t(i + used - 1)])
                        ++used;
                }
                m_pen.attrs = (m_pen.attrs & ~std::uint32_t(GridCell::kUnderlineMask)) |
                              (std::uint32_t(style) << GridCell::kUnderlineShift);
                break;
            }
            case 5:
            case 6:
                flag(GridCell::kBlink, true);
                break;
            case 7:
                flag(GridCell::kReverse, true);
                break;
            case 9:
                flag(GridCell::kStrike, true);
                break;
            case 21:
                m_pen.attrs =
                    (m_pen.attrs & ~std::uint32_t(GridCell::kUnderlineMask)) | kUnderlineDouble;
                break;
            case 22:
                flag(GridCell::kBold, false);
                break;
            case 23:
                flag(GridCell::kItalic, false);
                break;
            case 24:
                // Clears the whole field, whatever the style was, by passing the mask as if it
                // were a flag.
                flag(GridCell::kUnderlineMask, false);
                break;
            case 25:
                flag(GridCell::kBlink, false);
                break;
            case 27:
                flag(GridCell::kReverse, false);
                break;
            case 29:
                flag(GridCell::kStrike, false);
                break;
            case 38:
                used = extendedColor(s, i, m_pen.fg);
                break;
            case 39:
                m_pen.fg = TerminalColor::kDefaultColor;
                break;
            case 48:
                used = extendedColor(s, i, m_pen.bg);
                break;
            case 49:
                m_pen.bg = TerminalColor::kDefaultColor;
                break;
            case 58: {
                // The colour must still be parsed to be skipped: read one by one, the rest of
                // "58;5;1" would turn on blinking and bold.
                std::uint32_t ignored = 0;  // underline colour: not drawn
                used = extendedColor(s, i, ignored);
                break;
            }
            default:
                // Code 10 is font 0, the default, and 19 is font 9. The bright colours follow the
                // eight basic ones in the palette, so 90 is index 8 and 107 is index 15.
                if (p >= 10 && p <= 19)
                    m_pen.attrs = (m_pen.attrs & ~std::uint32_t(GridCell::kFontMask)) |
                                  (std::uint32_t(p - 10) << GridCell::kFontShift);
                else if (p >= 30 && p <= 37)
                    m_pen.fg = TerminalColor::indexed(p - 30);
                else if (p >= 40 && p <= 47)
                    m_pen.bg = TerminalColor::indexed(p - 40);
                else if (p >= 90 && p <= 97)
                    m_pen.fg = TerminalColor::indexed(p - 90 + 8);
                else if (p >= 100 && p <= 107)
                    m_pen.bg = TerminalColor::indexed(p - 100 + 8);
                break;
        }
        // At least one parameter is consumed per round, which guarantees that the loop ends.
        i += std::max(1, used);
    }
    // The cases above change only m_pen, so this runs once, after the last of them.
    updatePen();
}

// ---- reports ----

QByteArray TerminalState::penReport() const {
    // Collects the codes that would rebuild the pen, in a form selectGraphicRendition can read
    // back.
    QList<QByteArray> parts;
    const std::uint32_t a = m_pen.attrs;
    if (a & GridCell::kBold)
        parts << "1";
    if (a & GridCell::kItalic)
        parts << "3";
    // Style 1 is reported as the plain 4; the others need the ':' form, such as 4:3.
    if ((a & GridCell::kUnderlineMask) == kUnderlineSingle)
        parts << "4";
    else if (a & GridCell::kUnderlineMask)
        parts << "4:" + number(int((a & GridCell::kUnderlineMask) >> GridCell::kUnderlineShift));
    if (a & GridCell::kBlink)
        parts << "5";
    if (a & GridCell::kReverse)
        parts << "7";
    if (a & GridCell::kStrike)
        parts << "9";
    if (const int font = int((a & GridCell::kFontMask) >> GridCell::kFontShift))
        parts << number(10 + font);
    // A packed colour holds its index in bits 8 to 15, or red, green and blue in bits 8, 16 and 24
    // upwards. As foreground, index 3 gives 33, index 9 gives 91 and index 200 gives 38:5:200. RGB
    // is written without a colour space, the five-long form extendedColor accepts. Other kinds add
    // nothing.
    auto color = [&](std::uint32_t c, int base, int brightBase, int extended) {
        if (TerminalColor::kind(c) == TerminalColor::kIndexed) {
            const int idx = int(c >> 8 & 0xFF);
            if (idx < 8)
                parts << number(base + idx);
            else if (idx < 16)
                parts << number(brightBase + idx - 8);
            else
                parts << number(extended) + ":5:" + number(idx);
        } else if (TerminalColor::kind(c) == TerminalColor::kRgb) {
            parts << number(extended) + ":2:" + number(int(c >> 8 & 0xFF)) + ':' +
                         number(int(c >> 16 & 0xFF)) + ':' + number(int(c >> 24 & 0xFF));
        }
    };
    color(m_pen.fg, 30, 90, 38);
    color(m_pen.bg, 40, 100, 48);
    return parts.isEmpty() ? QByteArray("0") : parts.join(';');
}

// The cursor's place for a position report, "row;colR", one-based. In origin mode it counts
// from the margins; a cursor restored or moved outside them still reports a cell inside,
// never a zero or negative place a program would choke on.
QByteArray TerminalState::cursorReport() const {
    int row = m_row;
    int col = m_col;
    if (m_originMode) {
        // With m_top 5 and the cursor on row 2 the difference is -3, held at 0 and reported as row
        // 1. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow.
        row = std::clamp(m_row - m_top, 0, std::max(0, m_bottom - m_top - 1));
        col = std::clamp(m_col - m_left, 0, std::max(0, m_right - m_left - 1));
    }
    return number(row + 1) + ';' + number(col + 1) + 'R';
}

// DECRQSS: the setting as the sequence that would set it, or "not recognised".
void TerminalState::reportSetting(QByteArrayView setting) {
    // Stays empty if no name below matches, and that alone selects the refusal at the end. The
    // margins are turned back to one-based, inclusive numbers by adding one to the start only. A
    // cursor shape's value is its steady number and the blinking one is one less, so a blinking
    // underline reports 3.
    QByteArray body;
    if (setting == "m")
        body = penReport() + 'm';
    else if (setting == "r")
        body = number(m_top + 1) + ';' + number(m_bottom) + 'r';
    else if (setting == "s")
        body = number(m_left + 1) + ';' + number(m_right) + 's';
    else if (setting == " q")
        body = number(int(m_cursorShape) - (m_cursorBlink ? 1 : 0)) + " q";
    else if (setting == "\"q")
        body = QByteArray(m_protected ? "1" : "2") + "\"q";
    if (body.isEmpty())
        reply("\x1bP0$r\x1b\\");
    else
        reply("\x1bP1$r" + body + "\x1b\\");
}

}  // namespace varnu
