/*
 * Builds the accessibility tree of a scroll area that paints its own items: the view has a child
 * per item, and an item a child per part. Children are made on first request, registered with
 * QAccessible and remembered by id. They store only their index and ask the view's `describe`
 * again for each answer, so they follow the current data. When the data changes, `reset` drops the
 * items, and an item takes its parts with it.
 */
#include "features/shell/ui/ItemViewAccessible.h"

#include <QAbstractScrollArea>

namespace varnu {

ItemViewAccessible::ItemViewAccessible(QAbstractScrollArea* view, QAccessible::Role role)
    : QAccessibleWidget(view, role) {}

// The connection is cut first, so no signal can reach this object while it is being torn down.
// Registered interfaces belong to QAccessible's cache and have to be deleted by id.
ItemViewAccessible::~ItemViewAccessible() {
    QObject::disconnect(watch_);
    for (QAccessible::Id id : std::as_const(cache_))
        QAccessible::deleteAccessibleInterface(id);
}

int ItemViewAccessible::childCount() const {
    return itemCount();
}

QAccessibleInterface* ItemViewAccessible::child(int index) const {
    if (index < 0 || index >= itemCount())
        return nullptr;
    // An id of 0 means the item has not been made yet. Returning the registered interface gives
    // callers the same object for the same index until the next reset.
    if (const QAccessible::Id id = cache_.value(index))
        return QAccessible::accessibleInterface(id);
    auto* item = new ItemAccessible(const_cast<ItemViewAccessible*>(this), index);
    cache_.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

// Accepts only an item of this very view whose index still exists; an item left over from a longer
// list gives -1.
int ItemViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const ItemAccessible*>(child);
    if (!item || item->view() != this || item->index() >= itemCount())
        return -1;
    return item->index();
}

QAccessibleInterface* ItemViewAccessible::childAt(int x, int y) const {
    QAbstractScrollArea* view = area();
    if (!view)
        return nullptr;
    const QPoint pos = view->viewport()->mapFromGlobal(QPoint(x, y));
    // Points over the scroll bars or the frame lie outside the viewport and name no item.
    if (!view->viewport()->rect().contains(pos))
        return nullptr;
    // `itemAt` may answer -1, which `child` turns into null.
    return child(itemAt(pos));
}

void ItemViewAccessible::reset() {
    // Tools that held an item learn it is gone through its id, which no longer resolves.
    const QHash<int, QAccessible::Id> gone = std::exchange(cache_, {});
    for (QAccessible::Id id : gone)
        QAccessible::deleteAccessibleInterface(id);
    // Sent last, so a tool that reacts by asking for children gets new ones.
    if (QAccessible::isActive() && area()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
    }
}

// Item rectangles are in viewport coordinates, while QAccessible wants screen coordinates. A null
// rectangle stays null instead of becoming a point at the viewport's corner.
QRect ItemViewAccessible::toGlobal(const QRect& viewportRect) const {
    QAbstractScrollArea* view = area();
    if (!view || viewportRect.isNull())
        return {};
    return QRect(view->viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
}

bool ItemViewAccessible::onScreen(const QRect& viewportRect) const {
    QAbstractScrollArea* view = area();
    return view && view->isVisible() && view->viewport()->rect().intersects(viewportRect);
}

ItemAccessible::ItemAccessible(ItemViewAccessible* view, int index) : view_(view), index_(index) {}

// The item owns its parts' interfaces; a zero is a part that was never asked for.
ItemAccessible::~ItemAccessible() {
    for (QAccessible::Id id : std::as_const(parts_)) {
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    }
}

// The index is checked against the present count, so an item beyond a list that has shrunk turns
// invalid by itself.
bool ItemAccessible::isValid() const {
    return view_->isValid() && index_ < view_->itemCount();
}

QWindow* ItemAccessible::window() const {
    return view_->window();
}

QAccessibleInterface* ItemAccessible::child(int index) const {
    const qsizetype count = view_->describe(index_).parts.size();
    if (index < 0 || index >= count)
        return nullptr;
    // The list of ids only grows, so the ids of parts that are gone for now are kept until the
    // item is deleted.
    if (parts_.size() < count)
        parts_.resize(count);
    if (const QAccessible::Id id = parts_[index])
        return QAccessible::accessibleInterface(id);
    auto* part = new ItemPartAccessible(const_cast<ItemAccessible*>(this), index);
    parts_[index] = QAccessible::registerAccessibleInterface(part);
    return part;
}

int ItemAccessible::childCount() const {
    return int(view_->describe(index_).parts.size());
}

int ItemAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* part = dynamic_cast<const ItemPartAccessible*>(child);
    if (!part || part->parent() != this || part->part() >= childCount())
        return -1;
    return part->part();
}

// The first part whose screen rectangle holds the point wins, so the order in `describe` decides
// between overlapping parts.
QAccessibleInterface* ItemAccessible::childAt(int x, int y) const {
    const QList<AccessibleItemInfo::Part> parts = view_->describe(index_).parts;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (view_->toGlobal(parts[i].rect).contains(x, y))
            return child(int(i));
    }
    return nullptr;
}

QString ItemAccessible::text(QAccessible::Text t) const {
    if (!isValid())
        return {};
    const AccessibleItemInfo info = view_->describe(index_);
    switch (t) {
        case QAccessible::Name:
            return info.name;
        case QAccessible::Description:
            return info.description;
        case QAccessible::Value:
            return info.value;
        default:
            return {};
    }
}

QRect ItemAccessible::rect() const {
    if (!isValid())
        return {};
    return view_->toGlobal(view_->describe(index_).rect);
}

QAccessible::Role ItemAccessible::role() const {
    if (!isValid())
        return QAccessible::NoRole;
    return view_->describe(index_).role;
}

QAccessible::State ItemAccessible::state() const {
    QAccessible::State st;
    if (!isValid()) {
        st.invalid = true;
        return st;
    }
    const AccessibleItemInfo info = view_->describe(index_);
    st.selectable = info.selectable;
    st.selected = info.selected;
    st.disabled = info.disabled;
    st.expandable = info.expandable;
    // Expanded and collapsed are both off for an item that cannot expand; for one that can,
    // exactly one of them is on.
    st.expanded = info.expandable && info.expanded;
    st.collapsed = info.expandable && !info.expanded;
    st.offscreen = !view_->onScreen(info.rect);
    return st;
}

void* ItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

// A disabled item offers no action, and since doAction checks this list, it cannot be activated
// either.
QStringList ItemAccessible::actionNames() const {
    if (!isValid())
        return {};
    const AccessibleItemInfo info = view_->describe(index_);
    return info.disabled ? QStringList() : info.actions;
}

// The view may word its menu action itself; an empty text falls back to Qt's own description.
QString ItemAccessible::localizedActionDescription(const QString& name) const {
    if (name == showMenuAction() && isValid()) {
        const QString menu = view_->describe(index_).menuDescription;
        if (!menu.isEmpty())
            return menu;
    }
    return QAccessibleActionInterface::localizedActionDescription(name);
}

void ItemAccessible::doAction(const QString& name) {
    if (!actionNames().contains(name))
        return;
    // The press may change the view's data and so delete this interface: nothing of it
    // is touched afterwards.
    view_->perform(index_, name);
}

// Looks the part up afresh, giving none once its item is invalid or has fewer parts. The part's
// other answers go through here, so they need no index check of their own.
std::optional<AccessibleItemInfo::Part> ItemPartAccessible::info() const {
    if (!item_->isValid())
        return std::nullopt;
    const QList<AccessibleItemInfo::Part> parts = item_->view()->describe(item_->index()).parts;
    if (part_ >= parts.size())
        return std::nullopt;
    return parts[part_];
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
    return part ? item_->view()->toGlobal(part->rect) : QRect();
}

QAccessible::State ItemPartAccessible::state() const {
    QAccessible::State st;
    const std::optional<AccessibleItemInfo::Part> part = info();
    if (!part) {
        st.invalid = true;
        return st;
    }
    st.disabled = part->disabled;
    st.offscreen = !item_->view()->onScreen(part->rect);
    return st;
}

void* ItemPartAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList ItemPartAccessible::actionNames() const {
    return {pressAction()};
}

// A request for a part that has gone or is disabled is dropped silently. The press goes to the
// view by item and part index, as the view holds the behaviour.
void ItemPartAccessible::doAction(const QString& name) {
    const std::optional<AccessibleItemInfo::Part> part = info();
    if (name != pressAction() || !part || part->disabled)
        return;
    item_->view()->pressPart(item_->index(), part_);
}

}  // namespace varnu
