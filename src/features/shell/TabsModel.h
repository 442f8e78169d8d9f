#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "features/shell/VarnuTab.h"

class QSettings;

namespace varnu {

// What the tabs can point at, as far as the app has loaded it. `shared` is absent while
// the conversations shared with the user have not loaded yet.
struct TabTargets {
    QSet<QString> hosts;
    bool loaded = false;
    std::optional<QSet<QString>> shared;

    bool operator==(const TabTargets&) const = default;
};

// The open tabs of the main window in strip order and the active tab, restored from the
// settings store when built and written back after every change. The dashboard is the
// fixed first tab of the strip and is never part of `open`; settings is never in `open`.
class TabsModel : public QObject {
    Q_OBJECT
public:
    explicit TabsModel(QSettings& settings, QObject* parent = nullptr);

    const QList<VarnuTab>& open() const { return m_open; }
    const VarnuTab& active() const { return m_active; }
    // Selects a tab; news, workspace, shared and host tabs are put into the strip when
    // missing. Always saves, also when the value does not change.
    void setActive(const VarnuTab& tab);

    void openWorkspace(const QString& id);
    void openShared(const QString& workspaceId);
    void openHost(const QString& id);
    void close(const VarnuTab& tab);

    // Drops tabs whose workspace is gone, reading hosts, the load flag and the shares
    // through the targets source (nothing is dropped while there is no source).
    void prune(const QSet<QString>& existingWorkspaces);
    void reconcile(const QSet<QString>& workspaces, const QSet<QString>& hosts,
                   const std::optional<QSet<QString>>& shared, bool loaded);

    // Set by the tab bar once the app's data is at hand; answers none once that is gone.
    void setTargetsSource(std::function<std::optional<TabTargets>()> source) {
        m_targets = std::move(source);
    }

Q_SIGNALS:
    void openChanged();
    void activeChanged();

private:
    void setOpen(QList<VarnuTab> tabs);
    void represent(const VarnuTab& tab);
    void persist();
    static qsizetype hostInsertIndex(const QList<VarnuTab>& tabs);

    QSettings& m_settings;
    QList<VarnuTab> m_open;
    VarnuTab m_active = VarnuTab::overview();
    bool m_restored = false;
    std::function<std::optional<TabTargets>()> m_targets;
};

}  // namespace varnu
