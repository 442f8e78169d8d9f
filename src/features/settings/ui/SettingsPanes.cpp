/*
 * Maps settings tabs to functions that build their panes, so a pane is created when it is asked
 * for and not when the table is filled. `defaults` sets up the table, `mount` changes an entry,
 * and `make` runs the stored function with the shared context.
 */
#include "features/settings/ui/SettingsPanes.h"

#include "design/ui/SettingsText.h"
#include "features/native/ui/NativeSettingsSection.h"
#include "features/settings/ui/ProfileTab.h"
#include "features/settings/ui/SecurityTab.h"
#include "features/settings/ui/SettingsPane.h"

namespace varnu {

SettingsPanes SettingsPanes::defaults() {
    SettingsPanes panes;
    panes.mount(SettingsTab::profile,
                [](SettingsPaneContext& c) -> QWidget* { return new ProfileTab(c); });
    panes.mount(SettingsTab::security,
                [](SettingsPaneContext& c) -> QWidget* { return new SecurityTab(c); });
    // What this computer does on its own (opening at login, the tray icon, notifications):
    // the only place these are switched, so the appearance tab shows them from the start.
    panes.mount(SettingsTab::appearance, [](SettingsPaneContext& c) -> QWidget* {
        auto* pane = new SettingsPane(c);
        pane->setObjectName(QStringLiteral("appearanceTab"));
        // Without native services the tab stays mounted and shows an empty pane, not the
        // placeholder from `make`.
        if (c.services.native)
            pane->addWidget(new NativeSettingsSection(*c.services.native));
        return pane;
    });
    return panes;
}

void SettingsPanes::mount(SettingsTab tab, SettingsPaneMaker make) {
    // The last mount of a tab wins, so a later call replaces a default.
    m_makers[tab] = std::move(make);
}

QWidget* SettingsPanes::make(SettingsTab tab, SettingsPaneContext& context) const {
    const auto found = m_makers.find(tab);
    // An empty function counts as no pane here, because calling it would throw; `isMounted` looks
    // at the key alone.
    if (found != m_makers.end() && found->second)
        return found->second(context);
    auto* pane = new SettingsPane(context);
    pane->setObjectName(QStringLiteral("settingsPlaceholder"));
    pane->addWidget(new SettingsProse(SettingsCatalog::title(tab) +
                                      QStringLiteral(" isn't in this build of Varnu yet.")));
    return pane;
}

}  // namespace varnu
