#pragma once

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

#include "features/settings/SettingsServices.h"
#include "state/AppContext.h"

namespace varnu {

class SettingsModel;
class SettingsSelection;

// Objects that live as long as the settings detail on screen, one per type: a pane whose
// state must survive moving to another tab and back (the feedback list) keeps it here.
class SettingsKeep {
public:
    template <typename T>
    T& get(const std::function<std::unique_ptr<T>()>& make) {
        auto& slot = m_kept[std::type_index(typeid(T))];
        if (!slot)
            slot =
                std::shared_ptr<void>(make().release(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(slot.get());
    }

private:
    std::map<std::type_index, std::shared_ptr<void>> m_kept;
};

// What a pane is built with: the app's long-lived objects, the shell's settings model and
// selection (writing the selection moves the shell to another tab), the services of the
// settings and the detail's keep.
struct SettingsPaneContext {
    AppContext& app;
    SettingsModel& model;
    SettingsSelection& selection;
    SettingsServices services;
    SettingsKeep& keep;
};

}  // namespace varnu
