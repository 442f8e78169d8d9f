/*
 * Exercises Theme, which combines a stored mode with the system's darkness and hands out the
 * resulting palettes. The fixture supplies the two inputs: a preferences file in a temporary
 * folder and a ManualAppearance that a test can flip. Tests build a Theme on these, change the
 * mode or the system, then read back the resolved state, the stored value and the count of changed
 * signals. The last two tests also use the process-wide installed theme, so they must install
 * nullptr at the end to leave nothing behind for other tests.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "design/Theme.h"
#include "platform/SystemAppearance.h"
#include "platform/UserDefaults.h"

namespace varnu {
namespace {

class ThemeTest : public ::testing::Test {
protected:
    // Each call opens a new QSettings on the same file, and the caller owns it. QSettings objects
    // on one file in one process share their data, so a value set through one is seen by the next
    // without a sync. The folder belongs to the fixture, so no values carry over between tests.
    std::unique_ptr<QSettings> settings() {
        return std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")),
                                           QSettings::IniFormat);
    }
    QTemporaryDir dir;
    ManualAppearance system{false};
};

TEST_F(ThemeTest, InitialModeComesFromTheStoredExactRawValue) {
    struct Case {
        // nullopt means the key is absent, which is a different case from the stored empty string
        // in the last row.
        std::optional<QVariant> stored;
        Theme::Mode mode;
    };
    const Case cases[] = {
        {std::nullopt, Theme::Mode::System},
        {QVariant(QStringLiteral("light")), Theme::Mode::Light},
        {QVariant(QStringLiteral("dark")), Theme::Mode::Dark},
        {QVariant(QStringLiteral("system")), Theme::Mode::System},
        {QVariant(QStringLiteral("Dark")), Theme::Mode::System},
        {QVariant(QStringLiteral(" dark")), Theme::Mode::System},
        {QVariant(QString()), Theme::Mode::System},
    };
    for (const auto& c : cases) {
        auto prefs = settings();
        // The rows share one file, so the previous row's value has to go before this one is set
        // up.
        prefs->clear();
        if (c.stored)
            prefs->setValue(QLatin1String(UserDefaults::themeMode.key), *c.stored);
        Theme theme(prefs.get(), system);
        EXPECT_EQ(theme.mode(), c.mode) << (c.stored ? c.stored->toString() : "none").toStdString();
        // An unreadable stored value is left as it was until the person picks a mode.
        EXPECT_EQ(prefs->value(QLatin1String(UserDefaults::themeMode.key)),
                  c.stored.value_or(QVariant()));
    }
}

TEST_F(ThemeTest, SettingTheCurrentModeWritesNothingAndRedrawsNothing) {
    auto prefs = settings();
    Theme theme(prefs.get(), system);
    QSignalSpy changed(&theme, &Theme::changed);
    // With nothing stored the theme starts in System, so this sets the mode it already has. The
    // key must stay absent, which keeps "never chosen" apart from a stored "system".
    theme.set(Theme::Mode::System);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(prefs->contains(QLatin1String(UserDefaults::themeMode.key)));

    theme.set(Theme::Mode::Dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(prefs->value(QLatin1String(UserDefaults::themeMode.key)).toString(),
              QStringLiteral("dark"));
    Theme reread(settings().get(), system);
    EXPECT_EQ(reread.mode(), Theme::Mode::Dark);
}

TEST_F(ThemeTest, ResolvesDarknessAndColourSchemeFromModeAndSystem) {
    struct Case {
        Theme::Mode mode;
        bool systemDark;
        bool isDark;
        std::optional<ColorScheme> scheme;
    };
    const Case cases[] = {
        {Theme::Mode::Light, false, false, ColorScheme::Light},
        {Theme::Mode::Light, true, false, ColorScheme::Light},
        {Theme::Mode::Dark, false, true, ColorScheme::Dark},
        {Theme::Mode::Dark, true, true, ColorScheme::Dark},
        {Theme::Mode::System, false, false, std::nullopt},
        {Theme::Mode::System, true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // The file is not cleared between rows, so a theme starts in the mode the row before left:
        // the fifth row starts in Dark and really switches to System. The first row starts in
        // System.
        auto prefs = settings();
        ManualAppearance sys(c.systemDark);
        Theme theme(prefs.get(), sys);
        theme.set(c.mode);
        EXPECT_EQ(theme.isDark(), c.isDark);
        EXPECT_EQ(theme.colorScheme(), c.scheme);
        // Compares addresses, not colours: the theme must hand out the shared palette object
        // itself, not an equal copy.
        EXPECT_EQ(&theme.palette(), c.isDark ? &Palette::dark() : &Palette::light());
        EXPECT_EQ(&theme.terminalPalette(), c.isDark ? &ANSI16::dark() : &ANSI16::light());
    }
}

TEST_F(ThemeTest, FollowsTheSystemOnlyWhenItReallyChanges) {
    auto prefs = settings();
    Theme theme(prefs.get(), system);
    theme.set(Theme::Mode::Light);
    QSignalSpy changed(&theme, &Theme::changed);

    // The resolved darkness stays light, yet one signal is expected, because systemIsDark() has
    // changed and is itself readable state.
    system.setDark(true);  // light mode while the system turns dark
    EXPECT_TRUE(theme.systemIsDark());
    EXPECT_FALSE(theme.isDark());
    EXPECT_EQ(theme.colorScheme(), ColorScheme::Light);
    EXPECT_EQ(changed.count(), 1);

    // Repeating the same value must not signal again, so the count stays at 1.
    system.setDark(true);
    EXPECT_EQ(changed.count(), 1);

    theme.set(Theme::Mode::Dark);
    theme.set(Theme::Mode::System);  // dark -> system while the system is dark
    EXPECT_TRUE(theme.isDark());
    EXPECT_EQ(theme.colorScheme(), std::nullopt);
}

TEST_F(ThemeTest, ViewsReadTheInstalledThemeAndALightFallbackOtherwise) {
    EXPECT_FALSE(Theme::current().isDark());
    {
        auto prefs = settings();
        ManualAppearance dark(true);
        Theme theme(prefs.get(), dark);
        // The theme lives on this block's stack, so leaving the block destroys it while it is
        // still installed. The check after the block relies on that.
        Theme::install(&theme);
        EXPECT_EQ(&Theme::current(), &theme);
        EXPECT_TRUE(Theme::current().isDark());
    }
    // A destroyed theme is never handed out.
    EXPECT_FALSE(Theme::current().isDark());
    Theme::install(nullptr);
}

TEST_F(ThemeTest, TheInstalledThemeDrivesTheApplicationPalette) {
    const QColor before = QGuiApplication::palette().color(QPalette::Window);
    auto prefs = settings();
    Theme theme(prefs.get(), system);
    theme.set(Theme::Mode::Light);
    Theme::install(&theme);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), Palette::light().bg);
    // Changing the mode of a theme that is already installed must update the application palette
    // without a second install.
    theme.set(Theme::Mode::Dark);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), Palette::dark().bg);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Text), Palette::dark().text);
    // 255 is fully opaque, so a translucent colour such as Role::Selection, with its dark alpha of
    // 0.28, cannot be passed on to Qt unchanged.
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Highlight).alpha(), 255);
    Theme::install(nullptr);
    // Uninstalling must bring back the window colour read before the install, not just drop the
    // theme.
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), before);
}

}  // namespace
}  // namespace varnu
