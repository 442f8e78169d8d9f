#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace varnu {

// What assistive technology reads of one painted item, worked out afresh on every question
// so it never goes stale between data changes.
struct AccessibleItemInfo {
    // A button inside the item (Resume, Accept, the actions button...).
    struct Part {
        QString name;
        QString description;
        QRect rect;  // surface coordinates
        bool disabled = false;
    };

    QAccessible::Role role = QAccessible::ListItem;
    QString name;
    QString description;
    QString value;
    QString help;  // what its tooltip says
    QRect rect;    // surface coordinates
    bool selectable = false;
    bool selected = false;
    bool focused = false;  // the keyboard's item while the view has focus
    bool disabled = false;
    bool expandable = false;
    bool expanded = false;
    // Action names the item answers (QAccessibleActionInterface's press, showMenu...).
    QStringList actions;
    QString menuDescription;  // what showMenu opens, when offered
    QList<Part> parts;
};

class ItemAccessible;

// The accessible face of a widget that paints its own items: one child interface per item,
// made only when a tool asks for it and kept by index until the view's data changes, so a
// list of thousands costs only the items actually read. Items are placed in the coordinates
// of the view's surface: a scroll area's viewport, or the widget itself.
class ItemViewAccessible : public QAccessibleWidget {
public:
    ItemViewAccessible(QWidget* view, QAccessible::Role role);
    ~ItemViewAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    // The keyboard's item, so a tool that asks where focus went within the view hears the
    // item, not only the view's name.
    QAccessibleInterface* focusChild() const override;

    // Drops every item interface and tells listening tools that the items changed.
    void reset();
    // How many item interfaces exist right now (they are made on demand).
    qsizetype cachedItems() const { return m_cache.size(); }

    // What a concrete view supplies. Each answers nothing once the view is being destroyed.
    virtual int itemCount() const = 0;
    virtual int itemAt(const QPoint& surfacePos) const = 0;
    virtual AccessibleItemInfo describe(int index) const = 0;
    virtual void perform(int index, const QString& action) = 0;
    virtual void pressPart(int index, int part) = 0;
    // The item the keyboard is on while the view has focus, or -1.
    virtual int focusedItem() const { return -1; }

    // An item's rectangle on screen, from surface coordinates.
    QRect toGlobal(const QRect& surfaceRect) const;
    // Whether a surface rectangle shows on screen.
    bool onScreen(const QRect& surfaceRect) const;

protected:
    // The widget the items are painted on while the view is alive and still whole (null while
    // it is being destroyed).
    virtual QWidget* surface() const = 0;
    // The part of the surface that shows: all of it for a scroll area's viewport; what the
    // enclosing scroll area leaves visible for a tall widget inside one.
    virtual QRect shownRect() const;
    // Keeps the connection that resets this face when the view's data changes.
    void watch(QMetaObject::Connection connection) { m_watch = connection; }

private:
    mutable QHash<int, QAccessible::Id> m_cache;
    QMetaObject::Connection m_watch;
};

// One painted item. Its texts, rectangle and state are read from the view on every call.
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(ItemViewAccessible* view, int index);
    ~ItemAccessible() override;

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override { return m_view; }
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionDescription(const QString& name) const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int index() const { return m_index; }
    ItemViewAccessible* view() const { return m_view; }

private:
    ItemViewAccessible* m_view;
    int m_index;
    mutable QList<QAccessible::Id> m_parts;
};

// A button inside an item.
class ItemPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemPartAccessible(ItemAccessible* item, int part) : m_item(item), m_part(part) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_item->window(); }
    QAccessibleInterface* parent() const override { return m_item; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int part() const { return m_part; }

private:
    std::optional<AccessibleItemInfo::Part> info() const;

    ItemAccessible* m_item;
    int m_part;
};

}  // namespace varnu
