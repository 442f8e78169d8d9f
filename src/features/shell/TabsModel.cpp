#include "features/shell/TabsModel.h"

#include <QSettings>
#include <QStringList>

namespace varnu {
namespace {

// The ini backend reads a one-element list back as a plain string; both mean a list.
QStringList readIds(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList ids;
        for (const QVariant& item : value.toList()) {
            if (item.typeId() != QMetaType::QString)
                return {};
            ids << item.toString();
        }
        return ids;
    }
    return {};
}

}  // namespace

TabsModel::TabsModel(QSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    QList<VarnuTab> restored;
    for (const QString& id : readIds(settings_.value(kOpenKey))) {
        const std::optional<VarnuTab> tab = VarnuTab::fromId(id);
        if (tab && tab->kind() != VarnuTab::Kind::overview)
            restored << *tab;
    }
    setOpen(std::move(restored));

    const QVariant storedActive = settings_.value(kActiveKey);
    std::optional<VarnuTab> active;
    if (storedActive.typeId() == QMetaType::QString)
        active = VarnuTab::fromId(storedActive.toString());
    setActive(active && open_.contains(*active) ? *active : VarnuTab::overview());
    restored_ = true;
}

void TabsModel::setOpen(QList<VarnuTab> tabs) {
    const bool changed = tabs != open_;
    open_ = std::move(tabs);
    if (changed)
        Q_EMIT openChanged();
    persist();
}

void TabsModel::setActive(const VarnuTab& tab) {
    const bool changed = !(tab == active_);
    active_ = tab;
    if (changed)
        Q_EMIT activeChanged();
    represent(active_);
    persist();
}

qsizetype TabsModel::hostInsertIndex(const QList<VarnuTab>& tabs) {
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs[i].isWorkspace() || tabs[i].isShared())
            return i;
    }
    return tabs.size();
}

void TabsModel::represent(const VarnuTab& tab) {
    if (tab.kind() == VarnuTab::Kind::overview || tab.kind() == VarnuTab::Kind::settings ||
        open_.contains(tab))
        return;
    QList<VarnuTab> next = open_;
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
    if (!restored_)
        return;
    QStringList ids;
    ids.reserve(open_.size());
    for (const VarnuTab& tab : open_)
        ids << tab.id();
    settings_.setValue(kOpenKey, ids);
    settings_.setValue(kActiveKey, active_.id());
}

void TabsModel::openWorkspace(const QString& id) {
    const VarnuTab tab = VarnuTab::workspace(id);
    if (!open_.contains(tab))
        setOpen(open_ + QList<VarnuTab>{tab});
    setActive(tab);
}

void TabsModel::openShared(const QString& workspaceId) {
    const VarnuTab tab = VarnuTab::shared(workspaceId);
    if (!open_.contains(tab))
        setOpen(open_ + QList<VarnuTab>{tab});
    setActive(tab);
}

void TabsModel::openHost(const QString& id) {
    const VarnuTab tab = VarnuTab::host(id);
    if (!open_.contains(tab)) {
        QList<VarnuTab> next = open_;
        next.insert(hostInsertIndex(next), tab);
        setOpen(std::move(next));
    }
    setActive(tab);
}

void TabsModel::close(const VarnuTab& tab) {
    if (tab.kind() == VarnuTab::Kind::overview)
        return;
    const qsizetype i = open_.indexOf(tab);
    if (i < 0)
        return;
    QList<VarnuTab> next = open_;
    next.removeAt(i);
    setOpen(next);
    if (active_ == tab) {
        if (i >= 1)
            setActive(next[i - 1]);
        else if (!next.isEmpty())
            setActive(next[i]);
        else
            setActive(VarnuTab::overview());
    }
}

void TabsModel::prune(const QSet<QString>& existingWorkspaces) {
    const std::optional<TabTargets> targets = targets_ ? targets_() : std::nullopt;
    if (!targets) {
        reconcile(existingWorkspaces, {}, std::nullopt, false);
        return;
    }
    reconcile(existingWorkspaces, targets->hosts, targets->shared, targets->loaded);
}

void TabsModel::reconcile(const QSet<QString>& workspaces, const QSet<QString>& hosts,
                          const std::optional<QSet<QString>>& shared, bool loaded) {
    if (!loaded)
        return;
    QList<VarnuTab> gone;
    for (const VarnuTab& tab : open_) {
        if ((tab.isWorkspace() && !workspaces.contains(tab.payload())) ||
            (tab.isHost() && !hosts.contains(tab.payload())) ||
            (tab.isShared() && shared && !shared->contains(tab.payload())))
            gone << tab;
    }
    for (const VarnuTab& tab : gone)
        close(tab);
}

}  // namespace varnu
