#pragma once

#include <QAccessible>
#include <QHash>
#include <functional>

namespace varnu {

// The item interfaces of a painted list's accessible face: each made when a tool first asks
// for it, kept by index, and all dropped (with word to listening tools) when the list's items
// change, so a list of thousands costs only the items actually read.
class AccessibleItems {
public:
    AccessibleItems() = default;
    AccessibleItems(const AccessibleItems&) = delete;
    AccessibleItems& operator=(const AccessibleItems&) = delete;
    ~AccessibleItems();

    // The item at `index`, made by `make` the first time.
    QAccessibleInterface* at(int index, const std::function<QAccessibleInterface*()>& make) const;
    // The index of an item made here, or -1.
    int indexOf(const QAccessibleInterface* item) const;
    // Drops every item and tells listening tools that `list`'s children changed.
    void reset(QObject* list);

private:
    void clear();

    mutable QHash<int, QAccessibleInterface*> m_items;
};

}  // namespace varnu
