#include "features/support/ui/SupportColumn.h"

#include <QPointer>
#include <QVBoxLayout>

namespace varnu {

SupportColumn::SupportColumn(int spacing, Fill fill, QWidget* parent)
    : QWidget(parent), m_fill(std::move(fill)), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
}

void SupportColumn::add(QWidget* child, Qt::Alignment alignment) {
    m_layout->addWidget(child, 0, alignment);
    // On screen now, not on the next turn: a test or a screenshot may look right away.
    if (isVisible())
        child->show();
}

void SupportColumn::addSpacing(int points) {
    m_layout->addSpacing(points);
}

void SupportColumn::rebuildNow() {
    m_pending = false;
    // The focused control's name, so the keyboard stays where it was. Only a control that
    // holds the focus now: the column remembers the last one that had it, and giving that one
    // the focus again would take it from wherever the person has moved on to.
    QWidget* focus = focusWidget();
    const QString focused =
        focus && focus->hasFocus() && isAncestorOf(focus) ? focus->objectName() : QString();
    for (const QPointer<QWidget>& kept : std::as_const(m_kept)) {
        if (kept) {
            kept->hide();
            kept->setParent(this);
        }
    }
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // Never called from inside a child's own handler (rebuildLater waits a turn), so
        // the old content can go at once.
        delete item->widget();
        delete item;
    }
    if (m_fill)
        m_fill(*this);
    if (!focused.isEmpty())
        if (auto* again = findChild<QWidget*>(focused))
            again->setFocus();
}

void SupportColumn::keep(QWidget* widget) {
    m_kept.append(widget);
}

void SupportColumn::rebuildLater() {
    if (m_pending)
        return;
    m_pending = true;
    QPointer<SupportColumn> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_pending)
                self->rebuildNow();
        },
        Qt::QueuedConnection);
}

}  // namespace varnu
