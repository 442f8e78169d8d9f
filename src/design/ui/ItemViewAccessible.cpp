/*
 * Presents the items of a view, and the pressable parts inside them, to accessibility tools as a
 * tree of interfaces: view, item, part. Items and parts hold only an index and ask the view's
 * describe() again for each answer, so they keep no copy of the data to go stale. They are created
 * when first asked for, registered with Qt and remembered by id, and the level above deletes them.
 * Actions travel the other way, by index, to the view's perform and pressPart.
 */
#include "design/ui/ItemViewAccessible.h"

#include <QWidget>

namespace varnu {

ItemViewAccessible::ItemViewAccessible(QWidget* view, QAccessible::Role role)
    : QAccessibleWidget(view, role) {}

// The connection ends first, so its signal no longer calls in while the items are being deleted.
// Deleting an id also deletes the interface behind it, and each item in turn deletes its parts.
ItemViewAccessible::~ItemViewAccessible() {
    QObject::disconnect(m_watch);
    for (QAccessible::Id id : std::as_const(m_cache))
        QAccessible::deleteAccessibleInterface(id);
}

int ItemViewAccessible::childCount() const {
    return itemCount();
}

QAccessibleInterface* ItemViewAccessible::child(int index) const {
    if (index < 0 || index >= itemCount())
        return nullptr;
    // An id of 0 means this index has not been asked for yet. Reusing the registered interface
    // gives tools the same object for the same item until reset().
    if (const QAccessible::Id id = m_cache.value(index))
        return QAccessible::accessibleInterface(id);
    auto* item = new ItemAccessible(const_cast<ItemViewAccessible*>(this), index);
    m_cache.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

// Refuses an interface that is no item, belongs to another view or lies past the end: an item with
// index 7 in a view that now has 5 gives -1.
int ItemViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const ItemAccessible*>(child);
    if (!item || item->view() != this || item->index() >= itemCount())
        return -1;
    return item->index();
}

// When no item has the focus, or the index given is out of range, the plain widget's answer is
// used.
QAccessibleInterface* ItemViewAccessible::focusChild() const {
    const int item = focusedItem();
    if (item >= 0 && item < itemCount())
        return child(item);
    return QAccessibleWidget::focusChild();
}

QAccessibleInterface* ItemViewAccessible::childAt(int x, int y) const {
    QWidget* view = surface();
    if (!view)
        return nullptr;
    // Tools ask in screen coordinates, while itemAt takes the surface's own. A point outside the
    // shown area is turned away before itemAt is asked, and child() turns an index out of range,
    // such as -1, into null.
    const QPoint pos = view->mapFromGlobal(QPoint(x, y));
    if (!shownRect().contains(pos))
        return nullptr;
    return child(itemAt(pos));
}

void ItemViewAccessible::reset() {
    // Tools that held an item learn it is gone through its id, which no longer resolves.
    const QHash<int, QAccessible::Id> gone = std::exchange(m_cache, {});
    // m_cache is already empty here, so a child() call from now on registers a new interface
    // instead of finding an id that is about to go.
    for (QAccessible::Id id : gone)
        QAccessible::deleteAccessibleInterface(id);
    if (QAccessible::isActive() && surface()) {
        // Tells tools to read the whole view again; skipped when no tool is listening or the
        // surface is gone.
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
    }
}

// Moves the corner to the screen and keeps the size. A null rect stays null instead of becoming a
// place on the screen, so childAt never matches a part that has no rect.
QRect ItemViewAccessible::toGlobal(const QRect& surfaceRect) const {
    QWidget* view = surface();
    if (!view || surfaceRect.isNull())
        return {};
    return QRect(view->mapToGlobal(surfaceRect.topLeft()), surfaceRect.size());
}

QRect ItemViewAccessible::shownRect() const {
    QWidget* view = surface();
    return view ? view->rect() : QRect();
}

// Partly visible is enough: on a surface 300 high, a row 24 high at y 290 counts as on screen and
// one at y 300 does not.
bool ItemViewAccessible::onScreen(const QRect& surfaceRect) const {
    QWidget* view = surface();
    return view && view->isVisible() && shownRect().intersects(surfaceRect);
}

ItemAccessible::ItemAccessible(ItemViewAccessible* view, int index)
    : m_view(view), m_index(index) {}

// An id of 0 marks a part that was never asked for, so there is nothing to delete.
ItemAccessible::~ItemAccessible() {
    for (QAccessible::Id id : std::as_const(m_parts)) {
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    }
}

// An item can outlast its row when the count drops. The text, rect, role, state and action queries
// check this before they ask for the row's description.
bool ItemAccessible::isValid() const {
    return m_view->isValid() && m_index < m_view->itemCount();
}

QWindow* ItemAccessible::window() const {
    return m_view->window();
}

QAccessibleInterface* ItemAccessible::child(int index) const {
    const qsizetype count = m_view->describe(m_index).parts.size();
    if (index < 0 || index >= count)
        return nullptr;
    // The list of ids only grows, so parts already handed out are still deleted with the item when
    // the row later describes fewer. With 2 parts, the first child(1) fills slot 1 and leaves slot
    // 0 at 0 until it is asked for.
    if (m_parts.size() < count)
        m_parts.resize(count);
    if (const QAccessible::Id id = m_parts[index])
        return QAccessible::accessibleInterface(id);
    auto* part = new ItemPartAccessible(const_cast<ItemAccessible*>(this), index);
    m_parts[index] = QAccessible::registerAccessibleInterface(part);
    return part;
}

int ItemAccessible::childCount() const {
    return int(m_view->describe(m_index).parts.size());
}

// The parent check keeps a part of another item, which may have the same number, from being taken
// for one of this item's.
int ItemAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* part = dynamic_cast<const ItemPartAccessible*>(child);
    if (!part || part->parent() != this || part->part() >= childCount())
        return -1;
    return part->part();
}

QAccessibleInterface* ItemAccessible::childAt(int x, int y) const {
    const QList<AccessibleItemInfo::Part> parts = m_view->describe(m_index).parts;
    // Where parts overlap, the first in the description's order wins.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (m_view->toGlobal(parts[i].rect).contains(x, y))
            return child(int(i));
    }
    return nullptr;
}

QString ItemAccessible::text(QAccessible::Text t) const {
    if (!isValid())
        return {};
    const AccessibleItemInfo info = m_view->describe(m_index);
    switch (t) {
        case QAccessible::Name:
            return info.name;
        case QAccessible::Description:
            return info.description;
        case QAccessible::Value:
            return info.value;
        case QAccessible::Help:
            return info.help;
        default:
            return {};
    }
}

QRect ItemAccessible::rect() const {
    if (!isValid())
        return {};
    return m_view->toGlobal(m_view->describe(m_index).rect);
}

QAccessible::Role ItemAccessible::role() const {
    if (!isValid())
        return QAccessible::NoRole;
    return m_view->describe(m_index).role;
}

QAccessible::State ItemAccessible::state() const {
    QAccessible::State st;
    if (!isValid()) {
        st.invalid = true;
        return st;
    }
    const AccessibleItemInfo info = m_view->describe(m_index);
    st.selectable = info.selectable;
    st.selected = info.selected;
    st.focusable = info.selectable;
    st.focused = info.focused;
    st.disabled = info.disabled;
    st.expandable = info.expandable;
    // Expanded and collapsed are both false for an item that cannot expand; for one that can,
    // exactly one of them is true.
    st.expanded = info.expandable && info.expanded;
    st.collapsed = info.expandable && !info.expanded;
    st.offscreen = !m_view->onScreen(info.rect);
    return st;
}

void* ItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The result is a bare void pointer, so the cast must name the action base explicitly: the
    // caller reads the pointer as that type, and this base may sit at a different address from the
    // object's start.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList ItemAccessible::actionNames() const {
    if (!isValid())
        return {};
    const AccessibleItemInfo info = m_view->describe(m_index);
    // A disabled item offers no actions, and since doAction checks this list, it cannot be pressed
    // either.
    return info.disabled ? QStringList() : info.actions;
}

// The menu action is described in the item's own words when it has any; otherwise Qt's standard
// description is used.
QString ItemAccessible::localizedActionDescription(const QString& name) const {
    if (name == showMenuAction() && isValid()) {
        const QString menu = m_view->describe(m_index).menuDescription;
        if (!menu.isEmpty())
            return menu;
    }
    return QAccessibleActionInterface::localizedActionDescription(name);
}

void ItemAccessible::doAction(const QString& name) {
    // This one test covers an invalid item, a disabled one and an action the item does not offer.
    if (!actionNames().contains(name))
        return;
    // The press may change the view's data and so delete this interface: nothing of it
    // is touched afterwards.
    m_view->perform(m_index, name);
}

// Looks the part up afresh and returns a copy, or nothing when the item is no longer valid or now
// has fewer parts. The other queries build on this, so a part that has gone gives empty text, an
// empty rect and an invalid state.
std::optional<AccessibleItemInfo::Part> ItemPartAccessible::info() const {
    if (!m_item->isValid())
        return std::nullopt;
    const QList<AccessibleItemInfo::Part> parts = m_item->view()->describe(m_item->index()).parts;
    if (m_part >= parts.size())
        return std::nullopt;
    return parts[m_part];
}

bool ItemPartAccessible::isValid() const {
    return info().has_value();
}

QString ItemPartAccessible::text(QAccessible::Text t) const {
    const std::optional<AccessibleItemInfo::Part> part = info();
    if (!part)
        return {};
    if (t == QAccessible::Name)
        return part->name;
    if (t == QAccessible::Description)
        return part->description;
    return {};
}

QRect ItemPartAccessible::rect() const {
    const std::optional<AccessibleItemInfo::Part> part = info();
    return part ? m_item->view()->toGlobal(part->rect) : QRect();
}

QAccessible::State ItemPartAccessible::state() const {
    QAccessible::State st;
    const std::optional<AccessibleItemInfo::Part> part = info();
    if (!part) {
        st.invalid = true;
        return st;
    }
    st.disabled = part->disabled;
    st.offscreen = !m_item->view()->onScreen(part->rect);
    return st;
}

void* ItemPartAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

// The press is listed whatever the part's state; doAction is where a missing or disabled part is
// refused.
QStringList ItemPartAccessible::actionNames() const {
    return {pressAction()};
}

void ItemPartAccessible::doAction(const QString& name) {
    const std::optional<AccessibleItemInfo::Part> part = info();
    if (name != pressAction() || !part || part->disabled)
        return;
    // The view is told both indexes, the item's and the part's within it, and carries out the
    // press itself.
    m_item->view()->pressPart(m_item->index(), m_part);
}

}  // namespace varnu
