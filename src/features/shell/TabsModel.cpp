/*
 * Keeps the strip of open tabs and the active tab, and mirrors both to the settings store. Every
 * change goes through `setOpen` or `setActive`, which store the value, signal only a real change
 * and then save. Saving is held back until the constructor has restored both values. Pruning
 * collects the tabs whose targets are gone and closes them one by one, so the active tab moves on
 * just as when a user closes it.
 */
#include "features/shell/TabsModel.h"

#include <QSettings>
#include <QStringList>

#include "platform/UserDefaults.h"

namespace varnu {
TabsModel::TabsModel(QSettings& settings, QObject* parent) : QObject(parent), m_settings(settings) {
    QList<VarnuTab> restored;
    for (const QString& id : UserDefaults::openTabs.read(m_settings)) {
        const std::optional<VarnuTab> tab = VarnuTab::fromId(id);
        if (tab && tab->kind() != VarnuTab::Kind::overview)
            restored << *tab;
    }
    // The strip must be in place before the active tab is checked against it. `persist` does
    // nothing yet; otherwise this call would overwrite the stored active tab before it is read
    // below.
    setOpen(std::move(restored));

    std::optional<VarnuTab> active;
    if (const std::optional<QString> stored = UserDefaults::activeTab.stored(m_settings))
        active = VarnuTab::fromId(*stored);
    // A stored active tab that is unreadable or not in the restored strip falls back to the
    // dashboard.
    setActive(active && m_open.contains(*active) ? *active : VarnuTab::overview());
    m_restored = true;
}

void TabsModel::setOpen(QList<VarnuTab> tabs) {
    const bool changed = tabs != m_open;
    m_open = std::move(tabs);
    if (changed)
        Q_EMIT openChanged();
    persist();
}

void TabsModel::setActive(const VarnuTab& tab) {
    const bool changed = !(tab == m_active);
    // Set before `represent`, whose `setOpen` saves too and would otherwise write the previous
    // active tab. When the tab is not in the strip yet, `activeChanged` is sent before
    // `openChanged`.
    m_active = tab;
    if (changed)
        Q_EMIT activeChanged();
    represent(m_active);
    persist();
}

// Hosts go in front of the first workspace or shared tab, after news and the hosts already there:
// news, host, workspace gives 2. With neither kind open the result is the end of the strip.
qsizetype TabsModel::hostInsertIndex(const QList<VarnuTab>& tabs) {
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs[i].isWorkspace() || tabs[i].isShared())
            return i;
    }
    return tabs.size();
}

void TabsModel::represent(const VarnuTab& tab) {
    if (tab.kind() == VarnuTab::Kind::overview || tab.kind() == VarnuTab::Kind::settings ||
        m_open.contains(tab))
        return;
    QList<VarnuTab> next = m_open;
    switch (tab.kind()) {
        case VarnuTab::Kind::workspace:
        case VarnuTab::Kind::shared:
            next.append(tab);
            break;
        case VarnuTab::Kind::news:
            next.prepend(tab);
            break;
        case VarnuTab::Kind::host:
            next.insert(hostInsertIndex(next), tab);
            break;
        case VarnuTab::Kind::overview:
        case VarnuTab::Kind::settings:
            return;
    }
    setOpen(std::move(next));
}

void TabsModel::persist() {
    if (!m_restored)
        return;
    QStringList ids;
    ids.reserve(m_open.size());
    for (const VarnuTab& tab : m_open)
        ids << tab.id();
    UserDefaults::openTabs.write(m_settings, ids);
    UserDefaults::activeTab.write(m_settings, m_active.id());
}

void TabsModel::openWorkspace(const QString& id) {
    const VarnuTab tab = VarnuTab::workspace(id);
    // Added before it becomes active, so listeners to `activeChanged` already find the tab in the
    // strip.
    if (!m_open.contains(tab))
        setOpen(m_open + QList<VarnuTab>{tab});
    setActive(tab);
}

void TabsModel::openShared(const QString& workspaceId) {
    const VarnuTab tab = VarnuTab::shared(workspaceId);
    if (!m_open.contains(tab))
        setOpen(m_open + QList<VarnuTab>{tab});
    setActive(tab);
}

void TabsModel::openHost(const QString& id) {
    const VarnuTab tab = VarnuTab::host(id);
    if (!m_open.contains(tab)) {
        QList<VarnuTab> next = m_open;
        next.insert(hostInsertIndex(next), tab);
        setOpen(std::move(next));
    }
    setActive(tab);
}

void TabsModel::close(const VarnuTab& tab) {
    if (tab.kind() == VarnuTab::Kind::overview)
        return;
    // A tab that is not in the strip is ignored and the active tab stays as it is.
    const qsizetype i = m_open.indexOf(tab);
    if (i < 0)
        return;
    QList<VarnuTab> next = m_open;
    next.removeAt(i);
    setOpen(next);
    // `next` no longer holds the closed tab, so `i - 1` is its left neighbour and `i` its former
    // right one. With A, B, C open, closing an active B selects A, and closing an active A selects
    // B. The last one closed leads to the dashboard.
    if (m_active == tab) {
        if (i >= 1)
            setActive(next[i - 1]);
        else if (!next.isEmpty())
            setActive(next[i]);
        else
            setActive(VarnuTab::overview());
    }
}

void TabsModel::prune(const QSet<QString>& existingWorkspaces) {
    const std::optional<TabTargets> targets = m_targets ? m_targets() : std::nullopt;
    if (!targets) {
        // Passing `loaded` as false makes `reconcile` return at once, so the empty host set here
        // does not close every host tab.
        reconcile(existingWorkspaces, {}, std::nullopt, false);
        return;
    }
    reconcile(existingWorkspaces, targets->hosts, targets->shared, targets->loaded);
}

void TabsModel::reconcile(const QSet<QString>& workspaces, const QSet<QString>& hosts,
                          const std::optional<QSet<QString>>& shared, bool loaded) {
    if (!loaded)
        return;
    // Holds copies, because each `close` replaces `m_open` and must not run while that list is
    // being walked.
    QList<VarnuTab> gone;
    for (const VarnuTab& tab : m_open) {
        if ((tab.isWorkspace() && !workspaces.contains(tab.payload())) ||
            (tab.isHost() && !hosts.contains(tab.payload())) ||
            (tab.isShared() && shared && !shared->contains(tab.payload())))
            gone << tab;
    }
    for (const VarnuTab& tab : gone)
        close(tab);
}

}  // namespace varnu
