#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace varnu {

// The tabs of the settings, in the order the rail lists them.
enum class SettingsTab {
    profile,
    agents,
    security,
    account,
    team,
    invites,
    danger,
    activity,
    feedback,
    appearance,
};

// A headed group of the rail.
struct SettingsRailGroup {
    QString header;
    QList<SettingsTab> tabs;
    bool operator==(const SettingsRailGroup&) const = default;
};

// What each tab is called and where it sits: the stored name, the title, the one-sentence
// subtitle (the title strip's second line and the rail row's tooltip) and the symbol.
namespace SettingsCatalog {
QList<SettingsTab> all();
QList<SettingsRailGroup> groups();
// Exact, case-sensitive: "Profile", "" and unknown names give none.
std::optional<SettingsTab> fromRaw(const QString& raw);
// The tab a stored name shows: the named tab, else the profile.
SettingsTab current(const QString& raw);
QString raw(SettingsTab tab);
QString title(SettingsTab tab);
QString subtitle(SettingsTab tab);
QString icon(SettingsTab tab);
}  // namespace SettingsCatalog

}  // namespace varnu
