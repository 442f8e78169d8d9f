#pragma once

#include <QAccessibleWidget>

#include "design/ui/AccessibleItems.h"

namespace varnu {

class ActivityEventList;

// The painted trail as assistive technology reads it: a list with one item per event, made
// only when asked for and dropped when the events change. An item's name is its sentence
// (who did what), its description the detail line and its value the time it shows.
class ActivityEventListAccessible final : public QAccessibleWidget {
public:
    explicit ActivityEventListAccessible(ActivityEventList* list);
    ~ActivityEventListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The list while it is whole (null while it is being destroyed).
    ActivityEventList* list() const;

private:
    AccessibleItems m_rows;
    QMetaObject::Connection m_watch;
};

}  // namespace varnu
