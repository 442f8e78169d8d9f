#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace varnu {

// One cell of the grid as the parser left it. Colours are packed into 32 bits (see
// TerminalColor): the defaults and palette indexes stay what they are, so a palette change
// recolours old text.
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

// A cell colour in 32 bits: the kind in the low byte, then the palette index or red, green
// and blue. Unused bytes are zero, so equal colours pack equal; 0 is the default colour.
namespace TerminalColor {
enum Kind : std::uint32_t { kDefault = 0, kIndexed = 1, kRgb = 2 };
constexpr std::uint32_t kDefaultColor = 0;
constexpr std::uint32_t indexed(int index) {
    return kIndexed | std::uint32_t(index & 0xFF) << 8;
}
constexpr std::uint32_t rgb(int r, int g, int b) {
    return kRgb | std::uint32_t(r & 0xFF) << 8 | std::uint32_t(g & 0xFF) << 16 |
           std::uint32_t(b & 0xFF) << 24;
}
constexpr Kind kind(std::uint32_t packed) {
    return Kind(packed & 0xFF);
}
}  // namespace TerminalColor

inline bool isDefaultBackground(std::uint32_t packed) {
    return TerminalColor::kind(packed) == TerminalColor::kDefault;
}

// The screen grids, main and alternate: the state layer (TerminalState) writes glyphs,
// scrolls and erases rectangles here, in the current pen.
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

    protected:
        ~Host() = default;
    };

    TerminalScreen(int rows, int cols, Host& host);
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

    // The attributes and colours of what is written and erased next (chars unused).
    void setPen(const GridCell& pen) { m_pen = pen; }
    const GridCell& pen() const { return m_pen; }

    // `chars` ends at the first 0 or after kMaxChars. `width` cells: the second half of a
    // wide character is marked in the cell after. Damage is the caller's to report (a run
    // of text reports its rows once).
    void putGlyph(const std::uint32_t* chars, int width, bool protectedCell, int row, int col);
    // `count` characters of one cell each (plain ASCII, no marks) from (row, col) on, as
    // that many putGlyph calls would write them; cut at the row's end.
    void putAsciiRun(const char32_t* chars, int count, bool protectedCell, int row, int col);
    // Moves the rectangle [startRow, endRow) x [startCol, endCol) up by `downward` rows
    // (down when negative) and left by `rightward` columns, erasing what it uncovers.
    void scrollRect(int startRow, int endRow, int startCol, int endCol, int downward,
                    int rightward);
    void erase(int startRow, int endRow, int startCol, int endCol, bool selective);
    void damageRows(int firstRow, int endRow) { damage(firstRow, endRow); }
    void setAltScreen(bool alt);
    void setReverseVideo(bool on);
    // A double-width line shows half as many cells: its right half is cleared.
    void setDoubleWidth(int row);
    // `cursorRow` is the state's cursor; returns how far the rows moved (negative: up).
    int resize(int newRows, int newCols, int cursorRow);

private:
    struct Buffer {
        std::vector<GridCell> cells;  // physical rows, `cols` cells each
        std::vector<int> rowAt;       // screen row -> physical row
    };

    // Clips a rectangle of cells to the screen; false when nothing of it is left.
    bool clip(int& startRow, int& endRow, int& startCol, int& endCol) const;
    GridCell* at(int row, int col) {
        return &m_buffer
                    ->cells[std::size_t(m_buffer->rowAt[std::size_t(row)]) * std::size_t(m_cols) +
                            std::size_t(col)];
    }
    void damage(int firstRow, int endRow) { m_host.screenDamaged(firstRow, endRow); }

    void moveRect(int destRow, int destEndRow, int destCol, int destEndCol, int srcRow, int srcCol);
    void reshape(Buffer& buffer, int newRows, int newCols);
    bool rowIsBlankFrom(int row, int col) const;
    // `m_cols` blank cells in the pen's colours and attributes.
    const GridCell* blankRow();

    Host& m_host;
    int m_rows;
    int m_cols;
    Buffer m_main;
    Buffer m_alt;
    Buffer* m_buffer = &m_main;
    GridCell m_pen;  // chars unused: fg, bg and attrs of what comes next
    bool m_globalReverse = false;
    std::vector<GridCell> m_popped;  // scratch row for lines coming back from the history
    std::vector<GridCell> m_blank;   // what an erase copies (blankRow)
};

}  // namespace varnu
