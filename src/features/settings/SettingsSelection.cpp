/*
 * Passes the chosen tab straight through to the user defaults, keeping no copy of its own.
 */
#include "features/settings/SettingsSelection.h"

#include "platform/UserDefaults.h"

namespace varnu {

SettingsSelection::SettingsSelection(QSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings) {}

QString SettingsSelection::raw() const {
    return UserDefaults::settingsTab.read(m_settings);
}

void SettingsSelection::select(SettingsTab tab) {
    const QString name = SettingsCatalog::raw(tab);
    // Compared with the stored name, not the tab shown: over an unknown name, choosing the profile
    // still writes.
    if (UserDefaults::settingsTab.stored(m_settings) == name)
        return;
    UserDefaults::settingsTab.write(m_settings, name);
    Q_EMIT changed();
}

}  // namespace varnu
