/*
 * Handles the keyboard side of the sidebar list. Key presses move m_current between rows that have
 * an action, or send the current row's action to press. rowAction decides whether a row has one:
 * it settles kinds that depend on a visible part itself and leaves the others to ownPress. step
 * skips rows for which rowAction gives nothing, so arrows, Home, End and incoming focus agree on
 * which rows can be reached. m_current is -1 while no row is current, and rowAction and setCurrent
 * both accept that value.
 */
#include "features/shell/ui/SidebarListView.h"

#include <QKeyEvent>
#include <QScrollBar>

// The list's keyboard: which rows Return acts on, the current row, and the keys.

namespace varnu {

// Judges by the state passed in, not by m_state. It must be the state the item was built from,
// because a shared row uses item.index to look into state.shares.
std::optional<SidebarListView::Action> SidebarListView::ownPress(const SidebarItem& item,
                                                                 const SidebarViewState& state) {
    using Kind = SidebarItem::Kind;
    switch (item.kind) {
        case Kind::newWorkspace:
            return Action::newWorkspace;
        case Kind::addAgent:
            return Action::enrol;
        case Kind::groupHeader:
            return Action::toggleGroup;
        case Kind::workspaceRow:
            return Action::openWorkspace;
        case Kind::sharedRow:
            // A share that cannot be opened yet does nothing on a click.
            if (state.shares[item.index].openable)
                return Action::openShared;
            return std::nullopt;
        case Kind::hostRow:
            return Action::openHost;
        default:
            return std::nullopt;
    }
}

// An index outside the list yields no action, so callers may pass m_current while it is -1.
std::optional<SidebarListView::Action> SidebarListView::rowAction(qsizetype index) const {
    if (index < 0 || index >= m_list.items.size())
        return std::nullopt;
    const SidebarItem& item = m_list.items[index];
    using Kind = SidebarItem::Kind;
    switch (item.kind) {
        case Kind::recoveredRow:
            return Action::resume;
        // This row counts as pressable only while partRect gives its action a non-empty area, so
        // the keyboard cannot trigger a part that has no place in the row. The status line below
        // follows the same rule.
        case Kind::rule:
            return partRect(index, Action::ruleAction).isEmpty()
                       ? std::nullopt
                       : std::optional<Action>(Action::ruleAction);
        case Kind::statusLine:
            return partRect(index, Action::dismissNotice).isEmpty()
                       ? std::nullopt
                       : std::optional<Action>(Action::dismissNotice);
        default:
            return ownPress(item, m_state);
    }
}

// A negative index clears the current row without scrolling. Otherwise the list scrolls just far
// enough: with a 300 px viewport at scroll value 0, a row from 310 to 340 sets the bar to 40.
void SidebarListView::setCurrent(qsizetype index) {
    m_current = index;
    if (index >= 0) {
        // Scrolled into view.
        const int top = m_list.tops[index];
        const int bottom = top + m_list.items[index].height;
        QScrollBar* bar = verticalScrollBar();
        if (top < bar->value())
            bar->setValue(top);
        else if (bottom > bar->value() + viewport()->height())
            bar->setValue(bottom - viewport()->height());
    }
    viewport()->update();
}

void SidebarListView::keyPressEvent(QKeyEvent* e) {
    const qsizetype count = m_list.items.size();
    switch (e->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up: {
            const int by = e->key() == Qt::Key_Down ? 1 : -1;
            // With no current row, the start lies just outside the list, so Down tries row 0 first
            // and Up tries the last row.
            const qsizetype from = m_current >= 0 ? m_current : (by > 0 ? -1 : count);
            // When no further row can be reached, the current row stays, and the key is still
            // consumed.
            if (const qsizetype to = step(from, by); to >= 0)
                setCurrent(to);
            return;
        }
        case Qt::Key_Home:
            if (const qsizetype first = step(-1, 1); first >= 0)
                setCurrent(first);
            return;
        case Qt::Key_End:
            if (const qsizetype last = step(count, -1); last >= 0)
                setCurrent(last);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (const std::optional<Action> action = rowAction(m_current))
                press(m_current, *action);
            return;
        case Qt::Key_Menu:
            press(m_current, Action::workspaceMenu);
            return;
        // Plain F10 leaves the switch and reaches the base class; with Shift it acts like the Menu
        // key.
        case Qt::Key_F10:
            if (e->modifiers() & Qt::ShiftModifier) {
                press(m_current, Action::workspaceMenu);
                return;
            }
            break;
        default:
            break;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

// Both focus handlers repaint because the ring around the current row is drawn only while the list
// has focus.
void SidebarListView::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // A click picks its own row: scrolling to the first one now would move another row
    // under the pointer before the press is read.
    if (!rowAction(m_current) && e->reason() != Qt::MouseFocusReason)
        setCurrent(step(-1));
    viewport()->update();
}

void SidebarListView::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

// Starts one step past `from`, so `from` itself is never tested and may be -1 or the item count.
// Returns -1 when no row with an action lies that way.
qsizetype SidebarListView::step(qsizetype from, int by) const {
    for (qsizetype i = from + by; i >= 0 && i < m_list.items.size(); i += by) {
        if (rowAction(i))
            return i;
    }
    return -1;
}

}  // namespace varnu
