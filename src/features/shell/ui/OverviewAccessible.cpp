/*
 * Presents the dashboard's table to assistive tools as a flat list. While the table has no rows
 * but has a note, the list holds that note as its single child, and counting, hit testing,
 * describing and pressing all ask showsEmptyNote so that they agree. The table's rowsChanged
 * signal resets the children.
 */
#include "features/shell/ui/OverviewAccessible.h"

#include "design/VarnuFormat.h"
#include "design/ui/AccessibleFace.h"
#include "features/shell/WorkspaceRowModel.h"

namespace varnu {
namespace {

bool showsEmptyNote(const OverviewTable& table) {
    return table.rows().isEmpty() && !table.emptyText().isEmpty();
}

}  // namespace

OverviewAccessible::OverviewAccessible(OverviewTable* table)
    : ItemViewAccessible(table, QAccessible::List) {
    // The table is the connection's context because this interface is no QObject. The lambda holds
    // a bare `this`, so the connection must not outlive it.
    watch(QObject::connect(table, &OverviewTable::rowsChanged, table, [this] { reset(); }));
}

void installOverviewAccessible() {
    installAccessibleFace<OverviewTable, OverviewAccessible>();
}

OverviewTable* OverviewAccessible::table() const {
    // Null once the table's own destructor has run.
    return qobject_cast<OverviewTable*>(object());
}

int OverviewAccessible::itemCount() const {
    const OverviewTable* t = table();
    if (!t)
        return 0;
    return showsEmptyNote(*t) ? 1 : int(t->rows().size());
}

// The note fills everything below the header, so any point there hits it.
int OverviewAccessible::itemAt(const QPoint& viewportPos) const {
    const OverviewTable* t = table();
    if (!t)
        return -1;
    if (showsEmptyNote(*t))
        return viewportPos.y() >= OverviewTable::kHeaderHeight ? 0 : -1;
    return int(t->rowAt(viewportPos));
}

AccessibleItemInfo OverviewAccessible::describe(int index) const {
    AccessibleItemInfo info;
    const OverviewTable* t = table();
    // An index out of range gets a default description, so `t->rows()[index]` below is never
    // reached with one.
    if (!t || index < 0 || index >= itemCount())
        return info;
    if (showsEmptyNote(*t)) {
        info.role = QAccessible::StaticText;
        info.name = t->emptyText();
        info.rect = t->viewport()->rect().adjusted(0, OverviewTable::kHeaderHeight, 0, 0);
        return info;
    }
    const OverviewModel::Row& row = t->rows()[index];
    const Workspace& w = *row.workspace;
    // The cells in column order: name and folder, host and mode, CLI, branch, status.
    QStringList cells{w.displayName(), VarnuFormat::pathTail(w.path), w.agentHostHostname, w.mode,
                      w.cliAgent};
    if (w.branch && !w.branch->isEmpty())
        cells << *w.branch;
    cells << WorkspaceSignals::pillLabel(row.signal);
    // Empty cells would otherwise be read as stray commas.
    cells.removeAll(QString());
    info.name = cells.join(QStringLiteral(", "));
    if (w.e2eEnabled)
        info.description = WorkspaceRowModel::lockHelp();
    info.rect = t->rowRect(index);
    info.actions << QAccessibleActionInterface::pressAction();
    return info;
}

// The note is child 0 too, so without the last test pressing it would be taken for a press on a
// row.
void OverviewAccessible::perform(int index, const QString& action) {
    OverviewTable* t = table();
    if (t && action == QAccessibleActionInterface::pressAction() && !showsEmptyNote(*t))
        t->press(index);
}

}  // namespace varnu
