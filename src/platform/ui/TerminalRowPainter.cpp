#include "platform/ui/TerminalRowPainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace varnu {

namespace {

bool blankTerminalText(const QString& text) {
    return text.isEmpty() || (text.size() == 1 && text.at(0) == QLatin1Char(' '));
}

int terminalFontVariant(const TerminalCell& cell) {
    return (cell.bold ? 1 : 0) | (cell.italic ? 2 : 0);
}

qreal terminalColumnX(const TerminalGrid& grid, int col) {
    return grid.left + col * grid.cellWidth;
}

}  // namespace

void TerminalRowPainter::setFonts(const std::array<QFont, 4>& fonts) {
    m_fonts = fonts;
    m_rawDpi.reset();
}

void TerminalRowPainter::begin(QPainter& p) {
    m_fontSet = -1;
    m_penSet.reset();
    const int dpi = p.device() ? p.device()->logicalDpiY() : 0;
    if (m_rawDpi == dpi)
        return;
    m_rawDpi = dpi;
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        // The font the painter itself draws text with on this device: a glyph of the raw
        // font is then the glyph a text draw of the cell would have drawn.
        p.setFont(m_fonts[i]);
        m_raw[i] = QRawFont::fromFont(p.font());
        m_fontSet = int(i);
    }
}

void TerminalRowPainter::usePen(QPainter& p, QRgb colour) {
    // Setting a pen costs more than drawing a glyph: the painter is told of a change only.
    if (m_penSet != colour) {
        p.setPen(QColor::fromRgb(colour));
        m_penSet = colour;
    }
}

void TerminalRowPainter::useFont(QPainter& p, int variant) {
    if (m_fontSet != variant) {
        p.setFont(m_fonts[std::size_t(variant)]);
        m_fontSet = variant;
    }
}

quint32 TerminalRowPainter::glyphOf(int variant, QChar c) const {
    const QRawFont& raw = m_raw[std::size_t(variant)];
    if (!raw.isValid())
        return 0;
    quint32 glyph = 0;
    int count = 1;
    if (!raw.glyphIndexesForChars(&c, 1, &glyph, &count) || count != 1)
        return 0;
    return glyph;
}

void TerminalRowPainter::paintRow(QPainter& p, const TerminalEmulator& emulator, int line, int y,
                                  const TerminalGrid& grid, const TerminalRowMarks& marks) {
    emulator.readLine(line, m_cells);
    const TerminalColors& colors = emulator.colors();
    paintBackgrounds(p, colors, y, grid, marks);
    paintGlyphs(p, y, grid);
    for (std::size_t col = 0; col < m_cells.size(); ++col) {
        const TerminalCell& cell = m_cells[col];
        if (cell.width == 0 || !(cell.underline || cell.strike))
            continue;
        const qreal left = terminalColumnX(grid, int(col));
        const qreal right = left + (cell.width == 2 ? 2 : 1) * grid.cellWidth;
        usePen(p, m_inks[col]);
        if (cell.underline)
            p.drawLine(QPointF(left, y + grid.ascent + 1.5), QPointF(right, y + grid.ascent + 1.5));
        if (cell.strike)
            p.drawLine(QPointF(left, y + grid.cellHeight / 2.0),
                       QPointF(right, y + grid.cellHeight / 2.0));
    }
    if (marks.cursorCol >= 0 && !marks.cursorFocused) {
        p.setPen(QPen(QColor::fromRgb(colors.foreground), kCursorOutline));
        m_penSet.reset();
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(terminalColumnX(grid, marks.cursorCol) + 0.5, y + 0.5, grid.cellWidth - 1,
                          grid.cellHeight - 1));
    }
}

// Each cell's colours, with inverse, selection and a focused cursor folded in; the glyph
// colours are kept for the glyphs, the backgrounds filled a run of neighbours at a time.
void TerminalRowPainter::paintBackgrounds(QPainter& p, const TerminalColors& colors, int y,
                                          const TerminalGrid& grid, const TerminalRowMarks& marks) {
    const int cols = int(m_cells.size());
    m_inks.resize(m_cells.size());
    int runStart = -1;  // the columns [runStart, runEnd) share runColour
    int runEnd = 0;
    QRgb runColour = 0;
    const auto fillRun = [&] {
        if (runStart < 0)
            return;
        const qreal left = terminalColumnX(grid, runStart);
        p.fillRect(QRectF(left, y, terminalColumnX(grid, runEnd) - left, grid.cellHeight),
                   QColor::fromRgb(runColour));
        runStart = -1;
    };
    for (int col = 0; col < cols; ++col) {
        const TerminalCell& cell = m_cells[std::size_t(col)];
        if (cell.width == 0)
            continue;  // covered by the first half of its wide character
        QRgb fg = cell.foreground;
        QRgb bg = cell.background;
        bool paintBg = !cell.defaultBackground;
        if (cell.inverse) {
            std::swap(fg, bg);
            paintBg = true;
        }
        if (col >= marks.selectedFrom && col <= marks.selectedTo) {
            bg = colors.selection;
            paintBg = true;
        }
        if (marks.cursorFocused && col == marks.cursorCol) {
            std::swap(fg, bg);
            if (cell.defaultBackground && !cell.inverse)
                bg = colors.foreground, fg = colors.background;
            paintBg = true;
        }
        m_inks[std::size_t(col)] = fg;
        if (!paintBg) {
            fillRun();
            continue;
        }
        if (runStart < 0 || runColour != bg || runEnd != col) {
            fillRun();
            runStart = col;
            runColour = bg;
        }
        runEnd = col + (cell.width == 2 ? 2 : 1);
    }
    fillRun();
}

void TerminalRowPainter::paintGlyphs(QPainter& p, int y, const TerminalGrid& grid) {
    m_glyphs.clear();
    m_positions.clear();
    for (std::size_t col = 0; col < m_cells.size(); ++col) {
        const TerminalCell& cell = m_cells[col];
        if (cell.width == 0 || blankTerminalText(cell.text))
            continue;  // a blank neither draws nor ends a run: every glyph has its position
        const int variant = terminalFontVariant(cell);
        const QRgb ink = m_inks[col];
        const QPointF at(terminalColumnX(grid, int(col)), y + grid.ascent);
        const quint32 glyph =
            cell.width == 1 && cell.text.size() == 1 ? glyphOf(variant, cell.text.at(0)) : 0;
        if (glyph == 0) {
            usePen(p, ink);
            useFont(p, variant);
            p.drawText(at, cell.text);
            continue;
        }
        if (!m_glyphs.empty() && (variant != m_runVariant || ink != m_runInk))
            flushGlyphRun(p);
        m_runVariant = variant;
        m_runInk = ink;
        m_glyphs.push_back(glyph);
        m_positions.push_back(at);
    }
    flushGlyphRun(p);
}

void TerminalRowPainter::flushGlyphRun(QPainter& p) {
    if (m_glyphs.empty())
        return;
    usePen(p, m_runInk);
    m_run.setRawFont(m_raw[std::size_t(m_runVariant)]);
    // The run reads the kept buffers in place: they stay untouched until it is drawn.
    m_run.setRawData(m_glyphs.data(), m_positions.data(), int(m_glyphs.size()));
    p.drawGlyphRun(QPointF(0, 0), m_run);
    m_glyphs.clear();
    m_positions.clear();
}

}  // namespace varnu
