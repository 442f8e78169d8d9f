/*
 * Caches accessible interfaces by index: at() makes them on demand, and reset() or the destructor
 * drops them together.
 */
#include "design/ui/AccessibleItems.h"

namespace varnu {

AccessibleItems::~AccessibleItems() {
    clear();
}

QAccessibleInterface* AccessibleItems::at(
    int index, const std::function<QAccessibleInterface*()>& make) const {
    if (QAccessibleInterface* made = m_items.value(index))
        return made;
    QAccessibleInterface* made = make();
    // Registering hands the interface to Qt's cache, which owns it from here; clear() therefore
    // deletes it by its id.
    QAccessible::registerAccessibleInterface(made);
    m_items.insert(index, made);
    return made;
}

int AccessibleItems::indexOf(const QAccessibleInterface* item) const {
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.value() == item)
            return it.key();
    return -1;
}

void AccessibleItems::reset(QObject* list) {
    // Old items go before the event, so a tool that asks again at once gets new ones.
    clear();
    if (list) {
        QAccessibleEvent event(list, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleItems::clear() {
    for (QAccessibleInterface* item : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    m_items.clear();
}

}  // namespace varnu
