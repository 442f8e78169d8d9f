#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/shell/VarnuTab.h"

namespace varnu {

class SessionControlsModel;
class TabsModel;
struct AppContext;

// What the main window shell keeps in step while it is on screen, apart from any widget:
// tabs pruned when the workspace list changes, the stores torn down and the dashboard
// shown when the current organisation changes, every tab closed when the user signs out,
// and the owners of per-user models told when the signed-in user changes. Each reaction fires on a
// change after the shell came on screen, never for the values it started with; a value that goes
// from absent to present is the first load, not a change.
class ShellCoordinator : public QObject {
    Q_OBJECT
public:
    // While the coordinator lives, a workspace that a restart replaces opens in its own tab.
    ShellCoordinator(AppContext& context, SessionControlsModel& controls, TabsModel& tabs,
                     QObject* parent = nullptr);
    ~ShellCoordinator() override;

Q_SIGNALS:
    // The signed-in user changed from a known one to another or to none: the per-user
    // models (settings, team, invites, activity) are rebuilt.
    void userChanged();
    // The current organisation changed from a known one: the stores are already torn down
    // and the dashboard is active; the hosts and the shared conversations refresh once.
    void organisationSwitched();
    // The active tab changed: the workspace now on screen (none for other tabs), which the
    // session store has already been told.
    void activeWorkspaceChanged(const std::optional<QString>& workspaceId);

private:
    void onMeChanged();
    void onWorkspacesChanged();
    void onActiveChanged();
    void closeEveryTab();

    AppContext& m_context;
    SessionControlsModel& m_controls;
    TabsModel& m_tabs;
    std::optional<QString> m_userId;
    std::optional<QString> m_accountId;
    QStringList m_workspaceIds;
    VarnuTab m_active;
};

}  // namespace varnu
