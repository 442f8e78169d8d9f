#pragma once

class QWidget;

namespace varnu {

class InvitesModel;
class TeamModel;
struct SettingsPaneContext;

// The panes of the team and invites tabs, for the settings to mount. Their models are kept
// by the mounter for as long as the shell, so leaving the tab (or the settings) and coming
// back keeps what was loaded and what runs.
namespace TeamPanes {
QWidget* team(SettingsPaneContext& context, TeamModel& model);
QWidget* invites(SettingsPaneContext& context, InvitesModel& model);
}  // namespace TeamPanes

}  // namespace varnu
