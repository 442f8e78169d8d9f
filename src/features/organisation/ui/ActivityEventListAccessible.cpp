/*
 * Exposes the painted activity list to assistive technology as a list of items that have no
 * widgets of their own. A factory makes the list's interface, which creates an item when a child
 * is asked for and keeps it in m_rows until the list reports changed rows. Items hold only an
 * index and look their row up again for each answer, so they turn invalid rather than stale when
 * the list shrinks or goes away.
 */
#include "features/organisation/ui/ActivityEventListAccessible.h"

#include "design/ui/LeafAccessible.h"
#include "features/hosts/HostsTime.h"
#include "features/organisation/ui/ActivityEventList.h"

namespace varnu {

namespace {

QAccessibleInterface* activityListFactory(const QString& className, QObject* object) {
    // Qt may offer an object under its base class names too, so the name must match exactly before
    // the cast is tried.
    if (className == QLatin1String(ActivityEventList::staticMetaObject.className()))
        if (auto* list = qobject_cast<ActivityEventList*>(object))
            return new ActivityEventListAccessible(list);
    return nullptr;
}

// One event of the trail, read from the list on every question.
class ActivityRowAccessible final : public LeafAccessible {
public:
    ActivityRowAccessible(ActivityEventListAccessible* parent, int index)
        : m_parent(parent), m_index(index) {}

    // Turns false when the list is gone or now has too few rows for this index.
    bool isValid() const override { return row() != nullptr; }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* parent() const override { return m_parent; }
    QString text(QAccessible::Text t) const override {
        const ActivityRow* r = row();
        if (!r)
            return {};
        switch (t) {
            case QAccessible::Name:
                return r->actor + u' ' + r->verb;
            case QAccessible::Description:
                return r->detail.value_or(QString());
            case QAccessible::Value:
                return r->occurredAt ? HostsTime::relative(*r->occurredAt, m_parent->list()->now())
                                     : QString();
            case QAccessible::Help:
                return r->raw;
            default:
                return {};
        }
    }
    QRect rect() const override {
        ActivityEventList* l = m_parent->list();
        if (!l || !row())
            return {};
        const QRect local = l->rowRect(m_index);
        // Accessibility works in screen coordinates, while rowRect() is in the list's own.
        return QRect(l->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        ActivityEventList* l = m_parent->list();
        // The visible region leaves out what is hidden or clipped, so a row scrolled out of view
        // counts as invisible.
        s.invisible = !l || !row() || l->visibleRegion().intersected(l->rowRect(m_index)).isEmpty();
        return s;
    }

private:
    const ActivityRow* row() const {
        ActivityEventList* l = m_parent->list();
        // Only the upper end is checked here; child() turns negative indices away before an item
        // is made.
        return l && m_index < int(l->rows().size()) ? &l->rows()[std::size_t(m_index)] : nullptr;
    }

    ActivityEventListAccessible* m_parent;
    int m_index;
};

}  // namespace

ActivityEventListAccessible::ActivityEventListAccessible(ActivityEventList* list)
    : QAccessibleWidget(list, QAccessible::List) {
    // Items are bound to indices, so all of them are dropped when the rows change. With the list
    // as context, the connection also ends with the list.
    m_watch = QObject::connect(list, &ActivityEventList::rowsChanged, list,
                               [this, list] { m_rows.reset(list); });
}

ActivityEventListAccessible::~ActivityEventListAccessible() {
    // The list can outlive this interface, and the connected lambda holds this pointer.
    QObject::disconnect(m_watch);
}

ActivityEventList* ActivityEventListAccessible::list() const {
    // During the list's destruction the object is no longer an ActivityEventList, so the cast
    // gives null; callers must check for it.
    return qobject_cast<ActivityEventList*>(object());
}

int ActivityEventListAccessible::childCount() const {
    ActivityEventList* l = list();
    return l ? int(l->rows().size()) : 0;
}

QAccessibleInterface* ActivityEventListAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    // Items keep a non-const pointer to their parent, though Qt asks for children through a const
    // method.
    auto* self = const_cast<ActivityEventListAccessible*>(this);
    return m_rows.at(index, [self, index] { return new ActivityRowAccessible(self, index); });
}

int ActivityEventListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return m_rows.indexOf(child);
}

QAccessibleInterface* ActivityEventListAccessible::childAt(int x, int y) const {
    ActivityEventList* l = list();
    if (!l)
        return nullptr;
    // The point arrives in screen coordinates; a negative row means that no event lies under it.
    const int at = l->rowAt(l->mapFromGlobal(QPoint(x, y)));
    return at >= 0 ? child(at) : nullptr;
}

void installActivityEventListAccessible() {
    // A static initialiser runs once, so repeated calls don't install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(activityListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace varnu
