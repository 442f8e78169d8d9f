#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "features/settings/SettingsServices.h"
#include "features/shell/VarnuTab.h"
#include "state/AppContext.h"

namespace varnu {

class AttentionPulse;
class HostsModel;
class NotificationSubscriptions;
class SessionControlsModel;
class SettingsPanes;
class ShellScope;
class Sidebar;
class TabsModel;

// What the main window shell's parts are built with: the app's long-lived objects and the
// shell's scope, whose models live as long as the shell is on screen.
struct ShellContext {
    ShellScope& scope;
    AppContext& app;
    SessionControlsModel& sessionControls;
    TabsModel& tabs;
    // Times the attention dots of the shell's sidebar.
    AttentionPulse& pulse;
    // The sidebar once made: a page shows the line of a command issued from a sidebar row
    // that the list no longer shows.
    QPointer<Sidebar> sidebar;
    // The store of the organisation's hosts, polled while the shell is on screen.
    HostsModel* hosts = nullptr;
    // Shows the new-workspace sheet (every "New workspace" control calls it).
    std::function<void()> openNewWorkspace;
    // The person's notification switches for the workspace menus; answers none until they
    // have loaded (the menus then show the switch as not loaded yet).
    std::function<NotificationSubscriptions*()> notifications;
    // What "New Workspace" does in this shell: the sidebar's action, once made.
    std::function<void()> newWorkspace;
    // Puts the enrolment sheet up over the shell (the sidebar's "Add agent").
    std::function<void()> enrol;
    // What the settings panes use beyond the app context.
    SettingsServices settingsServices;
};

// The parts of the main window shell that the workspace navigation (and the feature pages)
// provide. Each makes a new widget that the shell owns; the owners replace the stand-ins in
// ShellParts.cpp.
namespace ShellParts {
// The left column: workspaces grouped by host, the agents list, the account footer.
QWidget* makeSidebar(ShellContext& context);
// The tab strip inside the title strip; null while there is none.
QWidget* makeTabBar(ShellContext& context);
// The page of a tab in the content column (every tab but settings). A tab whose target is
// missing (a workspace no longer listed, a host not loaded) shows the dashboard.
QWidget* makePage(ShellContext& context, const VarnuTab& tab);
// Whether `makePage` would show the tab's own target now (false for a workspace tab whose
// workspace is not listed), so the shell knows when a page must be made again.
bool showsTarget(ShellContext& context, const VarnuTab& tab);
// The settings page, which replaces the whole content column.
QWidget* makeSettingsPage(ShellContext& context);
// Which pane each settings tab shows: the settings' own (profile, security, the desktop's
// rows) and, mounted here, those of the features that own the other tabs.
SettingsPanes settingsPanes(ShellContext& context);
// The bar of pending broadcasts above every page but settings; it takes no room while there
// is none.
QWidget* makeBroadcastBar(ShellContext& context);
// The account centre (news and feedback), shown as a sheet over the shell; its "Done" calls
// `close`.
QWidget* makeAccountCentre(ShellContext& context, std::function<void()> close);
}  // namespace ShellParts

}  // namespace varnu
