/*
 * Shows text of which only the visible part is ever shaped, so its cost follows the view and not
 * the length of the text. Each line becomes a cached row of pieces, appended left to right when
 * painting, hit-testing or a caret move first needs them. Keys and the mouse turn into text
 * offsets, which set the anchor and caret, scroll the caret into view and send accessibility
 * events. Laying out a piece can reveal a wider line, which widens the horizontal scroll range
 * even from const methods. New text must drop the cached rows before anything asks for a line,
 * since they hold offsets and layouts of the old text.
 */
#include "features/files/ui/FilesTextArea.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "features/files/ui/BringIntoView.h"

namespace varnu {

namespace {
constexpr int kLineGap = 1;        // between one line and the next
constexpr int kGutterExtra = 14;   // beside the digits
constexpr int kLabelRightGap = 7;  // from the labels' right end to the gutter's edge
constexpr int kCaretWidth = 1;
constexpr qreal kNoWrapWidth = 1e7;  // wide enough that no line ever reaches it
// Laid-out lines kept beyond those in view before the cache starts again.
constexpr size_t kLayoutSlack = 256;
// A line is laid out a piece of at most this many code units at a time, and only as far as
// the view reaches, so a line thousands of characters long costs what its visible part does.
constexpr qsizetype kPieceUnits = 256;
// A cut moves back at most this far to keep a character whole. Real characters are far
// shorter (a well-formed text has at most 30 marks in a row); a longer run of marks is hostile
// and is cut anyway, so no piece is shorter than kPieceUnits less this.
constexpr qsizetype kLongestCharacter = 32;
// The zero width joiner, which binds the characters on both its sides into one, as in joined
// emoji.
constexpr char16_t kJoiner = 0x200D;
}  // namespace

// One stretch of a line, from `from` up to but not including `to`, shaped as a string of its own.
// Positions passed to or read from `layout` therefore count from `from`, and its x values from
// `x`; callers convert both ways. Rows hold pieces by pointer because a QTextLayout cannot be
// copied.
struct FilesTextArea::Piece {
    qsizetype from;  // code units into the line
    qsizetype to;
    qreal x;  // from the line's left edge
    qreal width;
    QTextLayout layout;
    // The layout has a single line, since wrapping is off and the width is out of reach.
    QTextLine row() const { return layout.lineAt(0); }
};

// Pieces join without gaps: each starts at the `to` and the right edge of the one before. Both
// therefore never decrease along the row, which the binary searches over pieces depend on.
struct FilesTextArea::Row {
    qsizetype start;  // the line's offset in the text
    qsizetype length;
    std::vector<std::unique_ptr<Piece>> pieces;  // laid out so far, left to right
    // An empty line still needs one empty piece to be complete, so that there is a layout to place
    // and draw the caret with.
    bool complete() const { return !pieces.empty() && pieces.back()->to == length; }
    qreal right() const { return pieces.empty() ? 0 : pieces.back()->x + pieces.back()->width; }
};

// Has no state of its own but the area, which does the painting with the same line positions as
// the text, so numbers and lines stay level.
class FilesTextArea::Gutter : public QWidget {
public:
    explicit Gutter(FilesTextArea* area) : QWidget(area), m_area(area) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        m_area->paintGutter(p, event->rect());
    }
    // Passes the wheel to the viewport, so turning it over the numbers scrolls the text.
    void wheelEvent(QWheelEvent* event) override {
        QCoreApplication::sendEvent(m_area->viewport(), event);
    }

private:
    FilesTextArea* m_area;
};

FilesTextArea::FilesTextArea(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_font(VarnuFont::monospace(TypeScale::caption)),
      m_gutterFont(VarnuFont::monospace(TypeScale::tiny)),
      m_gutter(new Gutter(this)) {
    installFilesTextAccessible();
    setObjectName(QStringLiteral("filesTextView"));
    setAccessibleName(QStringLiteral("File preview"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    setFont(m_font);
    m_gutter->setFont(m_gutterFont);

    const QFontMetricsF text(m_font);
    m_advance = text.horizontalAdvance(u'0');
    m_digitWidth = QFontMetricsF(m_gutterFont).horizontalAdvance(u'0');
    // Rounded up to whole pixels so that line positions are exact integer multiples: a text height
    // of 15.2 gives 16 + 1 = 17.
    m_lineHeight = int(std::ceil(text.height())) + kLineGap;
    m_option.setWrapMode(QTextOption::NoWrap);
    m_option.setTabStopDistance(m_advance * FilesTextLines::kTabCells);
    // Every line starts at the left edge, whatever its script's direction.
    m_option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    m_option.setTextDirection(Qt::LeftToRight);

    // Colours are looked up at each paint and none is stored in a layout, so a theme change needs
    // a repaint but no new layout.
    followTheme(this, [this] {
        viewport()->update();
        m_gutter->update();
    });
    // The gutter comes first because its width sets the viewport's margin, and the scroll ranges
    // are measured from the viewport.
    fitGutter();
    updateScrollBars();
}

FilesTextArea::~FilesTextArea() = default;

void FilesTextArea::setText(const QString& text) {
    if (text == m_text)
        return;
    // Kept for the accessibility event at the end, which reports both the removed and the inserted
    // text.
    const QString old = m_text;
    m_text = text;
    m_lines = FilesTextLines(m_text);
    m_rows.clear();
    m_piecesLaidOut = 0;
    // A first estimate that gives a usable horizontal range before any line is shaped; layOutNext
    // raises it when a line turns out wider.
    m_widest = m_lines.widestCells() * m_advance;
    m_anchor = m_caret = 0;
    m_goalX = -1;
    fitGutter();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    m_gutter->update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, old, m_text);
        QAccessible::updateAccessibility(&event);
    }
}

QString FilesTextArea::selectedText() const {
    return m_text.mid(selectionStart(), selectionEnd() - selectionStart());
}

void FilesTextArea::select(qsizetype anchor, qsizetype caret) {
    const qsizetype n = m_text.size();
    // Compared before the caret is overwritten, and after clamping: asking for 500 in a text of
    // 100 with the caret already at 100 is no move.
    const bool caretMoved = std::clamp<qsizetype>(caret, 0, n) != m_caret;
    m_anchor = std::clamp<qsizetype>(anchor, 0, n);
    m_caret = std::clamp<qsizetype>(caret, 0, n);
    m_goalX = -1;
    ensureVisible(m_caret);
    selectionMoved(caretMoved);
}

// Leaves the scroll position alone, unlike select(), so the reader keeps their place although the
// caret goes to the end.
void FilesTextArea::selectAll() {
    const bool caretMoved = m_caret != m_text.size();
    m_anchor = 0;
    m_caret = m_text.size();
    selectionMoved(caretMoved);
    publishPrimarySelection();
}

void FilesTextArea::copy() const {
    // With nothing selected the clipboard keeps what it held.
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

// Counts decimal digits by dividing by ten: 99 gives two, 100 gives three. Room for at least two
// is kept, so the text does not shift sideways between very short files.
int FilesTextArea::gutterWidth() const {
    int digits = 1;
    for (qsizetype n = m_lines.startsInside(); n >= 10; n /= 10)
        ++digits;
    return int(std::ceil(m_digitWidth * std::max(2, digits))) + kGutterExtra;
}

int FilesTextArea::lineTop(qsizetype line) const {
    return kInset + int(line) * m_lineHeight - verticalScrollBar()->value();
}

// The inverse of lineTop: with a line height of 17 and a scroll value of 100, y = 78 gives 170 /
// 17 = 10. Points above the first line answer the first and points below the last answer the last,
// so a drag outside the text still finds a line. Needs a line count of at least one.
qsizetype FilesTextArea::lineAtY(int viewportY) const {
    const int y = viewportY + verticalScrollBar()->value() - kInset;
    if (y < 0)
        return 0;
    return std::min<qsizetype>(y / m_lineHeight, m_lines.count() - 1);
}

// Finds or creates a line's row; a new one has no pieces yet. The reference lasts only until a
// later call for an uncached line, which may clear the whole cache, so do not hold two rows at
// once.
FilesTextArea::Row& FilesTextArea::rowOf(qsizetype line) const {
    auto found = m_rows.find(line);
    if (found != m_rows.end())
        return *found->second;
    // The 2 covers lines partly in view at the top and bottom. A viewport 600 high with lines of
    // 17 gives 35 + 2 = 37, so the cache is cleared when a new line is wanted while more than 293
    // are held.
    const qsizetype visible = viewport()->height() / std::max(1, m_lineHeight) + 2;
    if (m_rows.size() > size_t(visible) + kLayoutSlack)
        m_rows.clear();
    auto row = std::make_unique<Row>();
    row->start = m_lines.start(line);
    row->length = m_lines.end(line) - row->start;
    return *m_rows.emplace(line, std::move(row)).first->second;
}

// Appends one piece to the row. Call it only while the row is not complete, or it would go on
// adding empty pieces.
void FilesTextArea::layOutNext(Row& row) const {
    const qsizetype from = row.pieces.empty() ? 0 : row.pieces.back()->to;
    const qsizetype cut = std::min(row.length, from + kPieceUnits);
    // Never cut a character in two: not between the halves of a pair, before a combining
    // mark, or either side of a joiner; unless no character is that long.
    const QChar* text = m_text.constData() + row.start;
    // Tells whether a cut at `at` would split a character. The line's end is always a valid cut,
    // and testing it first keeps the read of text[at] within the line.
    const auto inside = [&](qsizetype at) {
        return at < row.length && (text[at].isLowSurrogate() || text[at].isMark() ||
                                   text[at] == QChar(kJoiner) || text[at - 1] == QChar(kJoiner));
    };
    // At least one unit past `from`, so that a piece of a non-empty line always moves forward.
    // With `from` 0 and `cut` 256 the search stops at 224; an emoji whose two halves sit at 255
    // and 256 moves the cut to 255.
    const qsizetype lowest = std::max(from + 1, cut - kLongestCharacter);
    qsizetype to = cut;
    while (to > lowest && inside(to))
        --to;
    // The search ran out without finding a whole character's edge, so the full length is used
    // after all. Only a surrogate pair is still kept together, at the cost of one unit.
    if (to == lowest && inside(to) && lowest > from + 1) {
        to = cut;
        if (text[to].isLowSurrogate())
            --to;
    }
    ++m_piecesLaidOut;
    auto piece = std::make_unique<Piece>();
    piece->from = from;
    piece->to = to;
    // Read before the piece joins the row, so this is the right edge of the piece before it, or 0
    // for the first.
    piece->x = row.right();
    const QString part = m_text.mid(row.start + from, to - from);
    QTextOption option = m_option;
    // Tab stops count from a layout's own left edge; a piece that starts between two stops
    // gets them moved so its tabs still land on the line's four-cell grid.
    const qreal stop = m_advance * FilesTextLines::kTabCells;
    // How far past a tab stop the piece begins. With cells of 8 and stops every 32, a piece at x =
    // 2040 is 24 past a stop, so its first tab stop goes at 8, which is 2048 on the line. Within
    // 0.01 of a stop on either side counts as being on it, which absorbs rounding.
    const qreal into = std::fmod(piece->x, stop);
    if (into > 0.01 && stop - into > 0.01 && part.contains(u'\t')) {
        QList<QTextOption::Tab> tabs;
        // A piece of n units has at most n tabs, and this lists n + 1 stops, enough even when it
        // is all tabs.
        for (qreal at = stop - into; at < stop * qreal(part.size() + 1); at += stop)
            tabs.append(QTextOption::Tab(at, QTextOption::LeftTab));
        option.setTabs(tabs);
    }
    piece->layout.setText(part);
    piece->layout.setFont(m_font);
    piece->layout.setTextOption(option);
    // Keeps the shaping results, since a cached piece is drawn and measured many times.
    piece->layout.setCacheEnabled(true);
    piece->layout.beginLayout();
    QTextLine line = piece->layout.createLine();
    if (line.isValid())
        line.setLineWidth(kNoWrapWidth);
    piece->layout.endLayout();
    piece->width = line.isValid() ? line.horizontalAdvance() : 0;
    row.pieces.push_back(std::move(piece));
    // The known width only grows until the next setText, so the horizontal range does not jump
    // back when wide rows leave the cache. The cast is needed because layout happens on demand
    // inside const methods.
    if (row.right() > m_widest) {
        m_widest = row.right();
        const_cast<FilesTextArea*>(this)->updateScrollBars();
    }
}

// Lays out as far as the column needs. A column on a boundary belongs to the later piece: with
// pieces 0 to 256 and 256 to 512, column 256 answers the second. The line's end is past every `to`
// and falls back to the last piece.
size_t FilesTextArea::pieceAtColumn(Row& row, qsizetype column) const {
    if (row.pieces.empty())
        layOutNext(row);
    while (!row.complete() && row.pieces.back()->to <= column)
        layOutNext(row);
    const auto after = std::upper_bound(row.pieces.begin(), row.pieces.end(), column,
                                        [](qsizetype c, const auto& p) { return c < p->to; });
    return after == row.pieces.end() ? row.pieces.size() - 1 : size_t(after - row.pieces.begin());
}

// An x left of the line answers the first piece and one beyond its end the last, after laying out
// the whole line. Zero-width pieces do not advance the right edge, so without a budget a line of
// them is laid out to its end.
size_t FilesTextArea::pieceAtX(Row& row, qreal x, int* budget) const {
    // The count goes below zero once it is spent, so test it with > 0 or <= 0, not for equality
    // with zero.
    const auto spend = [budget] { return !budget || (*budget)-- > 0; };
    if (row.pieces.empty()) {
        if (!spend())
            return kOutOfBudget;
        layOutNext(row);
    }
    while (!row.complete() && row.right() <= x) {
        if (!spend())
            return kOutOfBudget;
        layOutNext(row);
    }
    const auto after =
        std::upper_bound(row.pieces.begin(), row.pieces.end(), x,
                         [](qreal at, const auto& p) { return at < p->x + p->width; });
    return after == row.pieces.end() ? row.pieces.size() - 1 : size_t(after - row.pieces.begin());
}

// Answers the gap between characters nearest x, so a click on the right half of a letter lands
// after it. No budget is passed, so the index is always a real piece.
qsizetype FilesTextArea::columnAtX(qsizetype line, qreal x) const {
    Row& row = rowOf(line);
    const Piece& piece = *row.pieces[pieceAtX(row, x)];
    const QTextLine r = piece.row();
    return piece.from +
           (r.isValid() ? r.xToCursor(x - piece.x, QTextLine::CursorBetweenCharacters) : 0);
}

// Expects a column before the line's end; stepped() handles the move across a line break itself.
qsizetype FilesTextArea::nextPosition(qsizetype line, qsizetype column,
                                      QTextLayout::CursorMode mode) const {
    Row& row = rowOf(line);
    const Piece& piece = *row.pieces[pieceAtColumn(row, column)];
    return piece.from + piece.layout.nextCursorPosition(int(column - piece.from), mode);
}

qsizetype FilesTextArea::previousPosition(qsizetype line, qsizetype column,
                                          QTextLayout::CursorMode mode) const {
    // The piece that holds the character before the column.
    Row& row = rowOf(line);
    // At a boundary such as column 256 this must be the piece ending there, where the relative
    // position is 256. The piece starting there would have nothing before its position 0.
    const Piece& piece = *row.pieces[pieceAtColumn(row, std::max<qsizetype>(0, column - 1))];
    return piece.from + piece.layout.previousCursorPosition(int(column - piece.from), mode);
}

qreal FilesTextArea::xOfColumn(qsizetype line, qsizetype column) const {
    Row& row = rowOf(line);
    const Piece& piece = *row.pieces[pieceAtColumn(row, column)];
    const QTextLine r = piece.row();
    return piece.x + (r.isValid() ? r.cursorToX(int(column - piece.from)) : 0);
}

// Undoes the scroll offset and the inset to get an x from the line's left edge; caretRect applies
// them in the other direction.
qsizetype FilesTextArea::offsetAt(QPoint point) const {
    const qsizetype line = lineAtY(point.y());
    const qreal x = point.x() + horizontalScrollBar()->value() - kInset;
    return m_lines.start(line) + columnAtX(line, x);
}

QRect FilesTextArea::caretRect(qsizetype offset) const {
    const qsizetype line = m_lines.lineAt(offset);
    const qreal x = xOfColumn(line, offset - m_lines.start(line));
    return QRect(int(kInset + x) - horizontalScrollBar()->value(), lineTop(line), kCaretWidth,
                 m_lineHeight);
}

void FilesTextArea::updateScrollBars() {
    const QSize view = viewport()->size();
    const int tall = 2 * kInset + int(m_lines.count()) * m_lineHeight;
    // The caret's width is added so that a caret at the end of the widest line can still be
    // scrolled into view.
    const int wide = 2 * kInset + int(std::ceil(m_widest)) + kCaretWidth;
    // The range is what does not fit: 100 lines of 17 plus both insets make 1716, so a view 600
    // high scrolls from 0 to 1116. Text that fits gets an empty range.
    verticalScrollBar()->setRange(0, std::max(0, tall - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(m_lineHeight);
    horizontalScrollBar()->setRange(0, std::max(0, wide - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(int(std::ceil(m_advance)));
}

// Uses the viewport's height and not the area's, so the gutter ends where the text does, above a
// horizontal scroll bar. Changing the margin can resize the viewport and lead back here through
// resizeEvent; the width is then the same, so it settles.
void FilesTextArea::fitGutter() {
    const int width = gutterWidth();
    setViewportMargins(width, 0, 0, 0);
    const QRect r = contentsRect();
    m_gutter->setGeometry(r.left(), r.top(), width, viewport()->height());
}

void FilesTextArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    fitGutter();
    updateScrollBars();
}

// Repaints in place of moving pixels. The numbers stay put when the text scrolls sideways, so only
// a vertical move redraws them.
void FilesTextArea::scrollContentsBy(int, int dy) {
    viewport()->update();
    if (dy)
        m_gutter->update();
}

void FilesTextArea::paintEvent(QPaintEvent* event) {
    const Palette& pal = currentPalette();
    QPainter p(viewport());
    const QRect area = event->rect();
    p.fillRect(area, pal.bgSoft);
    p.setFont(m_font);
    const qsizetype first = lineAtY(area.top());
    const qsizetype last = lineAtY(area.bottom());
    const qsizetype from = selectionStart();
    const qsizetype to = selectionEnd();
    // The viewport x of column 0, negative once the view is scrolled right past the inset.
    const qreal left = kInset - horizontalScrollBar()->value();
    QTextCharFormat chosen;
    chosen.setBackground(pal.selection);
    chosen.setForeground(pal.text);
    p.setPen(pal.text);
    // The part of each line's width in view.
    const qreal seenFrom = area.left() - left;
    // QRect::right() is the last pixel inside the area, so one more is needed to reach its edge.
    const qreal seenTo = area.right() + 1 - left;
    const bool caretShown = hasFocus();
    const qsizetype caretLine = m_lines.lineAt(m_caret);
    // A paint lays out a bounded number of pieces: one for each line in view, which is all an
    // unscrolled view of ordinary text needs, and a few more. What it leaves (a line of
    // zero-width marks that fills no width however much of it is laid out, a far sideways
    // jump) comes in the next paints, asked for below, with the events between them handled.
    const qsizetype before = m_piecesLaidOut;
    // With 37 lines in view the budget is 37 + 64 = 101 pieces, shared by all of them.
    int budget = int(last - first + 1) + kPiecesPerPaint;
    bool unfinished = false;
    for (qsizetype line = first; line <= last; ++line) {
        Row& row = rowOf(line);
        const qsizetype start = row.start;
        const qsizetype end = start + row.length;
        const int top = lineTop(line);
        const size_t firstSeen = pieceAtX(row, seenFrom, &budget);
        // The row keeps the pieces laid out so far, so the next paint carries on from there.
        if (firstSeen == kOutOfBudget) {
            unfinished = true;
            continue;
        }
        for (size_t i = firstSeen;; ++i) {
            if (i == row.pieces.size()) {
                if (row.complete())
                    break;
                if (budget-- <= 0) {
                    unfinished = true;
                    break;
                }
                layOutNext(row);
            }
            const Piece& piece = *row.pieces[i];
            if (piece.x > seenTo)
                break;
            const QPointF at(left + piece.x, top);
            QList<QTextLayout::FormatRange> ranges;
            // The part of the selection inside this piece, in text offsets, then made relative to
            // the piece for the layout. For a selection from 400 to 700, a line starting at 50 and
            // a piece from 256 to 512, a is 400 and b is 562: 162 units from position 94.
            const qsizetype a = std::max(from, start + piece.from);
            const qsizetype b = std::min(to, start + piece.to);
            if (b > a)
                ranges.append({int(a - start - piece.from), int(b - a), chosen});
            piece.layout.draw(&p, at, ranges);
            const qsizetype column = m_caret - start;
            if (caretShown && caretLine == line && column >= piece.from &&
                (column < piece.to || i + 1 == row.pieces.size()))
                piece.layout.drawCursor(&p, at, int(column - piece.from), kCaretWidth);
        }
        // The line's break is part of the selection: show it as one cell past the end.
        if (from < to && from <= end && to > end && line + 1 < m_lines.count() && row.complete())
            p.fillRect(QRectF(left + row.right(), top, m_advance, m_lineHeight), pal.selection);
    }
    m_piecesLastPaint = int(m_piecesLaidOut - before);
    // The budget is at least 65 and was spent in full if anything is unfinished, so each further
    // paint adds pieces and the repaints come to an end.
    if (unfinished)
        QMetaObject::invokeMethod(viewport(), qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void FilesTextArea::paintGutter(QPainter& p, const QRect& area) {
    const Palette& pal = currentPalette();
    const int width = m_gutter->width();
    p.fillRect(area, pal.bgQuiet);
    // The rule as the opaque colour it makes over the gutter: a translucent column as tall as
    // the view is blended a row at a time, in slices handed to other threads.
    p.fillRect(QRect(width - 1, area.top(), 1, area.height()), over(pal.bgLine, pal.bgQuiet));
    p.setPen(pal.textFaint);
    p.setFont(m_gutterFont);
    const qsizetype first = lineAtY(area.top());
    const qsizetype last = lineAtY(area.bottom());
    for (qsizetype line = first; line <= last; ++line)
        p.drawText(QRect(0, lineTop(line), width - kLabelRightGap, m_lineHeight),
                   Qt::AlignRight | Qt::AlignTop, QString::number(line + 1));
}

void FilesTextArea::ensureVisible(qsizetype offset) {
    const qsizetype line = m_lines.lineAt(offset);
    const int top = kInset + int(line) * m_lineHeight;
    bringIntoView(verticalScrollBar(), top - kInset, top + m_lineHeight + kInset,
                  viewport()->height());
    // Finding the x may lay out more of the line and widen the scroll range, so it has to come
    // before the horizontal scroll.
    const int x = kInset + int(xOfColumn(line, offset - m_lines.start(line)));
    bringIntoView(horizontalScrollBar(), x - kInset, x + kInset, viewport()->width());
}

// Call it after the anchor and caret are set, as the events read them. The selection event goes
// out even when the caret stayed, because the anchor may have moved.
void FilesTextArea::selectionMoved(bool caretMoved) {
    viewport()->update();
    if (!QAccessible::isActive())
        return;
    if (caretMoved) {
        QAccessibleTextCursorEvent event(this, int(m_caret));
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleTextSelectionEvent event(this, int(selectionStart()), int(selectionEnd()));
    event.setCursorPosition(int(m_caret));
    QAccessible::updateAccessibility(&event);
}

void FilesTextArea::publishPrimarySelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && clipboard->supportsSelection() && hasSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// Keeping the anchor extends the selection; otherwise the anchor follows and the selection
// collapses. `to` is not clamped, so it must already lie within the text. A move that changes
// nothing returns early, which spares a repaint and events for small mouse moves within one
// character.
void FilesTextArea::moveCaret(qsizetype to, bool keepAnchor) {
    const qsizetype anchor = keepAnchor ? m_anchor : to;
    if (to == m_caret && anchor == m_anchor)
        return;
    const bool caretMoved = to != m_caret;
    m_caret = to;
    m_anchor = anchor;
    ensureVisible(m_caret);
    selectionMoved(caretMoved);
}

// Only computes where a step leads and changes no state. The vertical steps read m_goalX, so the
// caller must set it first.
qsizetype FilesTextArea::stepped(Step step) const {
    const qsizetype line = m_lines.lineAt(m_caret);
    const qsizetype start = m_lines.start(line);
    const qsizetype end = m_lines.end(line);
    const int column = int(m_caret - start);
    const auto vertical = [&](qsizetype lines) {
        const qsizetype target = std::clamp<qsizetype>(line + lines, 0, m_lines.count() - 1);
        return m_lines.start(target) + columnAtX(target, m_goalX);
    };
    // One line less than fits, so a line of the old page stays in view: 600 / 17 is 35, so a page
    // is 34 lines. It is at least 1, so the key still moves in a very low view.
    const qsizetype page = std::max(1, viewport()->height() / m_lineHeight - 1);
    switch (step) {
        case Step::nextChar:
        case Step::nextWord:
            if (m_caret < end)
                return start + nextPosition(line, column,
                                            step == Step::nextWord ? QTextLayout::SkipWords
                                                                   : QTextLayout::SkipCharacters);
            // A step from a line's end crosses the break to the next line's start; at the end of
            // the text the caret stays.
            return line + 1 < m_lines.count() ? m_lines.start(line + 1) : m_caret;
        case Step::previousChar:
        case Step::previousWord:
            if (m_caret > start)
                return start + previousPosition(line, column,
                                                step == Step::previousWord
                                                    ? QTextLayout::SkipWords
                                                    : QTextLayout::SkipCharacters);
            return line > 0 ? m_lines.end(line - 1) : m_caret;
        case Step::lineUp:
            return vertical(-1);
        case Step::lineDown:
            return vertical(1);
        case Step::pageUp:
            return vertical(-page);
        case Step::pageDown:
            return vertical(page);
        case Step::lineStart:
            return start;
        case Step::lineEnd:
            return end;
        case Step::textStart:
            return 0;
        case Step::textEnd:
            return m_text.size();
    }
    return m_caret;
}

void FilesTextArea::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    struct Binding {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey extend;
        Step step;
    };
    static constexpr Binding kBindings[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Step::nextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Step::previousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Step::nextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Step::previousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Step::lineDown},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Step::lineUp},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Step::pageDown},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Step::pageUp},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Step::lineStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Step::lineEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Step::textStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Step::textEnd},
    };
    for (const Binding& b : kBindings) {
        const bool extend = event->matches(b.extend);
        if (!extend && !event->matches(b.move))
            continue;
        const bool vertical = b.step == Step::lineUp || b.step == Step::lineDown ||
                              b.step == Step::pageUp || b.step == Step::pageDown;
        // The first vertical move takes the caret's x from the line's left edge, and later ones
        // reuse it. From x = 320, moving down through a short line and on to a long one returns to
        // 320. Any other move clears it.
        if (!vertical || m_goalX < 0)
            m_goalX = caretRect(m_caret).x() + horizontalScrollBar()->value() - kInset;
        const qreal goal = m_goalX;
        moveCaret(stepped(b.step), extend);
        m_goalX = vertical ? goal : -1;
        if (extend)
            publishPrimarySelection();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void FilesTextArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_goalX = -1;
    moveCaret(offsetAt(event->position().toPoint()),
              event->modifiers().testFlag(Qt::ShiftModifier));
}

void FilesTextArea::mouseMoveEvent(QMouseEvent* event) {
    // Ignores moves that did not begin with a left press here, or that arrive after the button is
    // up.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    moveCaret(offsetAt(event->position().toPoint()), true);
}

void FilesTextArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    // Offered once the drag is over, not on each move, so other programs see only the finished
    // selection.
    publishPrimarySelection();
}

void FilesTextArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype at = offsetAt(event->position().toPoint());
    const qsizetype line = m_lines.lineAt(at);
    const qsizetype start = m_lines.start(line);
    // Word edges are looked for within the line alone, so the selection does not cross its break.
    const QString text = m_text.mid(start, m_lines.end(line) - start);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at - start);
    // In "foo bar" a click at 5 gives 4 and then 7, selecting "bar"; at 4, already an edge, it
    // starts there.
    qsizetype from = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
    // Looking backwards moved the finder, so it is put back before looking forwards.
    words.setPosition(at - start);
    qsizetype to = words.toNextBoundary();
    if (from < 0)
        from = 0;
    // At the line's end there is no next edge and the finder answers -1, so the line's length
    // stands in.
    if (to < 0)
        to = text.size();
    // Moving the mouse before letting go must not change the selected word.
    m_dragging = false;
    select(start + from, start + to);
    publishPrimarySelection();
}

void FilesTextArea::contextMenuEvent(QContextMenuEvent* event) {
    // popup() returns at once, so the menu has to outlive this call; it deletes itself on closing.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copying = menu->addAction(QStringLiteral("Copy"), this, [this] { copy(); });
    copying->setEnabled(hasSelection());
    menu->addAction(QStringLiteral("Select All"), this, [this] { selectAll(); });
    menu->popup(event->globalPos());
}

// The caret is drawn only while the area has focus, so gaining or losing it needs a repaint.
void FilesTextArea::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void FilesTextArea::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace varnu
