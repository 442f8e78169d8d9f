#pragma once

#include "design/ui/ItemViewAccessible.h"
#include "features/shell/ui/OverviewDashboard.h"

namespace varnu {

// The accessible face of the dashboard's table: one child per workspace row, named by the
// row's cells in column order and pressed like a click, or the empty note while there is
// no row.
class OverviewAccessible : public ItemViewAccessible {
public:
    explicit OverviewAccessible(OverviewTable* table);

    int itemCount() const override;
    int itemAt(const QPoint& viewportPos) const override;
    AccessibleItemInfo describe(int index) const override;
    void perform(int index, const QString& action) override;
    void pressPart(int, int) override {}

protected:
    QWidget* surface() const override { return table() ? table()->viewport() : nullptr; }

private:
    OverviewTable* table() const;
};

}  // namespace varnu
