#pragma once

#include <QWidget>

#include "features/shell/VarnuTab.h"

namespace varnu {

class Clock;
class TranscriptSharesModel;
struct SidebarActions;
struct WorkspacePageSlots;
class Sidebar;
class TabBar;

// Where conversation sharing meets the main window shell: the sidebar's shared rows and
// their Accept and leave, the tab bar's shared tabs, the page of a shared tab, the share
// control in a workspace's header. The shell scope runs the shares' poll while the shell is up.
namespace ShellSharing {
void addSidebarActions(TranscriptSharesModel& shares, SidebarActions& actions);
void followSidebar(TranscriptSharesModel& shares, Sidebar* sidebar);
void followTabBar(TranscriptSharesModel& shares, TabBar* bar);
// The page of a shared-conversation tab: the pane of the first share received on its
// workspace; null when there is none (the dashboard then shows).
QWidget* makePage(TranscriptSharesModel& shares, Clock& clock, const VarnuTab& tab);
bool showsTarget(TranscriptSharesModel& shares, const VarnuTab& tab);
void addPageSlots(WorkspacePageSlots& slots, TranscriptSharesModel& shares);
}  // namespace ShellSharing

}  // namespace varnu
