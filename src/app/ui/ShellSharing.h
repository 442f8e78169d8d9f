#pragma once

#include <QWidget>

#include "features/shell/VarnuTab.h"

namespace varnu {

struct AppContext;
struct ShellContext;
struct SidebarActions;
struct WorkspacePageSlots;
class Sidebar;
class TabBar;

// Where conversation sharing meets the main window shell: the sidebar's shared rows and
// their Accept and leave, the tab bar's shared tabs, the page of a shared tab, the share
// control in a workspace's header, and the shares' poll for as long as the shell is up.
// Everything does nothing without the app's shares model.
namespace ShellSharing {
void addSidebarActions(AppContext& app, SidebarActions& actions);
// Feeds the sidebar and runs the poll while it lives.
void followSidebar(AppContext& app, Sidebar* sidebar);
void followTabBar(AppContext& app, TabBar* bar);
// The page of a shared-conversation tab: the pane of the first share received on its
// workspace; null when there is none (the dashboard then shows).
QWidget* makePage(AppContext& app, const VarnuTab& tab);
bool showsTarget(AppContext& app, const VarnuTab& tab);
void addPageSlots(WorkspacePageSlots& slots, AppContext& app);
}  // namespace ShellSharing

}  // namespace varnu
