#pragma once

#include "features/settings/SettingsServices.h"
#include "state/AppContext.h"

namespace varnu {

class SettingsModel;
class SettingsSelection;

// What a pane is built with: the app's long-lived objects, the shell's settings model and
// selection (writing the selection moves the shell to another tab) and the services of the
// settings. A pane whose state must outlive it is handed its model by whoever mounts it.
struct SettingsPaneContext {
    AppContext& app;
    SettingsModel& model;
    SettingsSelection& selection;
    SettingsServices services;
};

}  // namespace varnu
