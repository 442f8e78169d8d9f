#pragma once

class QWidget;

namespace varnu {

struct SettingsPaneContext;

// The panes of the team and invites tabs, for the settings to mount. Their models live in
// the settings' keep, so moving to another tab and back keeps what was loaded and what runs.
namespace TeamPanes {
QWidget* team(SettingsPaneContext& context);
QWidget* invites(SettingsPaneContext& context);
}  // namespace TeamPanes

}  // namespace varnu
