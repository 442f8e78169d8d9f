/*
 * Keeps one constant table of the names, texts and symbols of the tabs and answers lookups by
 * scanning it from the top. A tab without a row falls back to the first row, while a stored name
 * without a row gives none, which current turns into the profile. The rail groups are written out
 * apart from the table, so a new tab needs both a row and a place in a group.
 */
#include "features/settings/SettingsTab.h"

namespace varnu::SettingsCatalog {

namespace {
// raw is what gets stored, so renaming one sends people who had that tab chosen back to the
// profile. raw and icon are read as Latin-1; title and subtitle are UTF-8 and may hold any
// character.
struct Entry {
    SettingsTab tab;
    const char* raw;
    const char* title;
    const char* subtitle;
    const char* icon;
};

// One row per tab, in the rail's order.
constexpr Entry kEntries[] = {
    {SettingsTab::profile, "profile", "Profile",
     "Your name, your email and the profile Varnu keeps on you.", "person"},
    {SettingsTab::agents, "agents", "Agents",
     "Save a Cursor API key so Varnu can sign Cursor in at spawn.", "terminal"},
    {SettingsTab::security, "security", "Security",
     "Your password, and the device keys that can open a zero-knowledge workspace.", "lock"},
    {SettingsTab::account, "account", "Account", "Organisation name, limits and account actions.",
     "building.2"},
    {SettingsTab::team, "team", "Team", "Members, roles and invitations.", "person.2"},
    {SettingsTab::invites, "invites", "Invites", "Invite friends to Varnu.", "ticket"},
    {SettingsTab::danger, "danger", "Danger zone",
     "Deleting your Varnu account, and everything that goes with it.", "exclamationmark.triangle"},
    {SettingsTab::activity, "activity", "Activity",
     "Who can use your agents, and what has happened on this account.", "list.bullet"},
    {SettingsTab::feedback, "feedback", "Feedback", "Send ideas and track your submissions.",
     "bubble.left"},
    {SettingsTab::appearance, "appearance", "Appearance",
     "Light or dark, the terminal palette, and how Varnu behaves on this computer.",
     "circle.lefthalf.filled"},
};

const Entry& entry(SettingsTab tab) {
    for (const Entry& e : kEntries)
        if (e.tab == tab)
            return e;
    // The first row is the profile, the same tab current falls back to; keep it first.
    return kEntries[0];
}
}  // namespace

QList<SettingsTab> all() {
    QList<SettingsTab> tabs;
    for (const Entry& e : kEntries)
        tabs.append(e.tab);
    return tabs;
}

QList<SettingsRailGroup> groups() {
    using T = SettingsTab;
    // Read from top to bottom, the groups give the same order as all().
    return {
        {QStringLiteral("Account"),
         {T::profile, T::agents, T::security, T::account, T::team, T::invites, T::danger}},
        {QStringLiteral("Activity"), {T::activity}},
        {QStringLiteral("Support"), {T::feedback}},
        {QStringLiteral("This computer"), {T::appearance}},
    };
}

std::optional<SettingsTab> fromRaw(const QString& raw) {
    // "danger" matches its row; "Danger" runs past the last one and gives none.
    for (const Entry& e : kEntries)
        if (raw == QLatin1StringView(e.raw))
            return e.tab;
    return std::nullopt;
}

SettingsTab current(const QString& raw) {
    return fromRaw(raw).value_or(SettingsTab::profile);
}

QString raw(SettingsTab tab) {
    return QString::fromLatin1(entry(tab).raw);
}

QString title(SettingsTab tab) {
    return QString::fromUtf8(entry(tab).title);
}

QString subtitle(SettingsTab tab) {
    return QString::fromUtf8(entry(tab).subtitle);
}

QString icon(SettingsTab tab) {
    return QString::fromLatin1(entry(tab).icon);
}

}  // namespace varnu::SettingsCatalog
