#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/TerminalParser.h"
#include "platform/TerminalScreen.h"

namespace varnu {

// What a terminal remembers between the pieces of a program's output: the cursor (and
// whether the next character wraps first), the pen, the scroll region and margins, the
// modes, tab stops, character sets and the saved cursor. It acts on what the parser hands
// it by writing, scrolling and erasing the grids of a TerminalScreen.
//
// The cursor is on the grid after every action, whatever the input; answers to queries
// leave through the host.
class TerminalState final : public TerminalParser::Handler {
public:
    class Host {
    public:
        virtual void stateReply(const QByteArray& bytes) = 0;
        virtual void stateBell() = 0;
        virtual void stateTitle(const QString& title) = 0;
        virtual void stateClearHistory() = 0;
        // A program set the clipboard (OSC 52) to this text (UTF-8).
        virtual void stateClipboard(const QByteArray& utf8) = 0;

    protected:
        ~Host() = default;
    };

    // Cursor shapes as DECSCUSR numbers them (odd ones blink).
    enum class CursorShape : std::uint8_t { Block = 2, Underline = 4, Bar = 6 };
    // Which mouse events the program asked to be told of: none, presses and releases
    // (1000), those and motion while a button is down (1002), or all motion (1003).
    enum class MouseTracking : std::uint8_t { Off, Clicks, Drags, Motion };

    TerminalState(TerminalScreen& screen, Host& host);

    void resize(int rows, int cols);
    // Everything back to the state of a terminal just switched on (RIS).
    void reset();

    int cursorRow() const { return m_row; }
    int cursorCol() const { return m_col; }
    bool cursorVisible() const { return m_cursorVisible; }
    bool altScreen() const { return m_screen.altScreen(); }
    bool applicationCursorKeys() const { return m_appCursorKeys; }
    bool bracketedPaste() const { return m_bracketedPaste; }
    bool newlineMode() const { return m_newlineMode; }
    MouseTracking mouseTracking() const { return m_mouseTracking; }
    // Mouse reports in the SGR form (1006) rather than the byte-per-value one.
    bool mouseSgr() const { return m_mouseSgr; }
    // Width of the last character written (what a repeat repeats); 0 when none.
    int lastGlyphWidth() const { return m_lastWidth; }

    void text(const char32_t* codepoints, int count) override;
    void control(char32_t code) override;
    void escape(const TerminalParser::Sequence& sequence) override;
    void csi(const TerminalParser::Sequence& sequence) override;
    void osc(QByteArrayView data) override;
    void clipboard(QByteArrayView request);
    void dcs(QByteArrayView data) override;

private:
    struct Saved {
        int row = 0;
        int col = 0;
        bool pendingWrap = false;
        GridCell pen;
        bool protectedPen = false;
        bool originMode = false;
        std::array<bool, 2> graphics{};
        int shift = 0;
    };

    int rows() const { return m_screen.rows(); }
    int cols() const { return m_screen.cols(); }
    bool inRegion() const {
        return m_row >= m_top && m_row < m_bottom && m_col >= m_left && m_col < m_right;
    }

    void putChar(const std::uint32_t* chars, int width);
    int asciiRunAt(const char32_t* cps, int count) const;
    void putAsciiRun(const char32_t* cps, int n);
    void flushTextDamage();
    void linefeed();
    void reverseIndex();
    void carriageReturn();
    void tab(int count, int direction);
    void moveTo(int row, int col);  // bounded to the grid, or to the region in origin mode
    void clampCursor();
    void setMode(const TerminalParser::Sequence& s, bool on);
    void setPrivateMode(int mode, bool on);
    void setAltScreen(bool on, bool clear);
    void save();
    void restore();
    void softReset();
    void resetMargins();
    void setScrollRegion(int top, int bottom);
    void setSideMargins(int left, int right);
    void selectGraphicRendition(const TerminalParser::Sequence& s);
    int extendedColor(const TerminalParser::Sequence& s, int i, std::uint32_t& color) const;
    void updatePen();
    void reply(const QByteArray& bytes) { m_host.stateReply(bytes); }
    void reportSetting(QByteArrayView setting);
    QByteArray cursorReport() const;
    QByteArray penReport() const;
    void resetTabs(int from);

    TerminalScreen& m_screen;
    Host& m_host;
    int m_row = 0;
    int m_col = 0;
    bool m_pendingWrap = false;
    GridCell m_pen;
    bool m_protected = false;
    int m_top = 0;
    int m_bottom = 0;  // exclusive
    int m_left = 0;
    int m_right = 0;  // exclusive
    bool m_sideMarginMode = false;
    bool m_originMode = false;
    bool m_autowrap = true;
    bool m_insertMode = false;
    bool m_newlineMode = false;
    bool m_cursorVisible = true;
    bool m_cursorBlink = true;
    CursorShape m_cursorShape = CursorShape::Block;
    bool m_appCursorKeys = false;
    bool m_bracketedPaste = false;
    MouseTracking m_mouseTracking = MouseTracking::Off;
    bool m_mouseSgr = false;
    std::array<bool, 2> m_graphics{};  // G0, G1 hold DEC special graphics
    int m_shift = 0;                   // which of G0 and G1 is in use
    Saved m_saved;
    std::vector<bool> m_tabs;
    // The last character written, for combining marks that come later and for repeats.
    std::array<std::uint32_t, GridCell::kMaxChars> m_lastChars{};
    int m_lastWidth = 0;
    int m_lastRow = -1;
    int m_lastCol = -1;
    // Rows written by the text run in progress.
    int m_textFirstRow = 0;
    int m_textEndRow = 0;
};

}  // namespace varnu
