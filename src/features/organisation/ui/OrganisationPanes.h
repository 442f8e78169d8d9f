#pragma once

#include <QWidget>

namespace varnu {

struct SettingsPaneContext;

// The settings panes this feature fills, each a maker for `SettingsPanes::mount`. The
// account and activity models are kept beside the settings detail, so a call in flight
// outlives the pane that started it and is found busy when the tab is shown again.
namespace OrganisationPanes {
QWidget* account(SettingsPaneContext& context);
QWidget* activity(SettingsPaneContext& context);
QWidget* agents(SettingsPaneContext& context);
QWidget* appearance(SettingsPaneContext& context);
QWidget* danger(SettingsPaneContext& context);
}  // namespace OrganisationPanes

}  // namespace varnu
