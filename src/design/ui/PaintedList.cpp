/*
 * Lays out, scrolls and paints rows that a subclass counts, measures and draws. layOut turns the
 * row heights into m_tops, a running sum that hit-testing, painting and the bar's range read; it
 * runs again once m_dirty is set or the width or row count differs. Heights may start as guesses,
 * which measureRows replaces while shifting the tops below. The bar's value is the scroll
 * position: its handler copies it into m_offset, which rowAt and rowRect use to convert between
 * content and list coordinates. Mouse events pass through hit, then reach pressPart or the
 * subclass's row hooks.
 */
#include "design/ui/PaintedList.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "design/Shapes.h"
#include "design/ui/FocusRing.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kPaintedListHairline = 1;
constexpr qreal kPaintedListRingWidth = 2;
constexpr qreal kPaintedListRingRadius = 5;
// Layouts kept beyond the rows in view, on either side.
constexpr int kPaintedListKeptRows = 48;
constexpr int kPaintedListKeptLayouts = 256;
constexpr int kPaintedListMinWidth = 160;
// Outside a scrolling page the list is at most this tall (layouts hold no more than about
// half a million pixels), and inside one never shorter than this while the page has no height.
constexpr int kPaintedListTallestAlone = 500'000;
constexpr int kPaintedListShortestCap = 200;
// The list's own scroll bar, and the space it keeps clear of the rows.
constexpr int kPaintedListBarGap = 4;
constexpr int kPaintedListScrollStep = 20;

// The slot takes the low 8 bits and the row the bits above, so row 3, slot 2 gives 3 * 256 + 2 =
// 770. Slots must stay within 0 to 255, and dropFarLayouts gets the row back by shifting right by
// 8.
quint64 layoutKey(int row, int slot) {
    return (quint64(quint32(row)) << 8) | quint64(quint8(slot));
}
}  // namespace

PaintedList::PaintedList(QWidget* parent) : QWidget(parent) {
    installPaintedListAccessible();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The list draws its own ring round the control the keyboard is on.
    setProperty(FocusRing::kNoRingProperty, true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setObjectName(QStringLiteral("paintedListBar"));
    m_bar->setSingleStep(kPaintedListScrollStep);
    m_bar->hide();
    SlimScrollBars::apply(m_bar);
    // m_offset changes here and nowhere else, so a scroll has to go through the bar. The hover is
    // cleared because the rows have moved under a pointer that sent no move event.
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (value == m_offset)
            return;
        m_offset = value;
        setHover(-1, -1);
        update();
        Q_EMIT scrolled();
    });
    followTheme(this, [this] {
        m_layouts.clear();
        update();
    });
}

PaintedList::~PaintedList() = default;

int PaintedList::count() const {
    return rowCount();
}

void PaintedList::setHairlines(bool on) {
    m_hairlines = on;
    resetRows();
}

// A filling list must not offer height-for-width, since its height comes from its box; the policy
// and hasHeightForWidth change together.
void PaintedList::setFillsHeight(bool on) {
    m_fills = on;
    QSizePolicy policy(QSizePolicy::Preferred, on ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    policy.setHeightForWidth(!on);
    setSizePolicy(policy);
    resetRows();
}

// m_dirty is set before the current part is checked, because partsOf goes through rowRect and so
// lays the new rows out at once. The current row is clamped to the last one: row 7 of a list cut
// to 5 rows becomes 4, and an empty list gives -1. The signal comes last, when the indices fit the
// new rows.
void PaintedList::resetRows() {
    m_dirty = true;
    m_asideWidth = -1;
    m_layouts.clear();
    const int n = rowCount();
    if (m_current >= n)
        m_current = n - 1;
    if (m_current < 0 || m_currentPart >= int(partsOf(m_current).size()))
        m_currentPart = -1;
    m_hoverRow = m_hoverPart = -1;
    m_pressRow = m_pressPart = -1;
    updateGeometry();
    update();
    Q_EMIT rowsReset();
}

void PaintedList::rowChanged(int row) {
    if (row < 0 || row >= rowCount())
        return;
    m_asideWidth = -1;
    // Layouts are erased from slot 0 up to the first slot that holds none, so a subclass has to
    // number a row's slots from 0 without gaps.
    for (int slot = 0; slot < 256; ++slot) {
        if (m_layouts.erase(layoutKey(row, slot)) == 0)
            break;
    }
    // The tops can be patched in place only while they belong to the present row count and no full
    // layout is pending; otherwise the next layOut measures the row anyway.
    if (!m_dirty && m_laidOutFor >= 0 && m_tops.size() == std::size_t(rowCount()) + 1) {
        const std::size_t at = std::size_t(row);
        const int gap = m_hairlines && row + 1 < rowCount() ? kPaintedListHairline : 0;
        const int before = m_tops[at + 1] - m_tops[at];
        const int now = rowHeight(row, m_laidOutFor) + gap;
        m_exact[at] = 1;
        // A row that grows from 40 to 56 with a hairline goes from 41 to 57, so each later top
        // moves by 16. Everything below shifts, hence the full repaint; at an unchanged height
        // repainting the one row is enough.
        if (now != before) {
            for (std::size_t i = at + 1; i < m_tops.size(); ++i)
                m_tops[i] += now - before;
            syncBar();
            updateGeometry();
            update();
            return;
        }
    }
    updateRow(row);
}

void PaintedList::layOut(int width) const {
    const int n = rowCount();
    if (!m_dirty && m_widthFor == width && m_tops.size() == std::size_t(n) + 1)
        return;
    // The state is marked as laid out before the work is done. syncBar below can move the bar,
    // whose handler may ask for a row's rectangle and so call back in here; that inner call then
    // returns at once.
    m_dirty = false;
    m_widthFor = width;
    m_asideWidth = -1;
    const bool guess = estimatesRows();
    // Fills m_tops with one entry more than there are rows, the last being the total height. Three
    // rows of 20 with hairlines give 0, 21, 42, 62: the gap counts towards the row above it, and
    // the last row has none. The sum runs in 64 bits and is capped at half of INT_MAX, so adding
    // an offset to a top cannot overflow.
    const auto place = [&](int rowsWidth) {
        // Text layouts depend on the rows' width, not the list's, so they survive a new layout at
        // the same rows' width.
        if (m_laidOutFor != rowsWidth)
            m_layouts.clear();
        m_laidOutFor = rowsWidth;
        m_tops.assign(std::size_t(n) + 1, 0);
        m_exact.assign(std::size_t(n), guess ? 0 : 1);
        qint64 y = 0;
        for (int i = 0; i < n; ++i) {
            m_tops[std::size_t(i)] = int(std::min<qint64>(y, INT_MAX / 2));
            y += (guess ? estimatedRowHeight(i, rowsWidth) : rowHeight(i, rowsWidth)) +
                 (m_hairlines && i + 1 < n ? kPaintedListHairline : 0);
        }
        m_tops[std::size_t(n)] = int(std::min<qint64>(y, INT_MAX / 2));
    };
    // Rows taller than the list may be are scrolled inside it, beside its own bar. They are
    // laid out beside the bar first, so a long list is laid out once; a list that fits there
    // fits at the full width too (rows only grow at narrower widths) and is laid out again.
    place(std::max(1, width - SlimScrollBars::kThickness - kPaintedListBarGap));
    m_scrolls = m_tops.back() > tallest();
    if (!m_scrolls)
        place(width);
    syncBar();
}

int PaintedList::rowsWidth() const {
    layOut(width());
    return m_laidOutFor;
}

int PaintedList::contentHeight() const {
    layOut(width());
    return m_tops.back();
}

// Takes the nearest scroll area above the list that already has a widget set; an area still
// without content is passed over.
QScrollArea* PaintedList::page() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget())
            return area;
    }
    return nullptr;
}

// A list that fills its box may be as tall as the box. In a page the limit is the viewport's
// height but at least the floor: a viewport of 120 gives 200, one of 700 gives 700.
int PaintedList::tallest() const {
    if (m_fills)
        return std::max(1, height());
    const QScrollArea* area = page();
    if (!area)
        return kPaintedListTallestAlone;
    return std::max(kPaintedListShortestCap, area->viewport()->height());
}

void PaintedList::syncBar() const {
    // Laid out for another width (a layout asking), the bar stays as it is.
    if (m_widthFor != width())
        return;
    QScrollBar* bar = m_bar;
    const int shown = height();
    if (!m_scrolls || m_tops.empty() || m_tops.back() <= shown) {
        // The empty range pulls the bar's value back to 0, and through its handler m_offset too,
        // so a list that now fits is not left scrolled.
        bar->setRange(0, 0);
        bar->hide();
        return;
    }
    bar->setGeometry(width() - SlimScrollBars::kThickness, 0, SlimScrollBars::kThickness, shown);
    bar->setPageStep(shown);
    // The greatest offset puts the end of the last row at the list's bottom edge: 1000 of content
    // in a list of 300 scrolls up to 700.
    bar->setRange(0, m_tops.back() - shown);
    bar->show();
    // The wanted offset is applied only once the range is set, since the bar would clamp it to the
    // old range, and it is used a single time.
    if (m_wantedOffset >= 0)
        bar->setValue(std::exchange(m_wantedOffset, -1));
}

// A bar counts as visible only when the list itself is on screen too. Until then the offset waits
// in m_wantedOffset for the first syncBar that shows the bar; a later request replaces an earlier
// one.
void PaintedList::scrollToOffset(int y) {
    if (m_bar->isVisible()) {
        m_bar->setValue(y);
        return;
    }
    m_wantedOffset = y;
}

// Needs m_tops and m_exact from a finished layOut. The range is clamped to the rows that exist, so
// callers may pass one that runs over. Rows already exact are skipped, which makes repeated calls
// cheap.
bool PaintedList::measureRows(int first, int last) const {
    const int n = rowCount();
    first = std::max(0, first);
    last = std::min(n - 1, last);
    bool changed = false;
    for (int i = first; i <= last; ++i) {
        const std::size_t at = std::size_t(i);
        if (m_exact[at])
            continue;
        m_exact[at] = 1;
        const int gap = m_hairlines && i + 1 < n ? kPaintedListHairline : 0;
        const int now = rowHeight(i, m_laidOutFor) + gap;
        const int before = m_tops[at + 1] - m_tops[at];
        if (now == before)
            continue;
        // Every row after this one moves by the difference.
        changed = true;
        // A guess of 30 that measures 50 pushes each later top, and the total, down by 20, while
        // the rows above keep their places.
        for (std::size_t j = at + 1; j <= std::size_t(n); ++j)
            m_tops[j] += now - before;
    }
    if (changed)
        syncBar();
    return changed;
}

void PaintedList::measureShown(const QRect& area) const {
    if (!estimatesRows() || rowCount() == 0)
        return;
    // Measuring may shrink rows and bring more into the area: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        const int first = std::max(0, rowAt(QPoint(0, std::max(0, area.top()))));
        int last = rowAt(QPoint(0, area.bottom()));
        // No row at the bottom edge means the rows end above it, so measuring runs to the last
        // row.
        if (last < 0)
            last = rowCount() - 1;
        if (!measureRows(first, last))
            return;
        const_cast<PaintedList*>(this)->updateGeometry();
    }
}

// Before the first layout, or after a reset, this lays the rows out for the width asked about.
// Once they stand for the list's own width, another width goes to heightAside, and its answer is
// kept for that one width until the rows change.
int PaintedList::heightForWidth(int width) const {
    const bool laidOut =
        !m_dirty && m_widthFor == this->width() && m_tops.size() == std::size_t(rowCount()) + 1;
    // A layout asking about another width is answered aside: the rows measured for the list's
    // own width, and their text layouts, are what its next paint needs.
    if (laidOut && width != this->width()) {
        if (m_asideWidth != width) {
            m_asideHeight = heightAside(width);
            m_asideWidth = width;
        }
        return m_asideHeight;
    }
    layOut(width);
    return m_scrolls ? tallest() : m_tops.back();
}

// Follows the same order as layOut, beside the bar first and then at full width, so both agree on
// whether the list scrolls. With a limit of 500, rows adding up to 800 answer 500.
int PaintedList::heightAside(int width) const {
    const int n = rowCount();
    const bool guess = estimatesRows();
    const auto total = [&](int rowsWidth) {
        qint64 y = 0;
        for (int i = 0; i < n; ++i)
            y += (guess ? estimatedRowHeight(i, rowsWidth) : rowHeight(i, rowsWidth)) +
                 (m_hairlines && i + 1 < n ? kPaintedListHairline : 0);
        return y;
    };
    // While this is set, layoutOf keeps its layouts in m_asideLayouts. Without it, measuring at
    // another width would replace the layouts made for the list's own width. It has to be cleared
    // again before the next paint.
    m_aside = true;
    qint64 y = total(std::max(1, width - SlimScrollBars::kThickness - kPaintedListBarGap));
    const bool scrolls = y > tallest();
    if (!scrolls)
        y = total(width);
    m_aside = false;
    m_asideLayouts.clear();
    return scrolls ? tallest() : int(std::min<qint64>(y, INT_MAX / 2));
}

// A list that has no width yet answers for 480. A filling list gives a fixed modest height,
// because its rows do not decide how tall it gets.
QSize PaintedList::sizeHint() const {
    const int w = width() > 0 ? width() : 480;
    if (m_fills)
        return {w, kPaintedListShortestCap};
    return {w, heightForWidth(w)};
}

QSize PaintedList::minimumSizeHint() const {
    return {kPaintedListMinWidth, 0};
}

void PaintedList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Filling its box, the list's height decides whether it scrolls.
    if (m_fills && event->size().height() != event->oldSize().height())
        m_dirty = true;
    layOut(width());
    // When only the height changed, layOut may return early, but the bar's geometry, page step and
    // range depend on the height as well.
    syncBar();
}

int PaintedList::rowAt(const QPoint& point) const {
    layOut(width());
    const int y = point.y() + m_offset;
    if (rowCount() == 0 || point.y() < 0 || y >= m_tops.back())
        return -1;
    // Finds the first top beyond y and steps one back, leaving the total out of the search. With
    // tops 0, 21, 42, 62, y = 21 gives row 1, while y = 20, the hairline under row 0, still gives
    // row 0.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    return int(it - m_tops.begin()) - 1;
}

QRect PaintedList::rowRect(int row) const {
    layOut(width());
    if (row < 0 || row >= rowCount())
        return {};
    // A row asked for by name (hit tests, the keyboard, assistive technology) is measured.
    if (!m_exact[std::size_t(row)] && measureRows(row, row))
        const_cast<PaintedList*>(this)->updateGeometry();
    // The indices are read after measuring, which may have changed this row's end. With the tops
    // 0, 21, 42, 62 and an offset of 10, row 1 starts at 11 and is 42 - 1 - 21 = 20 tall.
    const std::size_t at = std::size_t(row);
    const int gap = m_hairlines && row + 1 < rowCount() ? kPaintedListHairline : 0;
    return QRect(0, m_tops[at] - m_offset, m_laidOutFor, m_tops[at + 1] - gap - m_tops[at]);
}

QList<PaintedListPart> PaintedList::partsOf(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return rowParts(row, rowRect(row));
}

// An index that is out of range, a disabled part or one without a press does nothing, so callers
// need not check first.
void PaintedList::pressPart(int row, int part) {
    const QList<PaintedListPart> parts = partsOf(row);
    if (part < 0 || part >= parts.size() || !parts[part].enabled || !parts[part].press)
        return;
    // A copy of the parts: the press may make the list again.
    parts[part].press(parts[part].rect);
}

// Falls back to the exact height, so a subclass that turns estimatesRows on gains nothing until it
// overrides this as well.
int PaintedList::estimatedRowHeight(int row, int width) const {
    return rowHeight(row, width);
}

QList<PaintedListPart> PaintedList::rowParts(int, const QRect&) const {
    return {};
}

void PaintedList::rowClicked(int row, const QPoint&) {
    if (rowPressable(row))
        pressRow(row);
}

bool PaintedList::rowPressable(int) const {
    return false;
}

void PaintedList::pressRow(int) {}

void PaintedList::openRow(int row) {
    if (rowPressable(row))
        pressRow(row);
}

void PaintedList::currentMoved(int) {}

bool PaintedList::rowSelected(int row) const {
    return row == m_current;
}

QString PaintedList::rowToolTip(int, const QPoint&) const {
    return {};
}

QString PaintedList::rowAccessibleDescription(int) const {
    return {};
}

QString PaintedList::rowAccessibleValue(int) const {
    return {};
}

// The face is resized only when its size differs, which spares it a needless resize. Drawing
// without the window background lets the painted row show through where the face paints nothing.
void PaintedList::stamp(QPainter& painter, QWidget* face, const QRect& at) {
    if (face->size() != at.size())
        face->resize(at.size());
    face->render(&painter, at.topLeft(), QRegion(), QWidget::DrawChildren);
}

// An entry made for another width is replaced, so a reference returned earlier must not be kept:
// it ends when the row changes, the rows are reset or dropFarLayouts erases it.
const QTextLayout& PaintedList::layoutOf(int row, int slot, int width,
                                         const std::function<void(QTextLayout&)>& make) const {
    CachedLayout& kept = (m_aside ? m_asideLayouts : m_layouts)[layoutKey(row, slot)];
    if (!kept.layout || kept.width != width) {
        kept.layout = std::make_unique<QTextLayout>();
        kept.width = width;
        make(*kept.layout);
    }
    return *kept.layout;
}

void PaintedList::dropFarLayouts() const {
    if (m_layouts.size() <= std::size_t(kPaintedListKeptLayouts))
        return;
    const QRect shown = visibleRegion().boundingRect();
    // With rows 100 to 120 in view, layouts of rows 52 to 168 stay. Erasing one costs only making
    // it again when its row is next painted or measured.
    const int first = std::max(0, rowAt(shown.topLeft()) - kPaintedListKeptRows);
    const int lastShown = rowAt(QPoint(0, shown.bottom()));
    const int last = (lastShown < 0 ? rowCount() - 1 : lastShown) + kPaintedListKeptRows;
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        const int row = int(it->first >> 8);
        if (row < first || row > last)
            it = m_layouts.erase(it);
        else
            ++it;
    }
}

// Answers the row and the part under a point, with -1 for either that is not there. Where parts
// overlap, the first in rowParts order wins.
std::pair<int, int> PaintedList::hit(const QPoint& point) const {
    const int row = rowAt(point);
    if (row < 0)
        return {-1, -1};
    const QList<PaintedListPart> parts = partsOf(row);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].rect.contains(point))
            return {row, int(i)};
    }
    return {row, -1};
}

void PaintedList::updateRow(int row) {
    if (row >= 0 && row < rowCount())
        update(rowRect(row));
}

void PaintedList::setHover(int row, int part) {
    if (row == m_hoverRow && part == m_hoverPart)
        return;
    // The old row is repainted before the index is overwritten, so that it loses its hover look,
    // and then the new one. An index of -1 is ignored by updateRow.
    updateRow(m_hoverRow);
    m_hoverRow = row;
    m_hoverPart = part;
    updateRow(row);
    bool pointing = false;
    if (row >= 0 && part >= 0) {
        const QList<PaintedListPart> parts = partsOf(row);
        pointing = part < parts.size() && parts[part].enabled;
    }
    setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PaintedList::wheelEvent(QWheelEvent* event) {
    // The event starts out ignored, so each early return leaves the wheel to the parent; it is
    // accepted only if the list really moved.
    event->ignore();
    // Pixel deltas are used as they come. Otherwise one wheel step of 120 with 3 lines per step
    // and a single step of 20 gives 120 * 3 * 20 / 120 = 60 pixels.
    const int dy = event->pixelDelta().y() != 0
                       ? event->pixelDelta().y()
                       : event->angleDelta().y() * QApplication::wheelScrollLines() *
                             m_bar->singleStep() / QWheelEvent::DefaultDeltasPerStep;
    if (!m_bar->isVisible() || dy == 0)
        return;
    // Going down, the page scrolls first until the list's top reaches the top of the page.
    if (QScrollArea* area = page(); area && dy < 0) {
        const QScrollBar* outer = area->verticalScrollBar();
        if (mapTo(area->viewport(), QPoint(0, 0)).y() > 0 && outer->value() < outer->maximum())
            return;
    }
    const int before = m_bar->value();
    m_bar->setValue(before - dy);
    // At either end the page takes the wheel.
    if (m_bar->value() != before)
        event->accept();
}

bool PaintedList::eventFilter(QObject* watched, QEvent* event) {
    // The page's height is the tallest the list may be.
    if (watched == m_watchedViewport && event->type() == QEvent::Resize) {
        // The width may be unchanged, so without this layOut would keep its old answer on whether
        // the rows fit. The event itself is passed on, as the viewport needs it too.
        m_dirty = true;
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void PaintedList::mouseMoveEvent(QMouseEvent* event) {
    const auto [row, part] = hit(event->position().toPoint());
    setHover(row, part);
    QWidget::mouseMoveEvent(event);
}

void PaintedList::leaveEvent(QEvent* event) {
    setHover(-1, -1);
    QWidget::leaveEvent(event);
}

void PaintedList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const auto [row, part] = hit(event->position().toPoint());
    m_pressRow = row;
    m_pressPart = part;
    if (row >= 0) {
        const QList<PaintedListPart> parts = partsOf(row);
        const bool live = part >= 0 && parts[part].enabled;
        updateRow(m_current);
        m_current = row;
        // A press outside an enabled control keeps the part index from before, and the check below
        // drops it when the new row has fewer parts.
        m_currentPart = live ? part : m_currentPart;
        if (m_currentPart >= parts.size())
            m_currentPart = -1;
        updateRow(row);
        Q_EMIT currentChanged();
    }
    event->accept();
}

void PaintedList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const auto [row, part] = hit(event->position().toPoint());
    // The pressed pair is taken and cleared before anything runs, because a press may make the
    // list again and must not leave a stale pair behind.
    const int pressedRow = std::exchange(m_pressRow, -1);
    const int pressedPart = std::exchange(m_pressPart, -1);
    // A control acts only when the press and the release were both on it.
    if (row < 0 || row != pressedRow || part != pressedPart)
        return;
    // A disabled control still takes the click: pressPart then does nothing, and the row behind it
    // is not clicked instead.
    if (part >= 0)
        pressPart(row, part);
    else
        rowClicked(row, event->position().toPoint());
}

void PaintedList::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto [row, part] = hit(event->position().toPoint());
    if (event->button() != Qt::LeftButton || row < 0 || part >= 0) {
        // A control takes the second click as a click of its own.
        mousePressEvent(event);
        return;
    }
    // The release that ends the double click is not a click of the row.
    m_pressRow = m_pressPart = -1;
    event->accept();
    // This comes last because opening a row may rebuild the list, after which the row index could
    // stand for something else.
    openRow(row);
}

bool PaintedList::event(QEvent* event) {
    // ParentChange tells of the list's own parent only. Show also catches a list whose ancestor
    // was put into a scroll area later. The filter then moves from the old viewport to the new
    // one, and the rows are laid out again because the height limit may differ.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        QScrollArea* area = page();
        QWidget* viewport = area ? area->viewport() : nullptr;
        if (viewport != m_watchedViewport) {
            if (m_watchedViewport)
                m_watchedViewport->removeEventFilter(this);
            m_watchedViewport = viewport;
            if (viewport)
                viewport->installEventFilter(this);
            m_dirty = true;
            updateGeometry();
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [row, part] = hit(help->pos());
        QString tip;
        QRect area;
        if (row >= 0 && part >= 0) {
            const PaintedListPart p = partsOf(row)[part];
            tip = p.toolTip;
            area = p.rect;
        } else if (row >= 0) {
            tip = rowToolTip(row, help->pos());
            area = rowRect(row);
        }
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The rectangle given here makes Qt hide the tip once the pointer leaves that part or
            // row.
            QToolTip::showText(help->globalPos(), tip, this, area);
        }
        return true;
    }
    return QWidget::event(event);
}

void PaintedList::paintEvent(QPaintEvent* event) {
    layOut(width());
    const int n = rowCount();
    if (n == 0)
        return;
    // Measuring has to come before the first row is looked up, because exact heights can move the
    // tops and change which rows fall into the exposed area.
    measureShown(event->rect());
    const Palette& pal = currentPalette();
    QPainter painter(this);
    const QRect exposed = event->rect();
    const int first = std::max(0, rowAt(QPoint(0, std::max(0, exposed.top()))));
    const bool focused = hasFocus();
    for (int i = first; i < n; ++i) {
        // The top is read afresh for each row, since rowRect may have measured the one before and
        // shifted this one.
        const int top = m_tops[std::size_t(i)] - m_offset;
        if (top > exposed.bottom())
            break;
        const QRect rect = rowRect(i);
        PaintedRowState state;
        state.hovered = i == m_hoverRow;
        state.hoveredPart = state.hovered ? m_hoverPart : -1;
        state.current = focused && i == m_current;
        state.focusedPart = state.current ? m_currentPart : -1;
        // The clip keeps a row from painting over its neighbours, and save and restore keep its
        // pen, font or clip from leaking into the next row.
        painter.save();
        painter.setClipRect(rect);
        paintRow(painter, i, rect, state);
        painter.restore();
        // The ring is drawn after the row and outside its clip, so the row's own painting cannot
        // cover it. It surrounds the current part if there is one, otherwise the whole row.
        if (state.current) {
            QRect ring = rect;
            if (m_currentPart >= 0) {
                const QList<PaintedListPart> parts = partsOf(i);
                if (m_currentPart < parts.size())
                    ring = parts[m_currentPart].rect;
            }
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            Shapes::strokeInside(painter, QRectF(ring), kPaintedListRingRadius, pal.accent,
                                 kPaintedListRingWidth);
            painter.restore();
        }
        // QRect's bottom is the last pixel inside the row, so one further is the gap that layOut
        // reserved for the hairline.
        if (m_hairlines && i + 1 < n)
            painter.fillRect(QRect(0, rect.bottom() + 1, rect.width(), kPaintedListHairline),
                             pal.bgLine);
    }
    dropFarLayouts();
}

}  // namespace varnu
