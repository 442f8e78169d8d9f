#include "features/team/ui/TeamPanes.h"

#include "features/settings/ui/SettingsPaneContext.h"
#include "features/team/InvitesModel.h"
#include "features/team/TeamModel.h"
#include "features/team/ui/InvitesTab.h"
#include "features/team/ui/TeamTab.h"

namespace varnu::TeamPanes {

QWidget* team(SettingsPaneContext& context) {
    AppContext& app = context.app;
    TeamModel& model = context.keep.get<TeamModel>(
        [&app] { return std::make_unique<TeamModel>(app.api, app.model, app.clock); });
    return new TeamTab(context, model);
}

QWidget* invites(SettingsPaneContext& context) {
    AppContext& app = context.app;
    InvitesModel& model = context.keep.get<InvitesModel>(
        [&app] { return std::make_unique<InvitesModel>(app.api, app.model, app.clock); });
    return new InvitesTab(context, model);
}

}  // namespace varnu::TeamPanes
