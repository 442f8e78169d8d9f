/*
 * Builds a new pane on each call around the model it is given; no parent is named, so the caller
 * has to place the widget.
 */
#include "features/team/ui/TeamPanes.h"

#include "features/settings/ui/SettingsPaneContext.h"
#include "features/team/InvitesModel.h"
#include "features/team/TeamModel.h"
#include "features/team/ui/InvitesTab.h"
#include "features/team/ui/TeamTab.h"

namespace varnu::TeamPanes {

QWidget* team(SettingsPaneContext& context, TeamModel& model) {
    return new TeamTab(context, model);
}

QWidget* invites(SettingsPaneContext& context, InvitesModel& model) {
    return new InvitesTab(context, model);
}

}  // namespace varnu::TeamPanes
