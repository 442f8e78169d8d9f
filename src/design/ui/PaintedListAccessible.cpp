/*
 * Presents a painted list to assistive technology as a list whose rows and controls exist only as
 * indices, not widgets. The base class asks for counts, hits and descriptions, and each answer is
 * read fresh from the list, so no row data is held here. Presses travel the other way and end in
 * the list's own pressRow and pressPart.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>

#include "design/ui/AccessibleFace.h"
#include "design/ui/ItemViewAccessible.h"
#include "design/ui/PaintedList.h"

namespace varnu {

// Each row a list item named by its texts; each control a button inside it. The item's press
// is the row's own (what a click on the row does), never one of its controls: those are pressed
// as its children. Its showMenu opens the row's menu control.
class PaintedListAccessible : public ItemViewAccessible {
public:
    explicit PaintedListAccessible(PaintedList* list)
        : ItemViewAccessible(list, QAccessible::List) {
        // The lambda captures this face but the connection's context is the list, so the handle
        // goes to watch() rather than being dropped.
        watch(QObject::connect(list, &PaintedList::rowsReset, list, [this] { reset(); }));
    }

    int itemCount() const override {
        PaintedList* l = list();
        return l ? l->count() : 0;
    }
    int itemAt(const QPoint& pos) const override {
        PaintedList* l = list();
        return l ? l->rowAt(pos) : -1;
    }
    AccessibleItemInfo describe(int index) const override {
        AccessibleItemInfo info;
        PaintedList* l = list();
        if (!l || index < 0 || index >= l->count())
            return info;
        info.name = l->rowAccessibleName(index);
        info.description = l->rowAccessibleDescription(index);
        info.value = l->rowAccessibleValue(index);
        info.rect = l->rowRect(index);
        // Needs info.rect filled first: the tooltip is asked for at the row's top left corner.
        info.help = l->rowToolTip(index, info.rect.topLeft());
        info.selectable = true;
        info.selected = l->rowSelected(index);
        info.focused = index == focusedItem();
        if (l->rowPressable(index))
            info.actions << QAccessibleActionInterface::pressAction();
        const QList<PaintedListPart> parts = l->partsOf(index);
        // Disabled controls are appended too, so a position in info.parts equals the position in
        // partsOf() that pressPart() expects. Once a menu description is set, later menu controls
        // add no second action.
        for (const PaintedListPart& part : parts) {
            info.parts.append({part.name, part.toolTip, part.rect, !part.enabled});
            if (part.enabled && part.menu && info.menuDescription.isEmpty()) {
                info.actions << QAccessibleActionInterface::showMenuAction();
                info.menuDescription = part.name;
            }
        }
        return info;
    }
    // The index and pressability are tested again because the list may have changed since it was
    // described. For a menu, the first enabled menu control wins: with a plain button, a disabled
    // menu and an enabled menu, part 2 is pressed.
    void perform(int index, const QString& action) override {
        PaintedList* l = list();
        if (!l || index < 0 || index >= l->count())
            return;
        if (action == QAccessibleActionInterface::pressAction()) {
            if (l->rowPressable(index))
                l->pressRow(index);
            return;
        }
        if (action != QAccessibleActionInterface::showMenuAction())
            return;
        const QList<PaintedListPart> parts = l->partsOf(index);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (parts[i].enabled && parts[i].menu) {
                l->pressPart(index, int(i));
                return;
            }
        }
    }
    // Gives -1 while the list lacks keyboard focus, even if it keeps a current row.
    int focusedItem() const override {
        PaintedList* l = list();
        return l && l->hasFocus() ? l->currentRow() : -1;
    }
    void pressPart(int index, int part) override {
        if (PaintedList* l = list())
            l->pressPart(index, part);
    }

protected:
    QWidget* surface() const override { return list(); }
    QRect shownRect() const override {
        PaintedList* l = list();
        return l ? l->visibleRegion().boundingRect() : QRect();
    }

private:
    PaintedList* list() const { return qobject_cast<PaintedList*>(object()); }
};

void installPaintedListAccessible() {
    installAccessibleFace<PaintedList, PaintedListAccessible>();
}

}  // namespace varnu
