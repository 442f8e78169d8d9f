/*
 * Paints announcements as rows without a widget for each, and lets the user select text in their
 * bodies. setItems() turns records into rows with prepared texts, and geometry() places the parts
 * of a row for exact measuring, painting and hit testing alike, so that these agree. Layouts are
 * made on demand: geometry() notes the row in m_laidOutRows, and paintEvent() trims that list when
 * it grows long. There is one selection at a time, held as a row number in m_selectRow and a range
 * in m_selection, and the two have to change together.
 */
#include "features/support/ui/NewsList.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "design/BillingFormat.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingChip.h"
#include "design/ui/Themed.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {

namespace {
constexpr int kNewsListRowGap = 12;  // above and below the hairline between rows
constexpr int kNewsListDot = 6;
constexpr int kNewsListDotTop = 6;
// Least free room before the toggle, on top of a normal gap on either side of it.
constexpr int kNewsListMinFlex = 4;
// Laid-out texts kept beyond those in view before the far ones are let go.
constexpr int kNewsListKeptLayouts = 96;

// Shared by measuring and painting; paintRow() adds just the underline, so the measured width has
// to come from this same font.
QFont toggleFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
}
QFont dateFont() {
    return VarnuFont::monospace(TypeScale::caption);
}
// The label names what a click will do, not the state the item is in.
QString toggleText(bool read) {
    return read ? QStringLiteral("Mark unread") : QStringLiteral("Mark read");
}
// The order is fixed, pinned before category, because geometry() and paintRow() match chips to
// rectangles by index. An empty category gives no chip.
QList<QString> chipsOf(const NewsItem& item) {
    QList<QString> chips;
    if (item.pinned)
        chips << QStringLiteral("pinned");
    if (item.category && !item.category->isEmpty())
        chips << *item.category;
    return chips;
}
}  // namespace

NewsList::NewsList(Toggle toggle, QWidget* parent)
    : RecordList(parent), m_toggle(std::move(toggle)) {
    setObjectName(QStringLiteral("newsList"));
    setAccessibleName(QStringLiteral("Announcements"));
    // A theme change sets the texts again from the rows' own records; the read state and the
    // selection stay as they are.
    followTheme(this, [this] {
        for (Row& row : m_rows)
            fillTexts(row);
        update();
    });
    // Rows made anew hold no layout yet.
    connect(this, &PaintedList::rowsReset, this, [this] { m_laidOutRows.clear(); });
}

// Works from row.item and row.read, so both must be set before the call. An unread title is strong
// and in the full text colour, a read one plain and dimmer.
void NewsList::fillTexts(Row& row) const {
    ProseRun title;
    title.text = row.item.title;
    title.strong = !row.read;
    row.title.set({title}, TypeScale::body, row.read ? Role::TextMid : Role::Text);
    row.body.set(BillingFormat::prose(row.item.body), TypeScale::footnote, Role::TextMid);
}

void NewsList::setItems(const std::vector<NewsItem>& items, const IsRead& isRead) {
    // The selection is in a body's text: a body made again, or another, drops it.
    const auto dropSelection = [this] {
        m_selectRow = -1;
        m_selection.clear();
    };
    // The three functions give a record's key, make a row for a new record, and bring an existing
    // row up to date, returning whether anything in it changed.
    const bool kept = followRecords(
        items, [](const NewsItem& item) { return item.id; },
        [&](const NewsItem& item) {
            Row row;
            row.item = item;
            row.read = isRead(item.id);
            fillTexts(row);
            return row;
        },
        [&](Row& row, const NewsItem& item, int index) {
            const bool read = isRead(item.id);
            // An unchanged row is left alone, which spares its texts from being set and laid out
            // again.
            if (row.item == item && row.read == read)
                return false;
            // Compared before row.item is overwritten. Marking an item read changes its title's
            // look but not its body, so a selection there survives.
            const bool body = row.item.body != item.body;
            row.item = item;
            row.read = read;
            fillTexts(row);
            if (body && m_selectRow == index)
                dropSelection();
            return true;
        });
    if (!kept)
        dropSelection();
}

// Width left beside the dot and its gap. It is at least 1, so a list 5 wide, narrower than the dot
// alone, still asks for a valid layout.
int NewsList::textWidth(int width) const {
    return std::max(1, width - kNewsListDot - Spacing::m);
}

// Uses the left, top and width of the rectangle but not its height, which is why rowHeight() can
// pass a height of 0. Although const, it lays out the row's title and body as a side effect.
NewsList::Geometry NewsList::geometry(int row, const QRect& rect) const {
    Row& r = m_rows[std::size_t(row)];
    // Every layout of a row's texts is made here or after it.
    if (!r.listed) {
        r.listed = true;
        m_laidOutRows.push_back(row);
    }
    Geometry g;
    // The first row has no hairline above it and so no gap: row 0 starts at the top, row 1 starts
    // 12 below it.
    const int top = rect.top() + (row > 0 ? kNewsListRowGap : 0);
    g.dot = QRect(rect.left(), top + kNewsListDotTop, kNewsListDot, kNewsListDot);
    const int left = rect.left() + kNewsListDot + Spacing::m;
    const int width = textWidth(rect.width());
    const QFontMetrics tm(toggleFont());
    const QSize toggle(tm.horizontalAdvance(toggleText(r.read)), tm.height());
    const QList<QString> chips = chipsOf(r.item);
    // Everything the title must leave free on its line. With a gap of 8, say, a toggle of 70 and
    // one chip of 40, that is 8 + 4 + 8 + 70 = 90, plus 48 for the chip, 138 in all; a column of
    // 400 then leaves the title 262.
    int trailing = Spacing::m + kNewsListMinFlex + Spacing::m + toggle.width();
    for (const QString& chip : chips)
        trailing += BillingChip::sizeFor(chip).width() + Spacing::m;
    const int titleWidth = std::max(1, width - trailing);
    const int titleHeight = r.title.height(titleWidth);
    int lineHeight = std::max(titleHeight, toggle.height());
    g.title = QRect(left, top, titleWidth, titleHeight);
    int x = left + titleWidth + Spacing::m;
    for (const QString& chip : chips) {
        const QSize size = BillingChip::sizeFor(chip);
        g.chips.append(QRect(QPoint(x, top), size));
        lineHeight = std::max(lineHeight, size.height());
        x += size.width() + Spacing::m;
    }
    g.toggle = QRect(QPoint(left + width - toggle.width(), top), toggle);
    // The next part starts below the tallest of title, toggle and chips, so a title that wraps
    // pushes the date and body down.
    int y = top + lineHeight + Spacing::xs;
    if (r.item.publishedAt) {
        g.dateTop = y;
        y += QFontMetrics(dateFont()).height() + Spacing::xs;
    }
    // The body takes the whole text column, not the narrower title width.
    g.body = QRect(left, y, width, r.body.height(width));
    return g;
}

// Whether the row had a layout is asked before geometry(), which makes one. A row measured here
// for the first time stays in m_laidOutRows without a layout until paintEvent() trims the list.
int NewsList::rowHeight(int row, int width) const {
    Row& r = m_rows[std::size_t(row)];
    const bool kept = r.title.isLaidOut() || r.body.isLaidOut();
    const Geometry g = geometry(row, QRect(0, 0, width, 0));
    // Measuring every row keeps none of their layouts: only the rows painted keep theirs.
    if (!kept) {
        r.title.dropLayout();
        r.body.dropLayout();
    }
    // QRect::bottom() is the last pixel inside: a body at 40 that is 20 high ends at 59, so the
    // height is 60. The last row has no gap below.
    return g.body.bottom() + 1 + (row + 1 < rowCount() ? kNewsListRowGap : 0);
}

// Lays out nothing, so it is cheap for rows that have not been seen. Chips are left out of the
// sum; rowHeight() gives the exact figure.
int NewsList::estimatedRowHeight(int row, int width) const {
    const Row& r = m_rows[std::size_t(row)];
    const int column = textWidth(width);
    const QFontMetrics tm(toggleFont());
    int h = std::max(r.title.estimatedHeight(column - tm.horizontalAdvance(toggleText(r.read)) -
                                             3 * Spacing::m),
                     tm.height()) +
            Spacing::xs;
    if (r.item.publishedAt)
        h += QFontMetrics(dateFont()).height() + Spacing::xs;
    h += r.body.estimatedHeight(column);
    return h + (row > 0 ? kNewsListRowGap : 0) + (row + 1 < rowCount() ? kNewsListRowGap : 0);
}

// A row out of range gives an empty rectangle, which contains no point, so hit tests on it simply
// fail.
QRect NewsList::bodyRect(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return geometry(row, rowRect(row)).body;
}

QString NewsList::bodyText(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows[std::size_t(row)].body.copied(0,
                                                int(m_rows[std::size_t(row)].body.text().size()));
}

QString NewsList::selectedText() const {
    // The row number is checked against the current count, since the rows may be fewer than when
    // the selection was made.
    if (m_selectRow < 0 || m_selectRow >= rowCount())
        return {};
    return m_selection.selectedText(m_rows[std::size_t(m_selectRow)].body);
}

void NewsList::paintRow(QPainter& painter, int row, const QRect& rect,
                        const PaintedRowState& state) const {
    const Palette& pal = currentPalette();
    Row& r = m_rows[std::size_t(row)];
    const Geometry g = geometry(row, rect);
    if (!r.read) {
        // Saved and restored so that antialiasing and the brush do not carry over into the texts
        // and chips.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pal.text);
        painter.drawEllipse(g.dot);
        painter.restore();
    }
    // Prepared for the width geometry() measured with, so the lines drawn fill just the height set
    // aside for them.
    r.title.prepare(g.title.width());
    r.title.draw(painter, g.title.topLeft());
    const QList<QString> chips = chipsOf(r.item);
    for (qsizetype i = 0; i < chips.size(); ++i)
        BillingChip::paint(painter, g.chips[i], chips[i]);
    QFont toggle = toggleFont();
    // Part 0 is the toggle because rowParts() lists it first.
    toggle.setUnderline(state.hoveredPart == 0);
    painter.setFont(toggle);
    painter.setPen(pal.accent);
    painter.drawText(g.toggle, Qt::AlignLeft | Qt::AlignVCenter, toggleText(r.read));
    if (r.item.publishedAt) {
        painter.setFont(dateFont());
        painter.setPen(pal.textFaint);
        // Drawing at a point places the baseline there, so the ascent is added to reach it from
        // the top of the date line.
        painter.drawText(QPoint(g.body.left(), g.dateTop + QFontMetrics(dateFont()).ascent()),
                         BillingFormat::day(r.item.publishedAt));
    }
    r.body.prepare(g.body.width());
    // Rows other than the selected one get an empty range, 0 to 0, and so no highlight.
    const bool selected = row == m_selectRow;
    r.body.draw(painter, g.body.topLeft(), selected ? m_selection.start() : 0,
                selected ? m_selection.end() : 0);
}

void NewsList::paintEvent(QPaintEvent* event) {
    PaintedList::paintEvent(event);
    // Let the layouts of rows far from view go: a look at the rows that may hold one, not at
    // every row, so a frame costs the same however long the list.
    if (int(m_laidOutRows.size()) <= kNewsListKeptLayouts)
        return;
    const QRect shown = visibleRegion().boundingRect();
    // Keeps 96 / 4 = 24 rows on either side of the view: with rows 100 to 110 showing, 76 to 134
    // keep their layouts. rowAt() is negative where no row lies; that counts as row 0 at the top
    // and as the end of the list at the bottom.
    const int first = std::max(0, rowAt(shown.topLeft())) - kNewsListKeptLayouts / 4;
    const int shownLast = rowAt(QPoint(0, shown.bottom()));
    const int last = (shownLast < 0 ? rowCount() : shownLast) + kNewsListKeptLayouts / 4;
    // A row's listed flag and its place in this list change together, or geometry() would add it
    // twice or not at all. Rows that were only measured hold no layout and are struck off here as
    // well.
    std::erase_if(m_laidOutRows, [&](int i) {
        Row& r = m_rows[std::size_t(i)];
        if (i < first || i > last) {
            r.title.dropLayout();
            r.body.dropLayout();
        }
        r.listed = r.title.isLaidOut() || r.body.isLaidOut();
        return !r.listed;
    });
}

// The toggle has to stay first, as paintRow() knows it by its index. Its action holds copies of
// the callback and the item's id, so it does not depend on the row's place in the list.
QList<PaintedListPart> NewsList::rowParts(int row, const QRect& rect) const {
    const Geometry g = geometry(row, rect);
    Row& r = m_rows[std::size_t(row)];
    QList<PaintedListPart> parts{{g.toggle,
                                  toggleText(r.read),
                                  {},
                                  true,
                                  false,
                                  [toggle = m_toggle, id = r.item.id](const QRect&) {
                                      if (toggle)
                                          toggle(id);
                                  }}};
    // The body's links, so the keyboard and assistive technology reach them as well.
    r.body.prepare(g.body.width());
    for (const ProseText::LinkSpan& link : r.body.links())
        parts.append({link.rect.translated(g.body.topLeft()).toAlignedRect(), link.text,
                      link.url.toString(QUrl::FullyEncoded), true, false,
                      [url = link.url](const QRect&) { ExternalLinks::open(url); }});
    return parts;
}

// Gives the row and the point relative to its body, or nothing outside a body. The body is
// prepared at its current width first, so callers can look up links or text at that point straight
// away.
std::optional<std::pair<int, QPointF>> NewsList::bodyAt(const QPoint& point) const {
    const int row = rowAt(point);
    if (row < 0)
        return std::nullopt;
    const QRect body = bodyRect(row);
    if (!body.contains(point))
        return std::nullopt;
    m_rows[std::size_t(row)].body.prepare(body.width());
    return std::pair{row, QPointF(point - body.topLeft())};
}

QUrl NewsList::linkAt(const QPoint& point) const {
    const auto at = bodyAt(point);
    return at ? m_rows[std::size_t(at->first)].body.linkAt(at->second) : QUrl();
}

// The row number goes unused because linkAt() finds the row from the point.
QString NewsList::rowToolTip(int, const QPoint& pos) const {
    const QUrl link = linkAt(pos);
    return link.isEmpty() ? QString() : link.toString(QUrl::FullyEncoded);
}

// Reads as, for example, the title, then "unread", then "pinned" and the category, joined by
// commas. This tells a screen reader what the dot and chips show.
QString NewsList::rowAccessibleName(int row) const {
    const Row& r = m_rows[std::size_t(row)];
    QStringList parts{r.item.title};
    if (!r.read)
        parts << QStringLiteral("unread");
    parts << chipsOf(r.item);
    return parts.join(QStringLiteral(", "));
}

QString NewsList::rowAccessibleDescription(int row) const {
    const Row& r = m_rows[std::size_t(row)];
    const QString body = bodyText(row);
    return r.item.publishedAt ? BillingFormat::day(r.item.publishedAt) + u'\n' + body : body;
}

void NewsList::mousePressEvent(QMouseEvent* event) {
    const auto at =
        event->button() == Qt::LeftButton ? bodyAt(event->position().toPoint()) : std::nullopt;
    if (!at) {
        // A left press outside any body drops the selection before the base class handles it;
        // other buttons leave it, so it can still be copied.
        if (m_selectRow >= 0 && event->button() == Qt::LeftButton) {
            const int was = std::exchange(m_selectRow, -1);
            m_selection.clear();
            update(rowRect(was));
        }
        PaintedList::mousePressEvent(event);
        return;
    }
    const auto [row, local] = *at;
    // Worked out before m_selectRow is overwritten. Shift extends a selection within its own row;
    // in another row it starts a new one.
    const bool extend = (event->modifiers() & Qt::ShiftModifier) && row == m_selectRow;
    // The row losing the selection needs its own repaint, or its highlight would stay on screen.
    if (m_selectRow >= 0 && m_selectRow != row)
        update(rowRect(m_selectRow));
    m_selectRow = row;
    m_selection.press(m_rows[std::size_t(row)].body, local, extend);
    m_selecting = true;
    // The row selected in is the keyboard's row from now on.
    setCurrent(row);
    setFocus(Qt::MouseFocusReason);
    update(rowRect(row));
}

// Leaves m_selecting unset, so the release that follows goes to the base class and not to
// m_selection.
void NewsList::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto at =
        event->button() == Qt::LeftButton ? bodyAt(event->position().toPoint()) : std::nullopt;
    if (!at) {
        PaintedList::mouseDoubleClickEvent(event);
        return;
    }
    m_selectRow = at->first;
    m_selection.doubleClick(m_rows[std::size_t(at->first)].body, at->second);
    update(rowRect(at->first));
}

void NewsList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // While dragging, the point is taken relative to the body the drag began in, even when the
    // mouse has left it. If setItems() dropped the selection meanwhile, the move is treated as a
    // plain hover.
    if (m_selecting && m_selectRow >= 0) {
        const QRect body = bodyRect(m_selectRow);
        if (m_selection.move(m_rows[std::size_t(m_selectRow)].body,
                             QPointF(point - body.topLeft())))
            update(rowRect(m_selectRow));
        return;
    }
    PaintedList::mouseMoveEvent(event);
    // Set after the base class has run, so that over a body this cursor is the one that holds.
    if (const auto at = bodyAt(point))
        setCursor(m_rows[std::size_t(at->first)].body.linkAt(at->second).isEmpty()
                      ? Qt::IBeamCursor
                      : Qt::PointingHandCursor);
}

void NewsList::mouseReleaseEvent(QMouseEvent* event) {
    // The order of the tests matters: releasing another button does not reach the exchange and the
    // drag goes on, while a left release ends it even if the selected row is gone.
    if (!(event->button() == Qt::LeftButton && std::exchange(m_selecting, false) &&
          m_selectRow >= 0)) {
        PaintedList::mouseReleaseEvent(event);
        return;
    }
    const QRect body = bodyRect(m_selectRow);
    // release() finishes the selection and returns the link to open, or an empty URL when there is
    // none.
    const QUrl link = m_selection.release(m_rows[std::size_t(m_selectRow)].body,
                                          QPointF(event->position().toPoint() - body.topLeft()));
    update(rowRect(m_selectRow));
    if (!link.isEmpty())
        ExternalLinks::open(link);
}

bool NewsList::event(QEvent* event) {
    // Copying and selecting all belong to the list while it has focus, whatever the window's
    // shortcuts say.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt deliver the keys as an ordinary key press, which
            // brings them to keyPressEvent() instead of a shortcut.
            event->accept();
            return true;
        }
    }
    return PaintedList::event(event);
}

// Offers selection keys to m_selection first; whatever it does not take goes on to the base class.
// Any key with Shift counts as one, since Shift with a movement key extends a selection.
void NewsList::keyPressEvent(QKeyEvent* event) {
    const bool selectionKey = event->matches(QKeySequence::Copy) ||
                              event->matches(QKeySequence::SelectAll) ||
                              (event->modifiers() & Qt::ShiftModifier);
    // From the keyboard alone, selecting starts in the body of the row the keyboard is on.
    if (selectionKey && (m_selectRow < 0 || m_selectRow >= rowCount()) && currentRow() >= 0) {
        m_selectRow = currentRow();
        // The old range belonged to another text, so it must not be carried into this row's body.
        m_selection.clear();
    }
    if (selectionKey && m_selectRow >= 0 && m_selectRow < rowCount() &&
        m_selection.key(m_rows[std::size_t(m_selectRow)].body, event)) {
        update(rowRect(m_selectRow));
        return;
    }
    const int before = currentRow();
    PaintedList::keyPressEvent(event);
    // The keyboard went to another row: the selection stays with the row it was made in.
    if (m_selectRow >= 0 && currentRow() != before) {
        // The exchange clears the row number and hands back the old one, which still needs a
        // repaint to lose its highlight.
        update(rowRect(std::exchange(m_selectRow, -1)));
        m_selection.clear();
    }
}

}  // namespace varnu
