/*
 * Each call builds a new settings tab without passing a parent, so the mounter has to place the
 * returned widget in a page that will own it; the activity tab keeps the reference to its model,
 * which therefore has to outlive it.
 */
#include "features/organisation/ui/OrganisationPanes.h"

#include "features/organisation/ActivityModel.h"
#include "features/organisation/OrganisationModel.h"
#include "features/organisation/ui/AccountTab.h"
#include "features/organisation/ui/ActivityTab.h"
#include "features/organisation/ui/PersonalTabs.h"
#include "features/settings/ui/SettingsPaneContext.h"

namespace varnu::OrganisationPanes {

QWidget* account(SettingsPaneContext& c, OrganisationModel& model) {
    return new AccountTab(c, model);
}

QWidget* activity(SettingsPaneContext& c, ActivityModel& model) {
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
