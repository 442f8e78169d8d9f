/*
 * Paints a folder's entries by hand as rows of one fixed height and answers mouse, keyboard,
 * tooltips and assistive technology from the same arithmetic, with no widget per row. Row indexes
 * and pixels are converted through the top margin, kRowHeight and the scroll value, so the
 * painting, rowAt and rowRectAt must agree. setEntries replaces the rows, resets selection and
 * hover, then emits entriesChanged, on which the accessible face drops its cached children. A
 * click, Return or an accessible press emits activated, while the moving keys emit only selected.
 */
#include "features/files/ui/FilesListView.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/AccessibleFace.h"
#include "design/ui/LeafAccessible.h"
#include "design/ui/Themed.h"
#include "features/files/ui/BringIntoView.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kRowHeight = 24;
constexpr qreal kSymbolPoints = 12;
}  // namespace

namespace {

// One row as assistive technology reads it: a list item named by the entry, selected like
// the row, pressed to open it.
class RowAccessible final : public PressableLeafAccessible {
public:
    // Holds an index, not an entry, so it describes whatever is at that row now;
    // FilesListAccessible discards these objects when the rows change. The QPointer turns null if
    // the list dies first.
    RowAccessible(QAccessibleInterface* parent, FilesListView* list, int row)
        : m_parent(parent), m_list(list), m_row(row) {}
    bool isValid() const override { return m_list && m_row < int(m_list->entries().size()); }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* parent() const override { return m_parent; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const FSEntry& e = m_list->entries()[size_t(m_row)];
        if (t == QAccessible::Name)
            return e.name;
        if (t == QAccessible::Description)
            return e.isDir ? QStringLiteral("Folder") : QStringLiteral("File");
        return {};
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect local = m_list->rowRectAt(m_row);
        // rowRectAt answers in viewport coordinates, but accessibility expects screen coordinates.
        // Only the corner needs mapping, as the size stays the same.
        return QRect(m_list->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.selected = m_list && m_list->selectedRow() == m_row;
        // A row scrolled wholly out of the viewport still exists as a child but is reported
        // invisible.
        s.invisible = !m_list || !m_list->viewport()->rect().intersects(m_list->rowRectAt(m_row));
        return s;
    }

private:
    // Takes the same path as other activations by index, so the row also becomes the selected one.
    void press() override { m_list->activateRow(m_row); }

    QAccessibleInterface* m_parent;
    QPointer<FilesListView> m_list;
    int m_row;
};

// The list with one child per row, made when asked for and dropped when the rows change.
class FilesListAccessible final : public QAccessibleWidget {
public:
    explicit FilesListAccessible(FilesListView* list) : QAccessibleWidget(list, QAccessible::List) {
        // The lambda captures this object while the connection belongs to the list, which may
        // outlive it; the handle is kept so the destructor can cut the connection.
        m_watch = QObject::connect(list, &FilesListView::entriesChanged, list, [this] { reset(); });
    }
    ~FilesListAccessible() override {
        QObject::disconnect(m_watch);
        drop();
    }
    int childCount() const override {
        // object() is null once the list is gone, which makes the count 0 and so makes child()
        // refuse every index.
        auto* l = qobject_cast<FilesListView*>(object());
        return l ? int(l->entries().size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A row asked for twice must give the same interface, so it is looked up before one is
        // made. Only rows that were asked for cost an object, even in a very large folder. The
        // cache is mutable because this query is const.
        if (QAccessibleInterface* made = m_rows.value(index))
            return made;
        auto* made = new RowAccessible(const_cast<FilesListAccessible*>(this),
                                       qobject_cast<FilesListView*>(object()), index);
        // Registration hands the interface to Qt's accessibility cache, which then owns it; that
        // is why drop() deletes through the cache and not directly.
        QAccessible::registerAccessibleInterface(made);
        m_rows.insert(index, made);
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Only rows already handed out are searched. A caller holding a child got it from child(),
        // so it is in the hash until the next drop().
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
            if (it.value() == child)
                return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        auto* l = qobject_cast<FilesListView*>(object());
        if (!l)
            return nullptr;
        // The point arrives in screen coordinates and is brought to the viewport's before the rows
        // are tested. A point in the margins beside or above the rows belongs to no child.
        const QPoint local = l->viewport()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (l->rowRectAt(i).contains(local))
                return child(i);
        return nullptr;
    }

private:
    void drop() {
        for (QAccessibleInterface* row : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(row));
        m_rows.clear();
    }
    void reset() {
        // The old children go before the event is sent, so a reader that answers it by asking for
        // children gets ones made for the new rows.
        drop();
        if (QObject* list = object()) {
            QAccessibleEvent event(list, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&event);
        }
    }

    mutable QHash<int, QAccessibleInterface*> m_rows;
    QMetaObject::Connection m_watch;
};

}  // namespace

QRect FilesListView::rowRectAt(int row) const {
    // Pure arithmetic with no check of the index: row 3 at scroll 50 starts at the top margin plus
    // 72 minus 50, and a row scrolled off the top gets a negative y.
    return QRect(Spacing::m, Spacing::xs + row * kRowHeight - verticalScrollBar()->value(),
                 viewport()->width() - 2 * Spacing::m, kRowHeight);
}

void FilesListView::activateRow(int row) {
    // The index comes from outside and may be older than the current rows, so one that no longer
    // fits is ignored.
    if (row < 0 || row >= int(m_entries.size()))
        return;
    m_selected = row;
    viewport()->update();
    const FSEntry entry = m_entries[size_t(row)];
    Q_EMIT activated(entry);
}

FilesListView::FilesListView(QWidget* parent) : QAbstractScrollArea(parent) {
    installAccessibleFace<FilesListView, FilesListAccessible>();
    setObjectName(QStringLiteral("filesList"));
    setAccessibleName(QStringLiteral("Files"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and hovering would not light a
    // row.
    viewport()->setMouseTracking(true);
    // Colours are looked up at each paint, so a theme change needs nothing more than a repaint.
    followTheme(this, [this] { viewport()->update(); });
}

void FilesListView::setEntries(std::vector<FSEntry> entries, FilesSort sort, const QString& folder,
                               const std::optional<QString>& selection) {
    // A different folder starts at the top, while a new listing or order of the same folder keeps
    // its scroll position. The test must come before m_folder is overwritten.
    if (folder != m_folder)
        verticalScrollBar()->setValue(0);
    m_entries = std::move(entries);
    m_sort = sort;
    m_folder = folder;
    m_selected = -1;
    if (selection) {
        // A selection that is no longer listed leaves -1, meaning no row. If a name occurs twice,
        // the last one wins because the loop runs on.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].name == *selection)
                m_selected = int(i);
        }
    }
    // The hovered index belonged to the old rows; the next mouse move finds the new one.
    m_hover = -1;
    // The scroll range must fit the new rows before listeners run, since they may ask for row
    // rectangles, which depend on the scroll value.
    relayout();
    Q_EMIT entriesChanged();
}

QRect FilesListView::rowRect(const QString& name) const {
    // The first entry with the name is used, and an unknown name gives an empty rectangle.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name == name)
            return QRect(Spacing::m,
                         Spacing::xs + int(i) * kRowHeight - verticalScrollBar()->value(),
                         viewport()->width() - 2 * Spacing::m, kRowHeight);
    }
    return {};
}

void FilesListView::relayout() {
    // The margin counts above and below the rows. With 100 rows and a viewport 400 high, the range
    // ends at 2000 plus both margins; a list that fits gets the range 0 to 0. Shrinking the range
    // also pulls an excessive scroll value back.
    const int height = 2 * Spacing::xs + int(m_entries.size()) * kRowHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kRowHeight);
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    viewport()->update();
}

int FilesListView::rowAt(int y) const {
    // Only the height matters, so the side margins belong to the row beside them.
    const int content = y + verticalScrollBar()->value() - Spacing::xs;
    // Checked before dividing, because integer division rounds towards zero: -5 / 24 would be 0
    // and make the top margin part of the first row.
    if (content < 0)
        return -1;
    const int row = content / kRowHeight;
    return row < int(m_entries.size()) ? row : -1;
}

void FilesListView::ensureVisible(int row) {
    // These are positions in the whole content, without the scroll value taken off, unlike those
    // from rowRectAt.
    const int top = Spacing::xs + row * kRowHeight;
    bringIntoView(verticalScrollBar(), top, top + kRowHeight, viewport()->height());
}

void FilesListView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = currentPalette();
    p.fillRect(event->rect(), pal.bgSoft);
    const int scroll = verticalScrollBar()->value();
    // Only rows touching the area to repaint are drawn, which keeps the cost independent of the
    // folder's length. An area covering content from 100 to 199 needs rows 4 to 8. With no entries
    // the last row is -1 and the loop does not run.
    const int first = std::max(0, (event->rect().top() + scroll - Spacing::xs) / kRowHeight);
    const int last = std::min(int(m_entries.size()) - 1,
                              (event->rect().bottom() + scroll - Spacing::xs) / kRowHeight);
    const QFont name = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
    const QFont mono = VarnuFont::monospace(TypeScale::caption);
    const QFontMetrics nameMetrics(name);
    const QFontMetrics monoMetrics(mono);
    const int width = viewport()->width();
    const QLocale locale;
    const qreal side = Symbols::boxSide(kSymbolPoints);
    for (int i = first; i <= last; ++i) {
        const FSEntry& e = m_entries[size_t(i)];
        const QRect row(Spacing::m, Spacing::xs + i * kRowHeight - scroll, width - 2 * Spacing::m,
                        kRowHeight);
        // Selection outranks hover when both fall on the same row.
        if (i == m_selected || i == m_hover)
            Shapes::fillRounded(p, QRectF(row), Radius::control,
                                i == m_selected ? pal.selected : pal.surfaceHover);
        int x = row.left() + Spacing::m;
        Symbols::paint(p, QRectF(x, row.top() + (kRowHeight - side) / 2, side, side),
                       e.isDir ? QStringLiteral("folder") : QStringLiteral("doc"),
                       e.isDir ? pal.textMid : pal.textDim);
        x += int(side) + Spacing::m;
        QString trailing;
        // The date is shown for folders as well as files. A file without a date falls back to its
        // size, and a folder without one shows nothing.
        if (m_sort == FilesSort::modified && e.mtime)
            trailing = locale.toString(e.mtime->toLocalTime(), QLocale::ShortFormat);
        else if (!e.isDir)
            trailing = fileSizeText(e.size);
        // The trailing text is measured first and keeps its full width; the name gets what is left
        // over.
        const int trailingWidth = trailing.isEmpty() ? 0 : monoMetrics.horizontalAdvance(trailing);
        const int right = row.right() - Spacing::m;
        if (!trailing.isEmpty()) {
            p.setFont(mono);
            p.setPen(pal.textDim);
            p.drawText(QRect(right - trailingWidth, row.top(), trailingWidth, kRowHeight),
                       Qt::AlignVCenter | Qt::AlignRight, trailing);
        }
        p.setFont(name);
        p.setPen(pal.text);
        // Clamped at 0 for a very narrow list, where the trailing text and margins use up the row.
        // Eliding in the middle keeps both the start of a long name and its extension.
        const int room = std::max(0, right - trailingWidth - Spacing::m - x);
        p.drawText(QRect(x, row.top(), room, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   nameMetrics.elidedText(e.name, Qt::ElideMiddle, room));
    }
}

void FilesListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void FilesListView::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(int(event->position().y()));
    // Other buttons and the empty space below the rows leave the selection as it was.
    if (event->button() != Qt::LeftButton || row < 0)
        return;
    m_selected = row;
    viewport()->update();
    // A copy: what the signal runs may replace the rows.
    const FSEntry entry = m_entries[size_t(row)];
    Q_EMIT activated(entry);
}

void FilesListView::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(int(event->position().y()));
    // Repaints only when the pointer crosses into another row, not at every pixel of movement.
    if (row != m_hover) {
        m_hover = row;
        viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
}

void FilesListView::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    // Otherwise the last row under the pointer would stay lit after it has left.
    m_hover = -1;
    viewport()->update();
}

void FilesListView::keyPressEvent(QKeyEvent* event) {
    // With no rows, or with Alt or Control held, the key is left to the base class. Past this
    // point there is at least one entry, so the clamps below give a valid index.
    if (m_entries.empty() || event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // With nothing selected this is -1, and both arrows land on the first row: Down gives -1 + 1,
    // and Up gives -2 raised to 0.
    int row = m_selected;
    switch (event->key()) {
        case Qt::Key_Down:
            row = std::min(int(m_entries.size()) - 1, row + 1);
            break;
        case Qt::Key_Up:
            row = std::max(0, row - 1);
            break;
        case Qt::Key_Home:
            row = 0;
            break;
        case Qt::Key_End:
            row = int(m_entries.size()) - 1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_selected >= 0) {
                const FSEntry entry = m_entries[size_t(m_selected)];
                Q_EMIT activated(entry);
                return;
            }
            // With no row to open, the key is passed on so that a parent can use it.
            event->ignore();
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // Pressing Down on the last row or Up on the first changes nothing, so no signal is sent.
    if (row != m_selected && row >= 0) {
        m_selected = row;
        ensureVisible(row);
        viewport()->update();
        // Copied out because a slot may replace the entries while the signal is still being
        // delivered.
        const QString name = m_entries[size_t(row)].name;
        Q_EMIT selected(name);
    }
}

bool FilesListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The event was sent to the viewport, so its position needs no mapping before rowAt.
        const int row = rowAt(help->pos().y());
        if (row >= 0) {
            const FSEntry& e = m_entries[size_t(row)];
            // A name that is not a single file name is never joined to the folder's path.
            const QString tip = !FilesPath::isPlainName(e.name)
                                    ? FilesRefusal::unsafeName(e.name).headline
                                : e.isDir ? QStringLiteral("Open ") + e.name
                                          : FilesPath::join(m_folder, e.name);
            QToolTip::showText(help->globalPos(), tip, viewport());
        } else {
            // Over empty space a tip left from the previous row is taken down.
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace varnu
