#pragma once

#include <QAccessibleWidget>

#include "design/ui/AccessibleItems.h"

namespace varnu {

class ConversationList;

// The conversation's painted list as assistive technology reads it: a list whose first child
// is "Load earlier messages" while it is offered, then one child per block, made only when
// asked for and dropped when the blocks change, and last the scroll bar, whose value is how
// far the conversation is scrolled. Each block is a paragraph whose name is its first line
// and whose text (every line the block shows, one per line) is read through the text
// interface, by character, word, sentence or line.
class ConversationAccessible final : public QAccessibleWidget {
public:
    explicit ConversationAccessible(ConversationList* list);
    ~ConversationAccessible() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The list while it is whole (null while it is being destroyed).
    ConversationList* list() const;

private:
    // The list's own controls around the blocks: those before them, and those after.
    QList<QWidget*> leading() const;
    QList<QWidget*> trailing() const;
    int blockCount() const;

    AccessibleItems m_blocks;
    QMetaObject::Connection m_watch;
};

}  // namespace varnu
