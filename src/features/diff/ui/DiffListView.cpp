/*
 * Shows the changed files as a single scrolling list drawn by hand, each with a header row and,
 * when expanded, its diff lines or a note. New content goes through setContent into relayout,
 * which turns it into a column of items with fixed tops and heights in content coordinates.
 * Painting, hover, clicks, tooltips and menus then all find their item by searching that column,
 * adding the scroll value to a viewport position. The view does not expand rows or touch the
 * clipboard itself: it emits toggled and copied, and shows a changed expansion once setContent is
 * called again.
 */
#include "features/diff/ui/DiffListView.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "features/diff/DiffPanelPresentation.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {

namespace P = DiffPanelPresentation;

constexpr int kHeaderHeight = 30;
constexpr int kChevronWidth = 10;
constexpr int kStatusWidth = 72;
constexpr qreal kChevronPoints = 9;

QFont mono() {
    return VarnuFont::monospace(TypeScale::caption);
}
QFont prose() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
}

const QString kOrphanTitle = QStringLiteral("Diff output that named no file:");
const QString kTruncation = QStringLiteral(
    "This diff was cut off at 256 KB, so what is above is only part of it. "
    "git diff HEAD on the host prints the whole thing.");

}  // namespace

DiffListView::DiffListView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("diffList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events would arrive only while a button is held, and header rows
    // could not light up under the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Measured once and used for layout, painting and scrolling alike, so that rows are drawn
    // exactly where relayout counted them.
    m_lineHeight = QFontMetrics(mono()).lineSpacing();
    // The content is painted on the viewport, so that is the widget to repaint.
    followTheme(this, [this] { viewport()->update(); });
}

void DiffListView::setContent(const std::vector<DiffEntry>& entries, const QSet<QString>& expanded,
                              bool truncated, const std::vector<DiffLine>& orphanLines) {
    // Compared before m_entries is replaced. Sideways offsets and the hovered row are stored by
    // entry index, so they survive only if the same paths come in the same order; otherwise they
    // would apply to a different file.
    const bool sameFiles =
        entries.size() == m_entries.size() &&
        std::equal(entries.begin(), entries.end(), m_entries.begin(),
                   [](const DiffEntry& a, const DiffEntry& b) { return a.path == b.path; });
    if (!sameFiles) {
        m_hOffset.clear();
        m_hoverEntry = -1;
    }
    // Dropped even for the same files, because their lines may have changed.
    m_lineWidth.clear();
    m_entries = entries;
    m_expanded = expanded;
    m_truncated = truncated;
    m_orphans = orphanLines;
    relayout();
}

// Gives a position in content coordinates, or -1 when no entry has this path.
int DiffListView::headerTop(const QString& path) const {
    for (const Item& item : m_items) {
        if (item.kind == Item::Kind::header && m_entries[size_t(item.entry)].path == path)
            return item.top;
    }
    return -1;
}

int DiffListView::noteHeight(const QString& text, int width) const {
    // The rectangle is far taller than a note needs, so only the width shapes the wrapping. A
    // width of zero or less, possible in a very narrow viewport, is raised to 1.
    return QFontMetrics(prose())
        .boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, text)
        .height();
}

// Rebuilds the items from top to bottom, each starting where the one before ends. The rising tops
// are what lets itemAt and paintEvent use a binary search. Heights depend on the viewport's width
// through wrapped notes, so this runs on a resize as well as on new content.
void DiffListView::relayout() {
    m_items.clear();
    const int width = viewport()->width();
    // Must equal the width of boxRect and of the note's rectangle in paintEvent; otherwise a note
    // would wrap into more lines than its item has room for.
    const int bodyWidth = width - Spacing::section - Spacing::xl;
    int y = Spacing::m;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const DiffEntry& e = m_entries[i];
        m_items.push_back({Item::Kind::header, int(i), y, kHeaderHeight, 0, 0, {}});
        y += kHeaderHeight;
        if (!m_expanded.contains(e.path))
            continue;
        Item body{Item::Kind::lines, int(i), y, 0, 0, 0, {}};
        // No note means that the entry has a chunk, so the other branch can read e.chunk directly.
        if (const auto note = P::emptyBodyNote(e, m_truncated)) {
            body.kind = Item::Kind::note;
            body.text = *note;
            body.height = noteHeight(*note, bodyWidth);
        } else {
            const int n = int(e.chunk->lines.size());
            // With kLineCap at 1200, a file of 1500 lines shows 1200 and hides 300; the text built
            // below then names the 300 and the command that prints them all.
            body.shown = std::min(n, P::kLineCap);
            body.hidden = n - body.shown;
            body.height = body.shown * m_lineHeight + 2 * Spacing::m;
            if (body.hidden > 0) {
                body.text = P::moreLines(body.hidden) + P::gitDiffCommand(e.chunk->path) +
                            QStringLiteral(" on the host shows all of it.");
                body.height += Spacing::m + noteHeight(body.text, bodyWidth);
            }
        }
        // Space below the body. It belongs to the item, so the pointer there still counts as being
        // on this body.
        body.height += Spacing::l;
        y += body.height;
        m_items.push_back(std::move(body));
    }
    const int blockWidth = width - 2 * Spacing::xl;
    if (!m_orphans.empty()) {
        // The same sum is taken apart again in paintEvent: outer margins, title, gap, then one row
        // per line with padding above and below. Here shown holds the number of orphan lines, and
        // the entry is -1 because no file stands behind the item.
        const int h = 2 * Spacing::l + noteHeight(kOrphanTitle, blockWidth) + Spacing::m +
                      int(m_orphans.size()) * m_lineHeight + 2 * Spacing::m;
        m_items.push_back({Item::Kind::orphans, -1, y, h, int(m_orphans.size()), 0, {}});
        y += h;
    }
    if (m_truncated) {
        const int h = 2 * Spacing::l + noteHeight(kTruncation, blockWidth);
        m_items.push_back({Item::Kind::truncation, -1, y, h, 0, 0, kTruncation});
        y += h;
    }
    m_height = y + Spacing::m;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(m_lineHeight * 3);
    // A changed range can show or hide the scroll bar, which resizes the viewport and leads back
    // here through resizeEvent. This therefore comes after the items and m_height are complete.
    verticalScrollBar()->setRange(0, std::max(0, m_height - viewport()->height()));
    viewport()->update();
}

// Finds the first item that starts below contentY and steps back one. With headers at 10 and 40,
// each 30 high, 45 gives the second; 5 lies above the first and 75 below the last, and both give
// null. The pointer leads into m_items and is good only until the next relayout.
const DiffListView::Item* DiffListView::itemAt(int contentY) const {
    auto it = std::upper_bound(m_items.begin(), m_items.end(), contentY,
                               [](int y, const Item& item) { return y < item.top; });
    if (it == m_items.begin())
        return nullptr;
    --it;
    return contentY < it->top + it->height ? &*it : nullptr;
}

// The frame around the lines in content coordinates, without the note on hidden lines that may
// follow it.
QRect DiffListView::boxRect(const Item& item) const {
    return QRect(Spacing::section, item.top, viewport()->width() - Spacing::section - Spacing::xl,
                 item.shown * m_lineHeight + 2 * Spacing::m);
}

// Measures on first use and keeps the result per entry, as this is needed for sideways scrolling
// alone. The entry must have a chunk, which holds for items of the lines kind.
int DiffListView::maxLineWidth(int entry) {
    if (auto it = m_lineWidth.constFind(entry); it != m_lineWidth.cend())
        return *it;
    const QFontMetrics fm(mono());
    int widest = 0;
    const auto& lines = m_entries[size_t(entry)].chunk->lines;
    // Hidden lines are left out, so a long one past the cap does not allow scrolling into empty
    // space.
    const size_t shown = std::min(lines.size(), size_t(P::kLineCap));
    for (size_t i = 0; i < shown; ++i)
        widest = std::max(widest, fm.horizontalAdvance(lines[i].text));
    m_lineWidth.insert(entry, widest);
    return widest;
}

void DiffListView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const Palette& pal = currentPalette();
    // The viewport does not fill its own background, so the exposed area is filled before anything
    // else is drawn.
    p.fillRect(event->rect(), pal.bgSoft);
    const int scroll = verticalScrollBar()->value();
    // The exposed area in content coordinates, to compare with the tops of items; y below goes the
    // other way for drawing.
    const QRect clip = event->rect().translated(0, scroll);
    const int width = viewport()->width();
    auto it = std::upper_bound(m_items.begin(), m_items.end(), clip.top(),
                               [](int y, const Item& item) { return y < item.top; });
    // The item before the found one starts at or above the exposed area and may reach into it.
    if (it != m_items.begin())
        --it;
    for (; it != m_items.end() && it->top <= clip.bottom(); ++it) {
        const Item& item = *it;
        const int y = item.top - scroll;
        switch (item.kind) {
            case Item::Kind::header:
                paintHeader(p, item, y);
                break;
            case Item::Kind::lines:
                paintLines(p, item, y, clip);
                break;
            case Item::Kind::note: {
                p.setFont(prose());
                p.setPen(pal.textDim);
                p.drawText(
                    QRect(Spacing::section, y, width - Spacing::section - Spacing::xl, item.height),
                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, item.text);
                break;
            }
            case Item::Kind::orphans: {
                const QRect area(Spacing::xl, y + Spacing::l, width - 2 * Spacing::xl,
                                 item.height - 2 * Spacing::l);
                p.setFont(prose());
                p.setPen(pal.textDim);
                const int titleH = noteHeight(kOrphanTitle, area.width());
                p.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, kOrphanTitle);
                // Starts below the title and its gap and fills the rest of the area, which by
                // relayout's sum is the rows and their padding.
                const QRectF well(area.left() + 0.5, area.top() + titleH + Spacing::m + 0.5,
                                  area.width() - 1,
                                  area.bottom() - area.top() - titleH - Spacing::m);
                QPainterPath path;
                path.addRoundedRect(well, Radius::control, Radius::control);
                p.fillPath(path, pal.bgQuiet);
                p.setPen(QPen(pal.border, 1));
                p.drawPath(path);
                p.setFont(mono());
                p.setPen(pal.textMid);
                p.save();
                // Orphan lines do not scroll sideways, so long ones are cut off at the inner
                // padding.
                p.setClipRect(well.adjusted(Spacing::l, 0, -Spacing::l, 0));
                const QFontMetrics fm(mono());
                for (size_t i = 0; i < m_orphans.size(); ++i)
                    p.drawText(
                        QPointF(well.left() + Spacing::l,
                                well.top() + Spacing::m + int(i) * m_lineHeight + fm.ascent()),
                        m_orphans[i].text);
                p.restore();
                break;
            }
            case Item::Kind::truncation:
                p.setFont(prose());
                p.setPen(pal.textMid);
                p.drawText(QRect(Spacing::xl, y + Spacing::l, width - 2 * Spacing::xl,
                                 item.height - 2 * Spacing::l),
                           Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, item.text);
                break;
        }
    }
}

// Fills the row from both ends: chevron and status from the left, counts from the right. The path
// gets the room between them.
void DiffListView::paintHeader(QPainter& p, const Item& item, int y) {
    const Palette& pal = currentPalette();
    const DiffEntry& e = m_entries[size_t(item.entry)];
    const int width = viewport()->width();
    const QRect band(0, y, width, kHeaderHeight);
    if (item.entry == m_hoverEntry)
        p.fillRect(band, pal.surfaceHover);
    int x = Spacing::xl;
    const qreal side = Symbols::boxSide(kChevronPoints);
    Symbols::paint(p, QRectF(x, y + (kHeaderHeight - side) / 2, side, side),
                   m_expanded.contains(e.path) ? QStringLiteral("chevron.down")
                                               : QStringLiteral("chevron.right"),
                   pal.textFaint, Symbols::Weight::Semibold);
    x += kChevronWidth + Spacing::m;
    p.setFont(prose());
    p.setPen(pal.color(P::statusRole(e.code)));
    const QFontMetrics proseMetrics(prose());
    p.drawText(QRect(x, y, kStatusWidth, kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft,
               proseMetrics.elidedText(e.label, Qt::ElideRight, kStatusWidth));
    x += kStatusWidth + Spacing::m;

    // Counts at the trailing edge; the path takes what is left.
    p.setFont(mono());
    const QFontMetrics fm(mono());
    QString plus, minus;
    if (e.chunk && e.chunk->added > 0)
        plus = u'+' + QString::number(e.chunk->added);
    if (e.chunk && e.chunk->removed > 0)
        minus = QChar(0x2212) + QString::number(e.chunk->removed);
    int right = width - Spacing::xl;
    // The removals go in first, at the far right, and the additions to their left; right moves
    // inward by each count drawn and its gap. A count of zero is not shown and takes no room.
    if (!minus.isEmpty()) {
        const int w = fm.horizontalAdvance(minus);
        p.setPen(pal.danger);
        p.drawText(QRect(right - w, y, w, kHeaderHeight), Qt::AlignVCenter, minus);
        right -= w + Spacing::m;
    }
    if (!plus.isEmpty()) {
        const int w = fm.horizontalAdvance(plus);
        p.setPen(pal.success);
        p.drawText(QRect(right - w, y, w, kHeaderHeight), Qt::AlignVCenter, plus);
        right -= w + Spacing::m;
    }
    const int room = std::max(0, right - x);
    // Centres the text's height in the row. With an ascent of 11 and a descent of 3 the baseline
    // is at 19, so the text spans 8 to 22 of 30.
    const int baseline = y + (kHeaderHeight + fm.ascent() - fm.descent()) / 2;
    struct Piece {
        QString text;
        QColor colour;
    };
    std::vector<Piece> pieces;
    if (e.oldPath) {
        pieces = {{*e.oldPath, pal.textDim},
                  {QStringLiteral(" \u2192 "), pal.textFaint},
                  {e.path, pal.text}};
    } else {
        // Splits after the last slash so that the file name stands out: "src/a/b.cpp" becomes a
        // dim "src/a/" and a brighter "b.cpp". A path without a slash stays in one piece.
        const qsizetype slash = e.path.lastIndexOf(u'/');
        if (slash >= 0)
            pieces = {{e.path.left(slash + 1), pal.textDim}, {e.path.mid(slash + 1), pal.text}};
        else
            pieces = {{e.path, pal.text}};
    }
    QString whole;
    for (const Piece& piece : pieces)
        whole += piece.text;
    // The pieces are measured as one text, and a shortened path is drawn in a single colour, since
    // the cut may fall inside any piece.
    if (fm.horizontalAdvance(whole) > room) {
        // Shortened in the middle: its beginning and its end stay in sight.
        p.setPen(pal.text);
        p.drawText(QPoint(x, baseline), fm.elidedText(whole, Qt::ElideMiddle, room));
        return;
    }
    for (const Piece& piece : pieces) {
        p.setPen(piece.colour);
        p.drawText(QPoint(x, baseline), piece.text);
        x += fm.horizontalAdvance(piece.text);
    }
}

// Takes y in viewport coordinates but clip in content coordinates.
void DiffListView::paintLines(QPainter& p, const Item& item, int y, const QRect& clip) {
    const Palette& pal = currentPalette();
    const DiffEntry& e = m_entries[size_t(item.entry)];
    const int scroll = verticalScrollBar()->value();
    const QRect box = boxRect(item).translated(0, -scroll);
    QPainterPath path;
    path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control,
                        Radius::control);
    p.fillPath(path, pal.bgQuiet);
    p.setPen(QPen(pal.border, 1));
    p.drawPath(path);

    p.save();
    // Keeps lines shifted sideways, and long ones, inside the border.
    p.setClipRect(box.adjusted(1, 1, -1, -1));
    p.setFont(mono());
    const QFontMetrics fm(mono());
    const int offset = m_hOffset.value(item.entry);
    const int firstY = item.top + Spacing::m;
    // Draws only the rows the exposed area touches. With rows 15 high from 100 and an area from
    // 145 to 200, from is 3 and to is 7, so rows 3 to 6 are drawn. The floor of 1 on the height
    // guards against a division by zero.
    const int from = std::max(0, (clip.top() - firstY) / std::max(1, m_lineHeight));
    const int to = std::min(item.shown, (clip.bottom() - firstY) / std::max(1, m_lineHeight) + 1);
    for (int i = from; i < to; ++i) {
        const DiffLine& line = e.chunk->lines[size_t(i)];
        p.setPen(pal.color(P::lineRole(line.kind)));
        p.drawText(QPoint(box.left() + Spacing::l - offset,
                          box.top() + Spacing::m + i * m_lineHeight + fm.ascent()),
                   line.text);
    }
    p.restore();
    if (item.hidden > 0) {
        p.setFont(prose());
        p.setPen(pal.textDim);
        // QRect::bottom() is the last row of pixels inside the box, so the 1 added leads to the
        // first one below it; Spacing::m is the gap relayout reserved.
        p.drawText(QRect(box.left(), box.bottom() + 1 + Spacing::m, box.width(),
                         y + item.height - box.bottom()),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, item.text);
    }
}

void DiffListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void DiffListView::mouseMoveEvent(QMouseEvent* event) {
    const Item* item = itemAt(int(event->position().y()) + verticalScrollBar()->value());
    const int hover = item && item->kind == Item::Kind::header ? item->entry : -1;
    if (hover != m_hoverEntry) {
        m_hoverEntry = hover;
        // Set together with the hover state, so cursor and wash change at the same moment and
        // moves within one row cause no repaint.
        viewport()->setCursor(hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
}

void DiffListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const Item* item = itemAt(int(event->position().y()) + verticalScrollBar()->value());
    if (!item)
        return;
    if (item->kind == Item::Kind::header) {
        // A copy: the toggle relays out and replaces the entries.
        const QString path = m_entries[size_t(item->entry)].path;
        // Nothing may use item after this signal, because a slot that calls setContent rebuilds
        // m_items.
        Q_EMIT toggled(path);
    }
}

void DiffListView::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    if (m_hoverEntry >= 0) {
        m_hoverEntry = -1;
        viewport()->update();
    }
}

// Scrolls one file's lines sideways when the movement is mostly horizontal or Shift is held, and
// the pointer is on a lines item. Anything else goes to the base class, which scrolls the list.
void DiffListView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const bool sideways =
        std::abs(delta.x()) > std::abs(delta.y()) || (event->modifiers() & Qt::ShiftModifier);
    const Item* item = itemAt(int(event->position().y()) + verticalScrollBar()->value());
    if (sideways && item && item->kind == Item::Kind::lines) {
        // With Shift held, a plain wheel may still report its movement as vertical, so that value
        // stands in when there is no horizontal one.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        // How far the text, with its padding on both sides, is wider than the box; 0 when it fits,
        // and then the clamp holds the offset at 0.
        const int room =
            std::max(0, maxLineWidth(item->entry) + 2 * Spacing::l - boxRect(*item).width());
        // A usual wheel notch is 120 units and moves the text by 60 pixels: from offset 0, a step
        // of -120 gives 60, or room if that is less.
        const int next = std::clamp(m_hOffset.value(item->entry) - step / 2, 0, room);
        m_hOffset.insert(item->entry, next);
        viewport()->update();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void DiffListView::contextMenuEvent(QContextMenuEvent* event) {
    const Item* item = itemAt(event->pos().y() + verticalScrollBar()->value());
    // The orphan and truncation items have entry -1 and so no path to offer.
    if (!item || item->entry < 0)
        return;
    const DiffEntry& e = m_entries[size_t(item->entry)];
    auto* menu = new QMenu(this);
    // The menu is shown with popup, which returns at once, so it has to delete itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Copy path"), this,
                    [this, path = e.path] { Q_EMIT copied(path); });
    menu->addAction(QStringLiteral("Copy git diff command"), this,
                    [this, path = e.path] { Q_EMIT copied(P::gitDiffCommand(path)); });
    // Copies the whole chunk, including lines hidden by the cap. Without a chunk, or with a binary
    // one, there is no readable diff to copy.
    if (e.chunk && !e.chunk->isBinary) {
        menu->addAction(QStringLiteral("Copy this file's diff"), this, [this, chunk = *e.chunk] {
            QStringList lines;
            for (const DiffLine& l : chunk.lines)
                lines << l.text;
            Q_EMIT copied(lines.join(u'\n'));
        });
    }
    menu->popup(event->globalPos());
}

// The tooltip depends on the row under the pointer, so it is answered here rather than set once
// for the widget. Other events must go on to the base class, which passes them to the paint, mouse
// and wheel handlers above.
bool DiffListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Item* item = itemAt(help->pos().y() + verticalScrollBar()->value());
        if (item && item->kind == Item::Kind::header)
            QToolTip::showText(help->globalPos(), P::tooltip(m_entries[size_t(item->entry)]),
                               viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace varnu
