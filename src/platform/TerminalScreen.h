#pragma once

#include <vterm.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace varnu {

// One cell of the grid as the parser left it. Colours are libvterm colours packed into 32
// bits (palette indexes stay indexes, so a palette change recolours old text).
struct GridCell {
    static constexpr int kMaxChars = 6;
    // chars[0] of the second half of a wide character.
    static constexpr std::uint32_t kWideTail = 0xFFFFFFFFu;

    enum Attr : std::uint32_t {
        kBold = 1u << 0,
        kItalic = 1u << 1,
        kUnderlineShift = 2,  // two bits: off, single, double, curly
        kUnderlineMask = 3u << kUnderlineShift,
        kReverse = 1u << 4,
        kStrike = 1u << 5,
        kBlink = 1u << 6,
        kFontShift = 7,  // four bits: alternative font 0..9
        kFontMask = 15u << kFontShift,
        kProtected = 1u << 11,  // guarded against selective erase
        // What a line keeps when it scrolls into the history.
        kDrawnMask = kBold | kItalic | kUnderlineMask | kReverse | kStrike,
    };

    // chars[0] == 0 is a blank cell; further marks follow the base until a 0.
    std::array<std::uint32_t, kMaxChars> chars{};
    std::uint32_t fg = 0;
    std::uint32_t bg = 0;
    std::uint32_t attrs = 0;
};

// libvterm colours packed into 32 bits: the type byte, then red, green, blue (or the
// palette index). Unused bytes are zero, so equal colours pack equal.
std::uint32_t packColor(const VTermColor& color);
VTermColor unpackColor(std::uint32_t packed);
inline bool isDefaultBackground(std::uint32_t packed) {
    return (packed & VTERM_COLOR_DEFAULT_BG) != 0;
}

// The screen grid behind libvterm's state machine: the state layer parses and calls back
// (glyph at, scroll, erase, pen change...), this class keeps the main and alternate grids.
//
// Rows are reached through an index, so scrolling the whole width of a region rotates row
// numbers instead of moving every cell below the top: a scrolling burst costs a row per
// line, not a screen.
class TerminalScreen {
public:
    // What the grid reports to its owner.
    class Host {
    public:
        virtual void screenDamaged(int firstRow, int endRow) = 0;
        // A row leaving the top of the main grid; `cells` holds `cols` cells and `reverse`
        // is the screen-wide reverse video mode the row was drawn with.
        virtual void screenPushLine(const GridCell* cells, int cols, bool reverse) = 0;
        // Fills `cols` cells with the newest history line and drops it; false when empty.
        virtual bool screenPopLine(GridCell* cells, int cols) = 0;
        virtual void screenCursorMoved(int row, int col, bool visible) = 0;
        // A terminal property the screen does not keep itself (title, cursor visibility...).
        virtual void screenProperty(int prop, const void* value) = 0;
        virtual void screenBell() = 0;

    protected:
        ~Host() = default;
    };

    TerminalScreen(VTermState* state, int rows, int cols, Host& host);
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    bool altScreen() const { return m_buffer == &m_alt; }
    bool reverseVideo() const { return m_globalReverse; }

    // The cell at (row, col) of the current grid; nullptr outside it.
    const GridCell* cell(int row, int col) const;
    // The row's first cell (`cols()` cells follow).
    const GridCell* row(int row) const;

    // Width of the last glyph put since the previous call (which libvterm gives as -1 for
    // control characters); the emulator tracks what libvterm would repeat.
    std::optional<int> takeGlyphWidth() { return std::exchange(m_lastGlyphWidth, std::nullopt); }

    // libvterm state callbacks, as the state layer calls them.
    struct Callbacks;

private:
    struct Buffer {
        std::vector<GridCell> cells;  // physical rows, `cols` cells each
        std::vector<int> rowAt;       // screen row -> physical row
    };

    GridCell* at(int row, int col) {
        return &m_buffer
                    ->cells[std::size_t(m_buffer->rowAt[std::size_t(row)]) * std::size_t(m_cols) +
                            std::size_t(col)];
    }
    void damage(int firstRow, int endRow) { m_host.screenDamaged(firstRow, endRow); }

    void putGlyph(const std::uint32_t* chars, int width, bool protectedCell, int row, int col);
    void moveRect(int destRow, int destEndRow, int destCol, int destEndCol, int srcRow, int srcCol);
    void scrollRect(int startRow, int endRow, int startCol, int endCol, int downward,
                    int rightward);
    void erase(int startRow, int endRow, int startCol, int endCol, bool selective);
    void setPenAttr(int attr, const void* value);
    bool setProperty(int prop, const void* value);
    void resize(int newRows, int newCols, int* deltaRow);
    void setLineInfo(int row, bool doubleWidth, bool wasDoubleWidth, int doubleHeight,
                     int wasDoubleHeight);
    void reshape(Buffer& buffer, int newRows, int newCols);
    bool rowIsBlankFrom(int row, int col) const;

    VTermState* m_state;
    Host& m_host;
    int m_rows;
    int m_cols;
    Buffer m_main;
    Buffer m_alt;
    Buffer* m_buffer = &m_main;
    GridCell m_pen;  // chars unused: fg, bg and attrs of what comes next
    bool m_globalReverse = false;
    std::optional<int> m_lastGlyphWidth;
    std::vector<GridCell> m_popped;  // scratch row for lines coming back from the history
};

}  // namespace varnu
