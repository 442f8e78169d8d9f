#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "platform/UserDefaults.h"

namespace varnu {
namespace {

// Stored data outlives versions of the app: a changed key silently forgets what the person
// chose.
TEST(UserDefaults, KeysAreTheOnesStoredDataUses) {
    EXPECT_STREQ(UserDefaults::themeMode.key, "varnu.theme.v3");
    EXPECT_STREQ(UserDefaults::sidebarCollapsed.key, "varnu.sidebar.collapsed");
    EXPECT_STREQ(UserDefaults::openTabs.key, "varnu.tabs.open");
    EXPECT_STREQ(UserDefaults::activeTab.key, "varnu.tabs.active");
    EXPECT_EQ(UserDefaults::themeMode.fallback, "system");
    EXPECT_FALSE(UserDefaults::sidebarCollapsed.fallback);
}

class UserDefaultsFile : public ::testing::Test {
protected:
    // A fresh store on the same file: what the next start of the app reads back.
    std::unique_ptr<QSettings> store() const {
        return std::make_unique<QSettings>(dir.filePath("varnu.ini"), QSettings::IniFormat);
    }
    QTemporaryDir dir;
};

// The ini backend keeps no types: booleans come back as text and a one-element list as a
// plain string. Every value reads back as it was written.
TEST_F(UserDefaultsFile, ValuesSurviveTheFile) {
    const UserDefault<QStringList> list{"test.list", {QStringLiteral("fallback")}};
    const UserDefault<bool> flag{"test.flag", false};
    const UserDefault<QString> text{"test.text", QStringLiteral("fallback")};
    const QList<QStringList> lists{{"w1"}, {"w1", "w2", "w3"}, {"a,b", "c d"}};
    for (const QStringList& ids : lists) {
        list.write(*store(), ids);
        EXPECT_EQ(list.read(*store()), ids) << ids.join('|').toStdString();
    }
    for (const bool value : {true, false}) {
        flag.write(*store(), value);
        EXPECT_EQ(flag.read(*store()), value);
    }
    text.write(*store(), QStringLiteral("dark"));
    EXPECT_EQ(text.read(*store()), "dark");
    text.remove(*store());
    EXPECT_EQ(text.read(*store()), "fallback");
    EXPECT_FALSE(text.stored(*store()).has_value());
}

// A value of another type (a hand-edited file, an older format) reads as absent: the
// declared default applies and the stored value stays untouched.
TEST_F(UserDefaultsFile, AValueOfAnotherTypeReadsAsAbsent) {
    const UserDefault<QStringList> list{"test.list", {QStringLiteral("fallback")}};
    const UserDefault<QString> text{"test.text", QStringLiteral("fallback")};
    const UserDefault<bool> flag{"test.flag", true};
    QSettings settings(dir.filePath("varnu.ini"), QSettings::IniFormat);
    settings.setValue("test.list", QVariantList{QStringLiteral("w1"), 7});
    settings.setValue("test.text", 42);
    settings.setValue("test.flag", QVariantList{1, 2});
    EXPECT_EQ(list.read(settings), QStringList{"fallback"});
    EXPECT_FALSE(text.stored(settings).has_value());
    EXPECT_EQ(text.read(settings), "fallback");
    EXPECT_TRUE(flag.read(settings));
    EXPECT_EQ(settings.value("test.text").toInt(), 42);
}

}  // namespace
}  // namespace varnu
