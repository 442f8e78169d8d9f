#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QRawFont>
#include <QRgb>
#include <array>
#include <optional>
#include <vector>

#include "platform/TerminalEmulator.h"

class QPainter;

namespace varnu {

// Where the cells of a terminal lie on the widget: column c starts at left + c * cellWidth,
// and its glyph sits on the baseline `ascent` below the row's top.
struct TerminalGrid {
    qreal left = 0;
    qreal cellWidth = 8;
    int cellHeight = 16;
    int ascent = 12;
};

// What the view adds to a row's own cells: the selected columns and the cursor.
struct TerminalRowMarks {
    int selectedFrom = 0;  // selected columns, [from, to]; none when from > to
    int selectedTo = -1;
    int cursorCol = -1;          // -1: the cursor is not on this row
    bool cursorFocused = false;  // swapped colours when focused, an outline when not
};

// Paints rows of a terminal. A full screen has thousands of glyphs, and a text draw per cell
// costs more than the glyph: neighbouring cells that share a font and a colour go to the
// painter as one glyph run, every glyph placed on its own cell of the grid (never at the
// font's own advances), and neighbouring cells of one background as one rectangle. Cells the
// font has no glyph for, cells of several characters (combining marks, characters beyond the
// basic plane) and wide cells are drawn as text one by one, so the system's font fallback
// still finds their glyphs.
class TerminalRowPainter {
public:
    static constexpr int kCursorOutline = 1;

    // Regular, bold, italic and bold italic, in that order.
    void setFonts(const std::array<QFont, 4>& fonts);

    // Once per paint, before its rows: the painter's state is forgotten, and the raw fonts
    // are made again when the fonts or the device's resolution changed.
    void begin(QPainter& p);
    // One row: its line of `emulator` at `y`.
    void paintRow(QPainter& p, const TerminalEmulator& emulator, int line, int y,
                  const TerminalGrid& grid, const TerminalRowMarks& marks);

private:
    void usePen(QPainter& p, QRgb colour);
    void useFont(QPainter& p, int variant);
    quint32 glyphOf(int variant, QChar c) const;
    void paintBackgrounds(QPainter& p, const TerminalColors& colors, int y,
                          const TerminalGrid& grid, const TerminalRowMarks& marks);
    void paintGlyphs(QPainter& p, int y, const TerminalGrid& grid);
    void flushGlyphRun(QPainter& p);

    std::array<QFont, 4> m_fonts;
    std::array<QRawFont, 4> m_raw;
    std::optional<int> m_rawDpi;  // the resolution the raw fonts were made for
    int m_fontSet = -1;           // the painter's font, a variant, -1 unknown
    std::optional<QRgb> m_penSet;
    // Kept from row to row, so a paint allocates nothing once they have grown.
    std::vector<TerminalCell> m_cells;
    std::vector<QRgb> m_inks;  // each cell's glyph colour, after inverse, selection, cursor
    std::vector<quint32> m_glyphs;
    std::vector<QPointF> m_positions;
    int m_runVariant = 0;
    QRgb m_runInk = 0;
    QGlyphRun m_run;
};

}  // namespace varnu
