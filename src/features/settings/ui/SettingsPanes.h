#pragma once

#include <QWidget>
#include <functional>
#include <map>

#include "features/settings/SettingsTab.h"
#include "features/settings/ui/SettingsPaneContext.h"

namespace varnu {

using SettingsPaneMaker = std::function<QWidget*(SettingsPaneContext&)>;

// Which pane each settings tab shows. The profile and security panes are mounted by
// `defaults`; a tab with no pane mounted shows a short placeholder with its title. Another
// feature fills its tab with `mount` (in the app layer, where the shell is put together).
class SettingsPanes {
public:
    static SettingsPanes defaults();

    void mount(SettingsTab tab, SettingsPaneMaker make);
    bool isMounted(SettingsTab tab) const { return m_makers.count(tab) > 0; }
    // A new pane for the tab; the caller owns it.
    QWidget* make(SettingsTab tab, SettingsPaneContext& context) const;

private:
    std::map<SettingsTab, SettingsPaneMaker> m_makers;
};

}  // namespace varnu
