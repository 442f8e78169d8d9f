#include "features/shell/ui/SidebarListView.h"

#include <QScrollBar>

// The list under a resting pointer: a refresh that would slide another row under it waits
// until the pointer leaves the list or the person presses, as a mail client's list does.

namespace varnu {

namespace {

// What a person sees at an item: the kind of item and whose it is. Two lists agree at a
// place when they show the same thing there.
QString sidebarRowKey(const SidebarList& list, const SidebarViewState& state, qsizetype index) {
    if (index < 0 || index >= list.items.size())
        return {};
    const SidebarItem& item = list.items[index];
    QString key = QString::number(int(item.kind)) + QLatin1Char(':');
    switch (item.kind) {
        case SidebarItem::Kind::workspaceRow:
        case SidebarItem::Kind::recoveredRow:
        case SidebarItem::Kind::statusLine:
            return key + (item.workspace ? item.workspace->id : item.text());
        case SidebarItem::Kind::groupHeader:
            return key + list.groups[item.group].id;
        case SidebarItem::Kind::sharedRow:
            return key + state.shares[item.index].id;
        case SidebarItem::Kind::hostRow:
            return key + state.hosts.hosts[item.index].id;
        default:
            return key + QString::number(item.index) + item.text();
    }
}

}  // namespace

bool SidebarListView::holdsAgainst(const SidebarViewState& state, const QDateTime& now) const {
    // What the person changed themselves (the filter, a group opened or closed, the mode)
    // shows at once: only what arrives on its own waits.
    if (m_hover < 0 || m_state.mode != state.mode || m_state.filter != state.filter ||
        m_state.closedGroups != state.closedGroups)
        return false;
    const QString under = sidebarRowKey(m_list, m_state, m_hover);
    SidebarList next = build(state, now);
    fitHeights(next, state.mode);
    const qsizetype there = next.itemAt(m_pointerY + verticalScrollBar()->value());
    return sidebarRowKey(next, state, there) != under;
}

void SidebarListView::applyHeld() {
    if (!m_held)
        return;
    const std::unique_ptr<Held> held = std::move(m_held);
    apply(held->state, held->now);
}

}  // namespace varnu
