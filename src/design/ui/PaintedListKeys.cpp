#include <QAccessible>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "design/ui/PaintedList.h"

// The keyboard's half of the painted list: the current row and control, moving them, pressing
// them, and telling assistive technology where the keyboard is.
namespace varnu {

void PaintedList::setCurrent(int row, int part) {
    if (row < -1 || row >= rowCount())
        return;
    updateRow(m_current);
    m_current = row;
    m_currentPart = part;
    updateRow(row);
    if (row >= 0) {
        scrollTo(row);
        announceCurrent();
    }
    Q_EMIT currentChanged();
}

void PaintedList::announceCurrent() {
    if (m_current < 0 || m_current >= rowCount() || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(m_current);
    QAccessible::updateAccessibility(&focus);
}

void PaintedList::keepCurrent(int row, int part) {
    if (row < -1 || row >= rowCount())
        return;
    m_current = row;
    m_currentPart = row >= 0 ? part : -1;
    updateRow(row);
}

void PaintedList::scrollTo(int row) {
    QRect rect = rowRect(row);
    // The list's own scroll first, then the page's.
    if (m_bar->isVisible()) {
        if (rect.top() < 0)
            m_bar->setValue(m_offset + rect.top());
        else if (rect.bottom() >= height())
            m_bar->setValue(m_offset + rect.bottom() + 1 - height());
        rect = rowRect(row);
    }
    if (QScrollArea* area = page()) {
        const QPoint top = mapTo(area->widget(), rect.topLeft());
        area->ensureVisible(top.x(), top.y() + rect.height() / 2, 0, rect.height() / 2 + 1);
    }
}

void PaintedList::moveCurrent(int row) {
    const int n = rowCount();
    if (n == 0)
        return;
    row = std::clamp(row, 0, n - 1);
    // Keep the keyboard on the same kind of control where the new row has it.
    int part = -1;
    const QList<PaintedListPart> parts = partsOf(row);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].enabled) {
            part = int(i);
            break;
        }
    }
    setCurrent(row, part);
}

void PaintedList::movePart(int step) {
    const QList<PaintedListPart> parts = partsOf(m_current);
    int part = m_currentPart;
    for (qsizetype tries = 0; tries < parts.size(); ++tries) {
        part += step;
        if (part < 0 || part >= parts.size())
            return;
        if (parts[part].enabled) {
            setCurrent(m_current, part);
            return;
        }
    }
}

void PaintedList::keyPressEvent(QKeyEvent* event) {
    const int n = rowCount();
    if (n == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int page = std::max(1, visibleRegion().boundingRect().height() /
                                     std::max(1, rowRect(std::max(0, m_current)).height()));
    const auto moveTo = [this](int row) {
        moveCurrent(row);
        if (m_current >= 0)
            currentMoved(m_current);
    };
    switch (event->key()) {
        case Qt::Key_Down:
            moveTo(m_current + 1);
            return;
        case Qt::Key_Up:
            moveTo(std::max(0, m_current - 1));
            return;
        case Qt::Key_PageDown:
            moveTo(m_current + page);
            return;
        case Qt::Key_PageUp:
            moveTo(m_current - page);
            return;
        case Qt::Key_Home:
            moveTo(0);
            return;
        case Qt::Key_End:
            moveTo(n - 1);
            return;
        case Qt::Key_Right:
            movePart(1);
            return;
        case Qt::Key_Left:
            movePart(-1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (m_current >= 0 && m_currentPart >= 0)
                pressPart(m_current, m_currentPart);
            else if (m_current >= 0)
                openRow(m_current);
            return;
        case Qt::Key_Menu:
        case Qt::Key_F10:
            if (event->key() == Qt::Key_F10 && !(event->modifiers() & Qt::ShiftModifier))
                break;
            if (m_current >= 0) {
                const QList<PaintedListPart> parts = partsOf(m_current);
                for (qsizetype i = 0; i < parts.size(); ++i) {
                    if (parts[i].menu && parts[i].enabled) {
                        setCurrent(m_current, int(i));
                        pressPart(m_current, int(i));
                        return;
                    }
                }
            }
            return;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void PaintedList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // A click sets the row itself: only focus from the keyboard picks the first row in view.
    if (m_current < 0 && rowCount() > 0 && event->reason() != Qt::MouseFocusReason) {
        const int shown = rowAt(visibleRegion().boundingRect().topLeft());
        moveCurrent(std::max(0, shown));
    }
    updateRow(m_current);
    // The window tells assistive technology that the list took focus only after this handler
    // returns, which would leave a screen reader on the list's name: the keyboard's row is
    // told once that has happened.
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hasFocus())
                    announceCurrent();
            },
            Qt::QueuedConnection);
}

void PaintedList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    updateRow(m_current);
}

}  // namespace varnu
