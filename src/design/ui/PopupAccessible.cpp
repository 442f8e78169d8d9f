/*
 * Makes open popups, menu entries and the application's own popovers reachable through the
 * accessibility tree. A factory given to Qt chooses the face for the application, for menus and
 * for popovers, while an event filter announces popovers as they show and hide. Lists of popups
 * and entries are rebuilt on each question, so an index holds only until something opens, closes
 * or changes visibility. install() uses qApp, so the QApplication must exist first.
 */
#include "design/ui/PopupAccessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace varnu {

namespace {

// The open popups, oldest first.
QList<QWidget*> openPopups() {
    QList<QWidget*> popups;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::Popup && w->isVisible())
            popups << w;
    return popups;
}

// The application with its open popups after its windows.
class ApplicationWithPopups final : public QAccessibleApplication {
public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + int(openPopups().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        // Popups are numbered after the windows: with two windows, index 2 is popup 0. An index
        // past the end yields a null widget and so a null interface.
        return QAccessible::queryAccessibleInterface(openPopups().value(index - windows));
    }
    // The inverse of child(): the base looks among its own children first, and a popup's position
    // is then shifted by their number. An object that is not a widget casts to null, is not found
    // and gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int at = QAccessibleApplication::indexOfChild(child);
        if (at >= 0 || !child)
            return at;
        const qsizetype popup = openPopups().indexOf(qobject_cast<QWidget*>(child->object()));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + int(popup);
    }
};

// A menu's items, read from the menu on every question. Pressing one is what Return on it
// does, the keyboard's click: the menu closes and the item runs; an item with a submenu opens
// it instead.
class MenuItemFace final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Both pointers are guarded because assistive technology may keep asking after the menu or the
    // action is gone; isValid() then turns false.
    MenuItemFace(QMenu* menu, QAction* action) : m_menu(menu), m_action(action) {}

    bool isValid() const override { return m_menu && m_action; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_menu ? m_menu->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_menu.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!m_action)
            return {};
        if (t == QAccessible::Name)
            return QString(m_action->text()).remove(u'&');
        if (t == QAccessible::Description)
            return m_action->toolTip() == m_action->text() ? QString() : m_action->toolTip();
        if (t == QAccessible::Accelerator)
            return m_action->shortcut().toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect local = m_menu->actionGeometry(m_action);
        // actionGeometry() is relative to the menu, while accessibility rectangles are in screen
        // coordinates.
        return QRect(m_menu->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.disabled = !m_action->isEnabled();
        s.focusable = m_action->isEnabled();
        s.focused = m_menu->activeAction() == m_action;
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        s.hasPopup = m_action->menu() != nullptr;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // With two base classes, the cast shifts the pointer to the action part; passing plain
        // this through void* would point at the wrong base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        if (!isValid() || !m_action->isEnabled())
            return {};
        // Exactly one action is offered for an enabled entry, and doAction() accepts nothing else,
        // so this list also serves as its check for dead, disabled or unknown requests.
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name))
            return;
        // Return acts on the menu's active entry, so this one has to be made active before the key
        // is sent.
        m_menu->setActiveAction(m_action);
        if (m_action->menu())
            return;  // the active item's submenu opens on its own
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Kept as the last step: the action that runs may destroy the menu, and this object with
        // it.
        QCoreApplication::sendEvent(m_menu, &enter);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QAction* action() const { return m_action; }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// A menu with one item per visible entry that is not a separator.
class MenuFace final : public QAccessibleWidget {
public:
    explicit MenuFace(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}
    ~MenuFace() override {
        // The item faces were registered by hand in child(), so this face owns them; deleting by
        // id also removes them from Qt's registry.
        for (QAccessibleInterface* item : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    }

    QString text(QAccessible::Text t) const override {
        QString said = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && said.isEmpty() && menu())
            said = QString(menu()->title()).remove(u'&');
        return said;
    }
    int childCount() const override { return int(items().size()); }
    // Faces are made on first request and cached by action rather than by index, so an entry keeps
    // the same face when others before it are hidden or shown.
    QAccessibleInterface* child(int index) const override {
        QAction* action = items().value(index);
        if (!action)
            return nullptr;
        if (QAccessibleInterface* made = m_items.value(action))
            return made;
        auto* made = new MenuItemFace(menu(), action);
        // The item reports no object, so Qt cannot find or create it through a query; registering
        // gives it the id that the destructor later uses.
        QAccessible::registerAccessibleInterface(made);
        m_items.insert(action, made);
        return made;
    }
    // Only faces already handed out by child() can match. The index counts shown entries without
    // separators: in Open, separator, Quit, the face of Quit is at 1. An entry hidden since then
    // gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            if (it.value() == child)
                return int(items().indexOf(it.key()));
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QMenu* m = menu();
        if (!m)
            return nullptr;
        QAction* at = m->actionAt(m->mapFromGlobal(QPoint(x, y)));
        // A separator or empty space is not among the items, so the index is -1 and no child is
        // returned.
        const qsizetype index = items().indexOf(at);
        return index < 0 ? nullptr : child(int(index));
    }

private:
    QMenu* menu() const { return qobject_cast<QMenu*>(object()); }
    QList<QAction*> items() const {
        QList<QAction*> shown;
        if (QMenu* m = menu())
            for (QAction* a : m->actions())
                if (a->isVisible() && !a->isSeparator())
                    shown << a;
        return shown;
    }

    // Mutable because the const child() fills it on demand.
    mutable QHash<QAction*, QAccessibleInterface*> m_items;
};

// Menus are left out because they have their own face and announce themselves. The name comes from
// the meta-object, so a popover class is recognised only if it, or a base in this namespace,
// declares Q_OBJECT.
bool isOurPopover(const QObject* object) {
    const auto* w = qobject_cast<const QWidget*>(object);
    return w && w->windowType() == Qt::Popup && !qobject_cast<const QMenu*>(w) &&
           QLatin1String(w->metaObject()->className()).startsWith(QLatin1String("varnu::"));
}

// Qt asks with the object's own class name first and then with each base class name. Subclasses of
// QMenu are therefore caught when the climb reaches "QMenu", while a popover is claimed at its own
// name, before the generic widget face. Null lets Qt go on looking.
QAccessibleInterface* popupFactory(const QString& className, QObject* object) {
    if (object == qApp && className == QLatin1String("QApplication"))
        return new ApplicationWithPopups;
    if (className == QLatin1String("QMenu"))
        if (auto* menu = qobject_cast<QMenu*>(object))
            return new MenuFace(menu);
    if (isOurPopover(object) && className == QLatin1String(object->metaObject()->className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PopupMenu);
    return nullptr;
}

// Says when a popover of ours opens and closes, as a menu says it for itself.
class PopoverAnnouncer final : public QObject {
public:
    using QObject::QObject;

protected:
    // Events from the whole application pass through here, so the cheap type test comes before the
    // class name comparison. Returning false lets every event continue to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() &&
            isOurPopover(watched)) {
            QAccessibleEvent said(watched, type == QEvent::Show ? QAccessible::PopupMenuStart
                                                                : QAccessible::PopupMenuEnd);
            QAccessible::updateAccessibility(&said);
        }
        return false;
    }
};

}  // namespace

void PopupAccessible::install() {
    // The static initialiser runs once, so repeated calls add no second factory or filter. The
    // factory must be in place before the application is queried, or that query could itself
    // create the stock face.
    static const bool installed = [] {
        QAccessible::installFactory(popupFactory);
        // A face of the application made before this one was installed gives way to it.
        QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
        if (app && !dynamic_cast<ApplicationWithPopups*>(app))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(app));
        // The announcer is a child of qApp and is deleted with it.
        qApp->installEventFilter(new PopoverAnnouncer(qApp));
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace varnu
