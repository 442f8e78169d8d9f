/*
 * Turns wrapped text into row heights and reports where that text is drawn. fitHeights measures
 * each status line and rule of a list with the fonts and text rectangles from SidebarItemParts,
 * then hands the changed heights to the list in one call. itemText answers from the same helpers
 * for the list on show, so measuring and locating must keep using the same font, width and mode.
 * ruleBusy separately looks up an invitation's state in m_state.
 */
#include "features/shell/ui/SidebarListView.h"

#include <QFontMetrics>
#include <algorithm>

#include "features/shell/ui/SidebarItemParts.h"

// The items that wrap (status lines, rules) are as tall as their text at the list's width,
// measured afresh whenever the list is built or its width changes: a notice or an invitation
// of three lines is shown whole, not cut at a fixed height.

namespace varnu {
namespace {

int wrappedHeight(const QFontMetrics& metrics, int width, const QString& text) {
    // The width is raised to at least 1, so a list narrower than its margins (say -8) still gives
    // a valid rectangle; the large height leaves room for the lines to wrap.
    return metrics
        .boundingRect(QRect(0, 0, std::max(1, width), 100000),
                      Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, text)
        .height();
}

}  // namespace

// The mode is passed in, not read from m_state, so a list can be measured for a state that is not
// yet shown.
void SidebarListView::fitHeights(SidebarList& list, SidebarMode mode) const {
    const QFontMetrics statusMetrics(SidebarItemParts::statusFont());
    const QFontMetrics ruleMetrics(SidebarItemParts::ruleFont());
    const int width = viewport()->width();
    const bool withAction = mode == SidebarMode::agents;
    QList<std::pair<qsizetype, int>> heights;
    for (qsizetype i = 0; i < list.items.size(); ++i) {
        const SidebarItem& item = list.items[i];
        int height = item.height;
        if (item.kind == SidebarItem::Kind::statusLine) {
            const QRect text =
                SidebarItemParts::statusText(QRect(0, 0, width, item.height), item.status());
            // The fixed height is a minimum: 48 pixels of wrapped text needs 48 plus padding above
            // and below, while a short line keeps kStatusLineHeight.
            height = std::max(SidebarList::kStatusLineHeight,
                              wrappedHeight(statusMetrics, text.width(), item.text()) +
                                  2 * SidebarItemParts::kStatusPadding);
        } else if (item.kind == SidebarItem::Kind::rule) {
            const QRect text =
                SidebarItemParts::ruleText(QRect(0, 0, width, item.height), withAction);
            height = std::max(SidebarList::kRuleHeight,
                              wrappedHeight(ruleMetrics, text.width(), item.text()) +
                                  2 * SidebarItemParts::rulePadding());
        }
        // Unchanged items are left out, so a list that already fits passes no heights on.
        if (height != item.height)
            heights.append({i, height});
    }
    list.setHeights(heights);
}

std::optional<SidebarListView::ItemText> SidebarListView::itemText(qsizetype index) const {
    const QRect rect = itemRect(index);
    // This is the only check on index before the item lookup below.
    if (rect.isNull())
        return std::nullopt;
    const SidebarItem& item = m_list.items[index];
    if (item.kind == SidebarItem::Kind::statusLine) {
        using SidebarItemParts::kStatusPadding;
        // Takes off the padding that fitHeights added above and below the text.
        return ItemText{SidebarItemParts::statusText(rect, item.status())
                            .adjusted(0, kStatusPadding, 0, -kStatusPadding),
                        SidebarItemParts::statusFont(), item.text()};
    }
    if (item.kind == SidebarItem::Kind::rule)
        return ItemText{SidebarItemParts::ruleText(rect, m_state.mode == SidebarMode::agents),
                        SidebarItemParts::ruleFont(), item.text()};
    return std::nullopt;
}

bool SidebarListView::ruleBusy(const SidebarItem& item) const {
    // The failure rule has index -1 and is never busy; both bounds are tested before the
    // invitation is read.
    return item.kind == SidebarItem::Kind::rule && item.index >= 0 &&
           item.index < m_state.hosts.invites.size() && m_state.hosts.invites[item.index].accepting;
}

}  // namespace varnu
