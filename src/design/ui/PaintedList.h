#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QAbstractScrollArea;
class QScrollArea;
class QScrollBar;

namespace varnu {

// A control inside a painted row: a menu button, a link, a push button. Its rectangle is in
// the list's coordinates.
struct PaintedListPart {
    QRect rect;
    QString name;     // what assistive technology reads, and the key of tests
    QString toolTip;  // shown on hover; empty for none
    bool enabled = true;
    bool menu = false;  // opens a menu (the Menu key and the accessible showMenu press it)
    // What pressing it does, by mouse, keyboard or assistive technology; given the part's
    // rectangle (where a menu opens). The list may be made again by it.
    std::function<void(const QRect& rect)> press;
};

// How one row is to be painted.
struct PaintedRowState {
    bool hovered = false;
    bool current = false;  // the keyboard's row, while the list has focus
    int hoveredPart = -1;
    int focusedPart = -1;  // the keyboard's part, while the list has focus
};

// A long list painted from its model rather than built of widgets. It keeps each row's top
// for the width last laid out, so showing, scrolling and growing cost the rows in view, not
// the rows that exist. In a scrolling page it is never taller than the page's viewport: a
// longer list scrolls itself with a bar of its own (a widget, and a layout, can be only so
// tall, so a page holding every row at full height cut a long list off). The wheel scrolls
// the page until the list fills it, then the list. Rows are measured through
// `rowHeight`, painted through `paintRow`, and their controls (`rowParts`) take the mouse, the
// keyboard (Up and Down pick a row, Left and Right a control in it, Return or Space presses
// it, the Menu key opens its menu) and assistive technology (every row a list item, every
// control a button inside it, pressed like a click). A change of one row re-measures and
// repaints only that row.
//
// Wrapped text is laid out once per row, slot and width (`layoutOf`) and kept while the row
// stays near the viewport.
class PaintedList : public QWidget {
    Q_OBJECT
public:
    explicit PaintedList(QWidget* parent = nullptr);
    ~PaintedList() override;

    int count() const;
    // The row at a point of the list, or -1.
    int rowAt(const QPoint& point) const;
    // A row's rectangle at the current width (its hairline not included).
    QRect rowRect(int row) const;
    // The controls of a row, in the list's coordinates.
    QList<PaintedListPart> partsOf(int row) const;
    // Presses a control as a click would: its own press, when it is enabled.
    void pressPart(int row, int part);

    int currentRow() const { return m_current; }
    int currentPart() const { return m_currentPart; }
    void setCurrent(int row, int part = -1);
    // Takes the keyboard's row and control back without scrolling to them (a list made again
    // in place of another keeps where the keyboard was).
    void keepCurrent(int row, int part);

    // Whether a hairline parts the rows (on by default).
    void setHairlines(bool on);
    // A list that is the whole of its box (a sheet's content) rather than a part of a page:
    // it takes the height it is given and scrolls its rows inside it.
    void setFillsHeight(bool on);

    // The tops of the rows laid out so far (for tests of what was measured).
    int measuredWidth() const { return m_laidOutFor; }
    // The height of every row, as far as it is known.
    int contentHeight() const;
    // The list's own scroll bar: shown while the rows are taller than the list.
    QScrollBar* verticalScrollBar() const { return m_bar; }
    // How far the list has scrolled itself, and a scroll to `y` (a list made again in place
    // of another keeps its place): now, or once its rows are laid out taller than the list.
    int scrollOffset() const { return m_offset; }
    void scrollToOffset(int y);

    bool hasHeightForWidth() const override { return !m_fills; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Every row may have changed (assistive technology drops what it read).
    void rowsReset();
    // The rows moved under the list (its own scroll).
    void scrolled();
    // The keyboard's row or control changed (the arrows, a click, a reset of the rows).
    void currentChanged();

protected:
    // Everything may have changed: the count, the heights, the texts.
    void resetRows();
    // One row changed in place: only it is measured and painted again.
    void rowChanged(int row);

    virtual int rowCount() const = 0;
    virtual int rowHeight(int row, int width) const = 0;
    // A list whose rows are dear to measure (wrapped text) lays them out first with a cheap
    // guess and measures each row exactly when it comes into view or is asked for: a long
    // list shows at once, and rows above the view keep their places as rows in it settle.
    virtual bool estimatesRows() const { return false; }
    virtual int estimatedRowHeight(int row, int width) const;
    virtual void paintRow(QPainter& painter, int row, const QRect& rect,
                          const PaintedRowState& state) const = 0;
    // The controls of a row laid out in `rect`.
    virtual QList<PaintedListPart> rowParts(int row, const QRect& rect) const;
    // A click on a row outside its controls.
    virtual void rowClicked(int row, const QPoint& pos);
    // Whether a row has a press of its own (what a click on it does, and assistive
    // technology's press of the row), and that press. None by default: a row's controls are
    // pressed as themselves, never in the row's name.
    virtual bool rowPressable(int row) const;
    virtual void pressRow(int row);
    // Return, Enter or Space on the row itself (no control of it current), or a double click
    // on it outside its controls: the row's press by default.
    virtual void openRow(int row);
    // The keyboard moved to a row (the arrows, the page keys, Home, End).
    virtual void currentMoved(int row);
    // Whether assistive technology reads a row as selected: the keyboard's row by default.
    virtual bool rowSelected(int row) const;
    virtual QString rowToolTip(int row, const QPoint& pos) const;
    // What assistive technology reads of a row: its texts, then its secondary texts.
    virtual QString rowAccessibleName(int row) const = 0;
    virtual QString rowAccessibleDescription(int row) const;
    virtual QString rowAccessibleValue(int row) const;

    // Paints a widget that is never shown (a button, a chip) into a row at `at`, so a control
    // drawn in a list looks exactly as the widget does elsewhere.
    static void stamp(QPainter& painter, QWidget* face, const QRect& at);

    // A text laid out for one row and slot at `width`, made by `make` the first time and kept
    // until the row changes, the width changes or the rows are reset.
    const QTextLayout& layoutOf(int row, int slot, int width,
                                const std::function<void(QTextLayout&)>& make) const;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class PaintedListAccessible;

    void layOut(int width) const;
    // The list's height at another width than its own, worked out beside the rows laid out
    // for its own width, which stay as they are.
    int heightAside(int width) const;
    // The width the rows are laid out at: the list's, less its scroll bar while it scrolls.
    int rowsWidth() const;
    // The page the list scrolls in, if any, and the tallest the list may be there.
    QScrollArea* page() const;
    int tallest() const;
    // Shows the list's own bar while it scrolls, with the range of the rows.
    void syncBar() const;
    // Measures the guessed rows among [first, last]; answers whether any height changed.
    bool measureRows(int first, int last) const;
    void measureShown(const QRect& area) const;
    std::pair<int, int> hit(const QPoint& point) const;
    void setHover(int row, int part);
    void moveCurrent(int row);
    void movePart(int step);
    void scrollTo(int row);
    // Tells assistive technology the keyboard is on the current row.
    void announceCurrent();
    void updateRow(int row);
    void dropFarLayouts() const;

    // Top of each row (and the total at the end) for the width last laid out.
    mutable std::vector<int> m_tops;
    // Whether each row's height is measured, not guessed.
    mutable std::vector<char> m_exact;
    // The list's width last laid out for, and the rows' width then.
    mutable int m_widthFor = -1;
    mutable int m_laidOutFor = -1;
    // Whether the rows are taller than the list may be, so it scrolls them itself.
    mutable bool m_scrolls = false;
    QScrollBar* m_bar = nullptr;
    int m_offset = 0;
    mutable int m_wantedOffset = -1;
    QPointer<QWidget> m_watchedViewport;
    mutable bool m_dirty = true;
    bool m_hairlines = true;
    bool m_fills = false;
    int m_hoverRow = -1;
    int m_hoverPart = -1;
    int m_pressRow = -1;
    int m_pressPart = -1;
    int m_current = -1;
    int m_currentPart = -1;

    struct CachedLayout {
        int width = -1;
        std::unique_ptr<QTextLayout> layout;
    };
    mutable std::unordered_map<quint64, CachedLayout> m_layouts;
    // The last height worked out aside, and the layouts made meanwhile (dropped after).
    mutable int m_asideWidth = -1;
    mutable int m_asideHeight = 0;
    mutable bool m_aside = false;
    mutable std::unordered_map<quint64, CachedLayout> m_asideLayouts;
};

// Makes assistive technology read every painted list (PaintedListAccessible.cpp).
void installPaintedListAccessible();

}  // namespace varnu
