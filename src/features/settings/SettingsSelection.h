#pragma once

#include <QObject>
#include <QString>

#include "features/settings/SettingsTab.h"

class QSettings;

namespace varnu {

// Which settings tab is shown, kept in the user defaults under "varnu.settings.tab" as the
// bare tab name. The rail and the detail both follow it; anything that sends the person to
// a tab (the new-workspace form's agent link, the danger zone) writes it here. A stored
// name that names no tab shows the profile and stays stored until a tab is chosen.
class SettingsSelection : public QObject {
    Q_OBJECT
public:
    explicit SettingsSelection(QSettings& settings, QObject* parent = nullptr);

    QString raw() const;
    SettingsTab current() const { return SettingsCatalog::current(raw()); }
    void select(SettingsTab tab);

Q_SIGNALS:
    void changed();

private:
    QSettings& m_settings;
};

}  // namespace varnu
