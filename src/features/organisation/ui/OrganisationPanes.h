#pragma once

#include <QWidget>

namespace varnu {

class ActivityModel;
class OrganisationModel;
struct SettingsPaneContext;

// The settings panes this feature fills, for `SettingsPanes::mount`. The account and
// activity panes show models their mounter keeps for as long as the shell, so a call in
// flight outlives the pane (and the settings page) that started it and is found busy when
// the tab is shown again.
namespace OrganisationPanes {
QWidget* account(SettingsPaneContext& context, OrganisationModel& model);
QWidget* activity(SettingsPaneContext& context, ActivityModel& model);
QWidget* agents(SettingsPaneContext& context);
QWidget* appearance(SettingsPaneContext& context);
QWidget* danger(SettingsPaneContext& context);
}  // namespace OrganisationPanes

}  // namespace varnu
