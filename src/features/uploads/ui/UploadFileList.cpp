/*
 * Lays out, paints and answers for upload rows directly from their records, with no widget per
 * row. setRows and select keep the stored rows and the remembered selection in step and tell the
 * base list which rows to paint again. Painting, button areas and the name's tooltip all use
 * geometry, so what is drawn and what reacts to the pointer share one layout. Presses, opens and
 * button clicks leave through callbacks that may replace the rows while they run.
 */
#include "features/uploads/ui/UploadFileList.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/FileListSheet.h"
#include "design/ui/Themed.h"
#include "features/uploads/ui/UploadControls.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kUploadFileSymbolColumn = 14;
constexpr qreal kUploadFileSymbolPoints = TypeScale::caption;

// The fonts of a row, made once: every row asks for them.
struct UploadFileFonts {
    // The metrics below are built from these fonts, and members are initialised in declaration
    // order, so name and note have to stay above nm and om.
    QFont name = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
    QFont note = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
    QFontMetrics nm{name};
    QFontMetrics om{note};

    static const UploadFileFonts& get() {
        static const UploadFileFonts fonts;
        return fonts;
    }
};
}  // namespace

UploadFileList::UploadFileList(int rowHeight, QWidget* parent)
    : PaintedList(parent), m_rowHeight(rowHeight) {
    setHairlines(false);
    setFillsHeight(true);
}

// Searches from the top by exact name: -1 when nothing matches, the first row when a name occurs
// twice.
int UploadFileList::indexOf(const QString& name) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].name == name)
            return int(i);
    }
    return -1;
}

// Compares names position by position to choose between a full reset and painting single rows.
// With a, b, c shown, receiving a, c, b resets the list, while a, b, c with a new note on b
// repaints row 1 alone.
void UploadFileList::setRows(std::vector<UploadFileRow> rows) {
    bool same = rows.size() == m_rows.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i)
        same = rows[i].name == m_rows[i].name;
    // Worked out before the rows are moved from below. Only the first selected row is remembered,
    // and select clears that one alone, so callers should mark at most one.
    m_selected = -1;
    for (std::size_t i = 0; i < rows.size() && m_selected < 0; ++i) {
        if (rows[i].selected)
            m_selected = int(i);
    }
    if (!same) {
        m_rows = std::move(rows);
        resetRows();
        return;
    }
    // The same names in the same order: only the rows that changed are painted again.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        rowChanged(int(i));
    }
}

void UploadFileList::select(const std::optional<QString>& name) {
    // No name and a name that isn't listed both give -1, which clears the selection.
    const int now = name ? indexOf(*name) : -1;
    if (now == m_selected)
        return;
    if (m_selected >= 0) {
        m_rows[std::size_t(m_selected)].selected = false;
        rowChanged(m_selected);
    }
    m_selected = now;
    if (now >= 0) {
        m_rows[std::size_t(now)].selected = true;
        rowChanged(now);
    }
}

UploadFileList::Geometry UploadFileList::geometry(const UploadFileRow& row,
                                                  const QRect& rect) const {
    const UploadFileFonts& f = UploadFileFonts::get();
    const int gap = FileListSheet::kGap;
    Geometry g;
    int left = rect.left() + FileListSheet::kPadX;
    g.symbol = QRect(left, rect.top(), kUploadFileSymbolColumn, rect.height());
    left += kUploadFileSymbolColumn + gap;
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach the edge just
    // past it. Buttons, then notes, are placed from there right to left, and prepend keeps their
    // lists in row order. If the edge were 300 and the gap 8, buttons 40 and 50 wide would start
    // at 202 and 250, and the last note would end at 194.
    int right = rect.right() + 1 - FileListSheet::kPadX;
    for (qsizetype i = row.buttons.size() - 1; i >= 0; --i) {
        const QSize size = UploadTextButton::faceSize(row.buttons[i].text);
        right -= size.width();
        g.buttons.prepend(
            QRect(QPoint(right, rect.top() + (rect.height() - size.height()) / 2), size));
        right -= gap;
    }
    for (qsizetype i = row.notes.size() - 1; i >= 0; --i) {
        const UploadFileRow::Note& note = row.notes[i];
        const int width = std::max(note.minWidth, f.om.horizontalAdvance(note.text));
        right -= width;
        g.notes.prepend(QRect(right, rect.top(), width, rect.height()));
        right -= gap;
    }
    // The name gets what the other pieces leave. On a narrow row right can fall below left, and
    // the width then stops at 0 instead of going negative.
    g.name = QRect(left, rect.top(), std::max(0, right - left), rect.height());
    return g;
}

void UploadFileList::paintRow(QPainter& painter, int index, const QRect& rect,
                              const PaintedRowState& state) const {
    const Palette& pal = currentPalette();
    const UploadFileFonts& f = UploadFileFonts::get();
    const UploadFileRow& row = m_rows[std::size_t(index)];
    const Geometry g = geometry(row, rect);
    painter.setRenderHint(QPainter::Antialiasing);
    if (row.selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect).adjusted(FileListSheet::kGap, 0, -FileListSheet::kGap, 0),
                             Radius::control, Radius::control);
        painter.fillPath(shape, pal.selected);
    }
    // QRect::center() gives a whole pixel; the added half aims at the middle of that pixel, and
    // taking off half the side turns the centre into the box's corner.
    const qreal side = Symbols::boxSide(kUploadFileSymbolPoints);
    Symbols::paint(painter,
                   QRectF(QPointF(g.symbol.center()) - QPointF(side, side) / 2 + QPointF(0.5, 0.5),
                          QSizeF(side, side)),
                   row.symbol, pal.color(row.symbolRole));
    painter.setFont(f.name);
    painter.setPen(pal.color(row.nameRole));
    painter.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                     f.nm.elidedText(row.name, Qt::ElideMiddle, g.name.width()));
    painter.setFont(f.note);
    for (qsizetype i = 0; i < row.notes.size(); ++i) {
        painter.setPen(pal.color(row.notes[i].role));
        painter.drawText(g.notes[i], Qt::AlignRight | Qt::AlignVCenter, row.notes[i].text);
    }
    for (qsizetype i = 0; i < row.buttons.size(); ++i) {
        // rowParts lists one part per button in this same order, so the hovered part's number can
        // be compared with the button's index.
        const UploadFileRow::Button& button = row.buttons[i];
        UploadTextButton::paintFace(painter, g.buttons[i], button.text, Role::Text, button.enabled,
                                    state.hoveredPart == int(i));
    }
}

QList<PaintedListPart> UploadFileList::rowParts(int index, const QRect& rect) const {
    const UploadFileRow& row = m_rows[std::size_t(index)];
    if (row.buttons.isEmpty())
        return {};
    const Geometry g = geometry(row, rect);
    // Each part holds its own copy of onButton and of both indices, so replacing onButton later
    // doesn't alter parts already handed out.
    QList<PaintedListPart> parts;
    for (qsizetype i = 0; i < row.buttons.size(); ++i)
        parts << PaintedListPart{g.buttons[i],
                                 row.buttons[i].text,
                                 row.buttons[i].toolTip,
                                 row.buttons[i].enabled,
                                 false,
                                 [act = onButton, index, button = int(i)](const QRect&) {
                                     if (act)
                                         act(index, button);
                                 }};
    return parts;
}

bool UploadFileList::rowPressable(int index) const {
    return onPress && m_rows[std::size_t(index)].usable;
}

void UploadFileList::pressRow(int index) {
    if (!rowPressable(index))
        return;
    // A copy is called because the callback may close the sheet and destroy this list, and with it
    // the member function object that would still be running.
    const auto press = onPress;
    press(index);
}

void UploadFileList::openRow(int index) {
    if (!onOpen || !m_rows[std::size_t(index)].usable)
        return;
    const auto open = onOpen;
    open(index);
}

void UploadFileList::currentMoved(int index) {
    // A row the arrows land on is chosen as a click would choose it.
    pressRow(index);
}

bool UploadFileList::rowSelected(int index) const {
    return m_rows[std::size_t(index)].selected;
}

QString UploadFileList::rowToolTip(int index, const QPoint& pos) const {
    const UploadFileRow& row = m_rows[std::size_t(index)];
    if (!row.nameToolTip.isEmpty() && geometry(row, rowRect(index)).name.contains(pos))
        return row.nameToolTip;
    return row.toolTip;
}

QString UploadFileList::rowAccessibleName(int index) const {
    return m_rows[std::size_t(index)].name;
}

QString UploadFileList::rowAccessibleDescription(int index) const {
    // Gives the notes in painted order: "2 KB" and "Delete?" become "2 KB, Delete?".
    QStringList notes;
    for (const UploadFileRow::Note& note : m_rows[std::size_t(index)].notes)
        notes << note.text;
    return notes.join(QStringLiteral(", "));
}

}  // namespace varnu
