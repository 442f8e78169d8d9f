#include "features/organisation/ui/OrganisationPanes.h"

#include "features/organisation/ActivityModel.h"
#include "features/organisation/OrganisationModel.h"
#include "features/organisation/ui/AccountTab.h"
#include "features/organisation/ui/ActivityTab.h"
#include "features/organisation/ui/PersonalTabs.h"
#include "features/settings/ui/SettingsPaneContext.h"

namespace varnu::OrganisationPanes {

QWidget* account(SettingsPaneContext& c) {
    OrganisationModel& model = c.keep.get<OrganisationModel>(
        [&c] { return std::make_unique<OrganisationModel>(c.app.api, c.app.model, c.app.clock); });
    return new AccountTab(c, model);
}

QWidget* activity(SettingsPaneContext& c) {
    ActivityModel& model = c.keep.get<ActivityModel>(
        [&c] { return std::make_unique<ActivityModel>(c.app.api, c.app.model, c.app.clock); });
    return new ActivityTab(c, model);
}

QWidget* agents(SettingsPaneContext& c) {
    return new AgentsTab(c);
}

QWidget* appearance(SettingsPaneContext& c) {
    return new AppearanceTab(c);
}

QWidget* danger(SettingsPaneContext& c) {
    return new DangerZoneTab(c);
}

}  // namespace varnu::OrganisationPanes
