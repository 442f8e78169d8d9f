/*
 * Limits what a refresh has to redo. shownRows records the position, height and look of the rows
 * in view; a caller takes that record before changing the list and hands it to repaintChanged
 * afterwards, which compares it with a new one and leaves matching rows out of the update. regroup
 * offers the grouping built from the previous one when the two states allow it, and nothing
 * otherwise. rowInput supplies the data from which looks are read.
 */
#include "features/shell/ui/SidebarListView.h"

#include <QHash>
#include <QRegion>
#include <QScrollBar>
#include <algorithm>

#include "design/Theme.h"
#include "features/shell/FilterText.h"
#include "state/NavigationData.h"

// What a refresh redoes: the groups only when a row may have moved, and the rows in view whose
// look changed, not the whole list. A reload brings every record afresh and most rows stand
// where they stood and look the same after it.

namespace varnu {

// The item must carry a workspace: the pointer is dereferenced unchecked, and the returned input
// keeps pointing at that record.
WorkspaceRow::Input SidebarListView::rowInput(const SidebarItem& item, bool hovered) const {
    const Workspace& w = *item.workspace;
    WorkspaceRow::Input in;
    in.workspace = &w;
    if (const AgentHost* h = m_state.data.host(w.agentHostId))
        in.youAre = h->youAre;
    in.selected = m_state.active == VarnuTab::workspace(w.id);
    in.hovering = hovered;
    in.notificationsOn = m_state.notificationsOn.contains(w.id);
    return in;
}

std::vector<SidebarListView::ShownRow> SidebarListView::shownRows() const {
    std::vector<ShownRow> rows;
    const int top = verticalScrollBar()->value();
    const auto [from, to] = m_list.visible(top, top + viewport()->height());
    rows.reserve(std::size_t(std::max<qsizetype>(0, to - from)));
    for (qsizetype i = from; i < to; ++i) {
        const SidebarItem& item = m_list.items[i];
        // Tops are relative to the viewport, so a row that scrolled counts as moved.
        ShownRow row{m_list.tops[i] - top, item.height, std::nullopt};
        // The keyboard's ring is drawn over its row.
        const bool ringed = hasFocus() && i == m_current;
        // A row left without a look never matches in repaintChanged, so it is repainted on each
        // pass. That covers the ringed row and rows of other kinds.
        if (item.kind == SidebarItem::Kind::workspaceRow && !ringed)
            row.look = SidebarRowLook::of(rowInput(item, i == m_hover), m_now);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Starts with the whole viewport and subtracts each row that has the same top, height and look as
// before. If the palette changed, nothing is subtracted, since looks hold no colours.
void SidebarListView::repaintChanged(const std::vector<ShownRow>& before) {
    QRegion dirty(viewport()->rect());
    if (m_shownPalette == &Theme::current().palette()) {
        // Holds pointers into `before`, which stays untouched for the length of this call.
        QHash<int, const ShownRow*> wasAt;
        for (const ShownRow& row : before)
            if (row.look)
                wasAt.insert(row.top, &row);
        for (const ShownRow& row : shownRows()) {
            const auto was = row.look ? wasAt.constFind(row.top) : wasAt.constEnd();
            if (was != wasAt.constEnd() && (*was)->height == row.height && (*was)->look == row.look)
                dirty -= QRect(0, row.top, viewport()->width(), row.height);
        }
    }
    viewport()->update(dirty);
}

// An empty result means the old groups cannot be reused. Reuse needs workspaces mode and a blank
// filter on both sides, an unchanged placement, nothing settling, and a clock that has not gone
// back since m_now.
std::optional<SidebarModel::Grouping> SidebarListView::regroup(const SidebarViewState& state,
                                                               const QDateTime& now) const {
    const NavigationData& shown = m_state.data;
    const bool everyRow = FilterText::trimSpaces(state.filter).isEmpty() &&
                          FilterText::trimSpaces(m_state.filter).isEmpty();
    if (state.mode != SidebarMode::workspaces || m_state.mode != SidebarMode::workspaces ||
        !everyRow || !state.data.placement || state.data.placement != shown.placement ||
        !state.data.settling.isEmpty() || now < m_now)
        return std::nullopt;
    return modelOf(state, now).regrouped({m_list.groups, m_list.recoverable}, shown.workspaces);
}

void SidebarListView::updateItem(qsizetype index) {
    const QRect rect = itemRect(index);
    if (!rect.isEmpty())
        viewport()->update(rect);
}

}  // namespace varnu
