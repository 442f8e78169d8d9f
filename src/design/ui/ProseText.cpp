/*
 * Joins styled runs into one string with format and link ranges beside it, lays that string out at
 * a width, and answers painting, hit tests and cursor steps in positions of the string. Setting
 * the text drops the layout, and measuring or preparing builds it again. Drawing and hit tests
 * only read the layout: without one they draw nothing and answer 0 or empty, so prepare has to
 * come first. The selection holds an anchor and a cursor in the same positions and asks the text
 * where a point or a step leads.
 */
#include "design/ui/ProseText.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <cmath>

#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

// Colours are taken from the current palette here and stored in the formats, so a palette change
// shows only after another call.
void ProseText::set(const QList<ProseRun>& runs, qreal points, Role role) {
    const Palette& pal = currentPalette();
    m_text.clear();
    m_formats.clear();
    m_links.clear();
    m_font = VarnuFont::font(VarnuFont::Face::Regular, points);
    for (const ProseRun& run : runs) {
        QString piece = run.text;
        // A layout breaks lines only at line separators.
        piece.replace(u'\n', QChar::LineSeparator);
        QTextLayout::FormatRange range;
        // Each range starts at the length gathered so far, so ranges touch without overlapping:
        // runs of 5 and 3 characters cover [0, 5) and [5, 8). The separator replaces a newline one
        // for one, which keeps positions equal to those of the text as written.
        range.start = int(m_text.size());
        range.length = int(piece.size());
        QTextCharFormat& f = range.format;
        f.setFont(run.code ? VarnuFont::monospace(points)
                           : VarnuFont::font(
                                 run.strong ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular,
                                 points));
        f.setFontItalic(run.emphasis);
        f.setFontStrikeOut(run.strike);
        f.setForeground(pal.color(role));
        if (!run.link.isEmpty()) {
            f.setForeground(pal.accent);
            m_links.append({range.start, range.length, run.link});
        }
        m_formats.append(range);
        m_text += piece;
    }
    // The width goes with the layout: left in place, it would make height() answer with the old
    // text's height.
    m_layout.reset();
    m_width = -1;
}

int ProseText::height(int width) {
    width = std::max(1, width);
    // The width is at least 1 by now, so the -1 that set() leaves never matches.
    if (m_width == width)
        return m_height;
    prepare(width);
    return m_height;
}

// Answers the exact height when this width was the last one laid out. Otherwise each written line
// counts as its characters times the average width, rounded up to whole lines: 100 characters of 7
// pixels at width 200 make 3.5, so 4 lines. An empty line still counts as one.
int ProseText::estimatedHeight(int width) const {
    if (m_text.isEmpty())
        return 0;
    if (m_width == std::max(1, width))
        return m_height;
    const QFontMetrics metrics(m_font);
    int lines = 0;
    for (const QStringView line : QStringView(m_text).split(QChar::LineSeparator)) {
        const qreal advance = line.size() * qreal(metrics.averageCharWidth());
        lines += std::max(1, int(std::ceil(advance / std::max(1, width))));
    }
    return lines * metrics.height();
}

void ProseText::prepare(int width) {
    width = std::max(1, width);
    // Both tests are needed: dropLayout() keeps the width so the height stays known, and a
    // matching width alone does not mean there is a layout.
    if (m_layout && m_width == width)
        return;
    m_layout = std::make_unique<QTextLayout>(m_text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setFormats(m_formats);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    m_width = width;
    // Rounded up so the last line is not cut: 40.2 becomes 41. Empty text takes no room, as in
    // estimatedHeight().
    m_height = m_text.isEmpty() ? 0 : int(std::ceil(y));
}

void ProseText::draw(QPainter& painter, const QPointF& origin, int selStart, int selEnd) const {
    if (!m_layout)
        return;
    QList<QTextLayout::FormatRange> selections;
    // An empty or reversed range paints no selection.
    if (selEnd > selStart) {
        const Palette& pal = currentPalette();
        QTextLayout::FormatRange s;
        s.start = selStart;
        s.length = selEnd - selStart;
        s.format.setBackground(pal.selection);
        selections.append(s);
    }
    m_layout->draw(&painter, origin, selections);
}

int ProseText::positionAt(const QPointF& local) const {
    if (!m_layout || m_layout->lineCount() == 0)
        return 0;
    if (local.y() < 0)
        return 0;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        // Only the bottom edge is compared, so the first line ending below the point takes it. A
        // point under the last line falls through to the end of the text.
        if (local.y() < line.y() + line.height())
            return line.xToCursor(local.x());
    }
    return int(m_text.size());
}

QUrl ProseText::linkAt(const QPointF& local) const {
    if (!m_layout || m_links.isEmpty())
        return {};
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        if (local.y() < line.y() || local.y() >= line.y() + line.height())
            continue;
        // Stricter than positionAt(): the blank space beside a short line belongs to no link.
        if (local.x() < line.x() || local.x() > line.x() + line.naturalTextWidth())
            return {};
        // Asks for the character under the point, not the nearest gap between characters. With the
        // nearest gap, the right half of a link's last character would answer the position after
        // it and miss the link.
        const int at = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        for (const Link& link : m_links) {
            if (at >= link.start && at < link.start + link.length)
                return link.url;
        }
        return {};
    }
    return {};
}

QList<ProseText::LinkSpan> ProseText::links() const {
    QList<LinkSpan> out;
    if (!m_layout)
        return out;
    for (const Link& link : m_links) {
        const QTextLine line = m_layout->lineForTextPosition(link.start);
        if (!line.isValid())
            continue;
        // A link that wraps is cut at the end of its first line: one covering [10, 30) on a line
        // ending at 18 gets a rectangle for [10, 18), while its text is still given whole.
        const int end = std::min(link.start + link.length, line.textStart() + line.textLength());
        const qreal from = line.cursorToX(link.start);
        const qreal to = line.cursorToX(end);
        // In right-to-left text the end lies left of the start, hence the smaller edge and the
        // absolute width.
        out.append({link.url, copied(link.start, link.start + link.length),
                    QRectF(std::min(from, to), line.y(), std::abs(to - from), line.height())});
    }
    return out;
}

QString ProseText::copied(int start, int end) const {
    // The start is clamped first because it is the lower bound for the end. Out-of-range positions
    // are cut to the text, and a reversed range gives an empty string.
    start = std::clamp(start, 0, int(m_text.size()));
    end = std::clamp(end, start, int(m_text.size()));
    QString out = m_text.mid(start, end - start);
    out.replace(QChar::LineSeparator, u'\n');
    return out;
}

// With a layout, left and right move by whole cursor positions, so a character made of several
// code units is not split; without one they move a single code unit. Home and end look for line
// separators and so ignore wrapping: in "ab", separator, "cd", home from 4 gives 3 and end from 0
// gives 2.
int ProseText::step(int position, Step step) const {
    position = std::clamp(position, 0, int(m_text.size()));
    switch (step) {
        case Step::left:
            return m_layout ? m_layout->previousCursorPosition(position)
                            : std::max(0, position - 1);
        case Step::right:
            return m_layout ? m_layout->nextCursorPosition(position)
                            : std::min(int(m_text.size()), position + 1);
        case Step::home:
            while (position > 0 && m_text[position - 1] != QChar::LineSeparator)
                --position;
            return position;
        case Step::end:
            while (position < m_text.size() && m_text[position] != QChar::LineSeparator)
                ++position;
            return position;
    }
    return position;
}

void ProseSelection::selectAll(const ProseText& text) {
    m_anchor = 0;
    m_cursor = int(text.text().size());
}

// Without extend both ends land on the pressed position, which empties the earlier selection. The
// link is remembered so that release() can compare it.
void ProseSelection::press(const ProseText& text, const QPointF& local, bool extend) {
    m_pressedLink = text.linkAt(local);
    m_pressedAt = local;
    m_selecting = true;
    const int at = text.positionAt(local);
    if (!extend)
        m_anchor = at;
    m_cursor = at;
}

void ProseSelection::doubleClick(const ProseText& text, const QPointF& local) {
    const QString& s = text.text();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, s);
    finder.setPosition(text.positionAt(local));
    // A position at the start of a word is kept; any other goes back to the boundary before it. In
    // "one two", position 5 goes back to 4 and the next boundary is 7, selecting "two". The finder
    // answers -1 when it runs out, which becomes the start or the end of the text.
    qsizetype from =
        finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            ? finder.position()
            : finder.toPreviousBoundary();
    from = std::max<qsizetype>(0, from);
    finder.setPosition(from);
    qsizetype to = finder.toNextBoundary();
    if (to < 0)
        to = s.size();
    m_anchor = int(from);
    m_cursor = int(to);
    // Ends the drag, so the release that follows neither opens a link nor changes the selected
    // word.
    m_selecting = false;
    m_pressedLink.clear();
}

bool ProseSelection::move(const ProseText& text, const QPointF& local) {
    if (!m_selecting)
        return false;
    const int at = text.positionAt(local);
    if (at == m_cursor)
        return false;
    m_cursor = at;
    return true;
}

QUrl ProseSelection::release(const ProseText& text, const QPointF& local) {
    // Ends the drag whatever follows; a release without a press before it gives no link.
    if (!std::exchange(m_selecting, false))
        return {};
    const QUrl pressed = std::exchange(m_pressedLink, QUrl());
    const bool still = (local - m_pressedAt).manhattanLength() < QApplication::startDragDistance();
    // Addresses are compared, not spans, so two links to the same address count as one.
    if (pressed.isEmpty() || !still || text.linkAt(local) != pressed)
        return {};
    // A click on a link opens it and selects nothing.
    m_anchor = m_cursor;
    return pressed;
}

bool ProseSelection::key(const ProseText& text, QKeyEvent* event) {
    // Copy is taken even when nothing is selected, and the clipboard then keeps what it had.
    if (event->matches(QKeySequence::Copy)) {
        if (!isEmpty())
            QApplication::clipboard()->setText(selectedText(text));
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll(text);
        return true;
    }
    if (!(event->modifiers() & Qt::ShiftModifier))
        return false;
    ProseText::Step step;
    switch (event->key()) {
        case Qt::Key_Left:
            step = ProseText::Step::left;
            break;
        case Qt::Key_Right:
            step = ProseText::Step::right;
            break;
        case Qt::Key_Home:
            step = ProseText::Step::home;
            break;
        case Qt::Key_End:
            step = ProseText::Step::end;
            break;
        default:
            return false;
    }
    // Only the cursor moves, so the selection can shrink, and turn over past the anchor.
    m_cursor = text.step(m_cursor, step);
    return true;
}

}  // namespace varnu
