/*
 * Checks the catalogue of settings tabs and the remembered choice among them. SettingsCatalog
 * supplies the tabs, their groups and their raw names; SettingsSelection keeps the chosen name in
 * QSettings under UserDefaults::settingsTab. Tests that store something use an ini file in a
 * temporary directory, so the settings of whoever runs them stay untouched.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "features/settings/SettingsSelection.h"
#include "features/settings/SettingsTab.h"
#include "platform/UserDefaults.h"

namespace varnu {
namespace {

TEST(SettingsTabsTest, RailReadsTopToBottomInDeclarationOrderEachTabOnce) {
    QList<SettingsTab> read;
    // Joining the groups in order and comparing with all() catches a tab that is missing, repeated
    // or misplaced.
    for (const SettingsRailGroup& group : SettingsCatalog::groups())
        read << group.tabs;
    EXPECT_EQ(read, SettingsCatalog::all());
    EXPECT_EQ(read.size(), 10);
    QStringList headers;
    for (const SettingsRailGroup& group : SettingsCatalog::groups())
        headers << group.header;
    EXPECT_EQ(headers, (QStringList{"Account", "Activity", "Support", "This computer"}));
    // The raw name is what gets stored, so each must lead back to its own tab.
    for (SettingsTab tab : SettingsCatalog::all())
        EXPECT_EQ(SettingsCatalog::fromRaw(SettingsCatalog::raw(tab)), tab);
}

TEST(SettingsTabsTest, AStoredNameThatNamesNoTabShowsTheProfileAndStaysStored) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    SettingsSelection selection(settings);
    EXPECT_EQ(selection.current(), SettingsTab::profile);  // nothing stored
    for (const char* stored : {"Account", "billing", "", "Profile"}) {
        UserDefaults::settingsTab.write(settings, QString::fromLatin1(stored));
        // The fallback happens on reading only; nothing is written back, as the next check shows.
        EXPECT_EQ(selection.current(), SettingsTab::profile) << stored;
        EXPECT_EQ(UserDefaults::settingsTab.stored(settings), QString::fromLatin1(stored));
    }
    UserDefaults::settingsTab.write(settings, QStringLiteral("team"));
    EXPECT_EQ(selection.current(), SettingsTab::team);
}

TEST(SettingsTabsTest, ChoosingATabIsKeptAcrossStartsAndChoosingItAgainChangesNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath("s.ini");
    {
        // The inner scope matters: destroying the QSettings writes pending changes to the file
        // before it is opened again below.
        QSettings settings(file, QSettings::IniFormat);
        SettingsSelection selection(settings);
        QSignalSpy changed(&selection, &SettingsSelection::changed);
        selection.select(SettingsTab::team);
        selection.select(SettingsTab::team);
        EXPECT_EQ(changed.count(), 1);
    }
    QSettings again(file, QSettings::IniFormat);
    EXPECT_EQ(UserDefaults::settingsTab.stored(again), QStringLiteral("team"));
    EXPECT_EQ(SettingsSelection(again).current(), SettingsTab::team);
}

}  // namespace
}  // namespace varnu
