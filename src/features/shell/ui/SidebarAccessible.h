#pragma once

#include "design/ui/ItemViewAccessible.h"
#include "features/shell/ui/SidebarListView.h"

namespace varnu {

// The accessible face of the sidebar's list: every item of either mode as a child (rows,
// group headers, headings, notes, rules), with the row's texts as its name, the hover help
// as its description, and its buttons as children that press like a click.
class SidebarAccessible : public ItemViewAccessible {
public:
    explicit SidebarAccessible(SidebarListView* view);

    int itemCount() const override;
    int itemAt(const QPoint& viewportPos) const override;
    AccessibleItemInfo describe(int index) const override;
    void perform(int index, const QString& action) override;
    void pressPart(int index, int part) override;

protected:
    QWidget* surface() const override { return list() ? list()->viewport() : nullptr; }

private:
    SidebarListView* list() const;
};

}  // namespace varnu
