#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>

namespace varnu {

// The accessible face of a painted part that has no widget and no children of its own (a
// row of a painted list, a segment of a painted control). A subclass says what it is, where
// it is and whether it still stands for something.
class LeafAccessible : public QAccessibleInterface {
public:
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
};

// A painted part that assistive technology can press: its one action is the press, which
// does what `press` says while the part is valid.
class PressableLeafAccessible : public LeafAccessible, public QAccessibleActionInterface {
public:
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid())
            press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    virtual void press() = 0;
};

}  // namespace varnu
