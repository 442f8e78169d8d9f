#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include "app/ui/TitleStrip.h"
#include "platform/UserDefaults.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

QStringList itemTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() && a->text().isEmpty() ? QStringLiteral("---") : a->text());
    return texts;
}

TEST(TitleStrip, AccountMenuBeforeAndAfterAUserLoads) {
    TitleStrip strip;
    QToolButton* button = strip.accountButton();
    EXPECT_EQ(button->text(), "?");
    EXPECT_EQ(button->toolTip(), "Account menu");
    EXPECT_EQ(button->accessibleName(), "Account menu");
    EXPECT_EQ(
        itemTexts(strip.accountMenu()),
        (QStringList{"Account", "---", "Settings…", "News and feedback…", "---", "Sign out"}));
    EXPECT_FALSE(strip.accountMenu()->actions().first()->isEnabled());

    strip.setUser(
        AccountNames{"ada@example.com", std::nullopt, QString("Ada"), QString("Lovelace")});
    EXPECT_EQ(button->text(), "AL");
    EXPECT_EQ(button->toolTip(), "ada@example.com");
    EXPECT_EQ(strip.accountMenu()->actions().first()->text(), "ada@example.com");
}

// The account button sits at the window's trailing edge: its menu opens under it and stays
// inside the window, whatever point the button asked for.
TEST(TitleStrip, TheAccountMenuStaysInsideTheWindow) {
    // A window whose trailing edge is just short of the screen's: a menu kept only inside the
    // screen would still run past the window.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;
    window.setGeometry(screen.right() - 700, screen.top() + 20, 600, 400);
    TitleStrip strip(&window);
    strip.setGeometry(0, 0, 600, strip.sizeHint().height());
    strip.setUser(AccountNames{"someone.with.a.long.address@example.com", std::nullopt,
                               QString("Ada"), QString("Lovelace")});
    window.show();
    QMenu* menu = strip.accountMenu();
    const QPoint corner =
        strip.accountButton()->mapToGlobal(QPoint(0, strip.accountButton()->height()));
    menu->popup(corner);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(window.frameGeometry().contains(menu->geometry()))
        << menu->geometry().x() << "+" << menu->geometry().width() << " in "
        << window.frameGeometry().right();
    menu->hide();
}

TEST(TitleStrip, MenuItemsAskTheShell) {
    TitleStrip strip;
    int settings = 0, centre = 0, signOut = 0;
    QObject::connect(&strip, &TitleStrip::settingsRequested, [&] { ++settings; });
    QObject::connect(&strip, &TitleStrip::accountCentreRequested, [&] { ++centre; });
    QObject::connect(&strip, &TitleStrip::signOutRequested, [&] { ++signOut; });
    strip.findChild<QAction*>("accountSettings")->trigger();
    strip.findChild<QAction*>("accountNews")->trigger();
    strip.findChild<QAction*>("accountSignOut")->trigger();
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(centre, 1);
    EXPECT_EQ(signOut, 1);
}

TEST(TitleStrip, AppearanceMenuSetsTheModeAndShowsTheChosenOne) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    {
        test::ScopedTheme themed(true, &settings);
        const Theme& theme = themed.theme;
        TitleStrip strip;
        EXPECT_EQ(itemTexts(strip.appearanceMenu()),
                  (QStringList{"Appearance", "Light", "Dark", "System"}));
        EXPECT_EQ(strip.appearanceButton()->toolTip(),
                  "Appearance — light, dark, or whatever this computer is set to");
        strip.findChild<QAction*>("appearanceDark")->trigger();
        EXPECT_EQ(theme.mode(), Theme::Mode::Dark);
        EXPECT_EQ(settings.value(UserDefaults::themeMode.key).toString(), "dark");
        EXPECT_TRUE(strip.findChild<QAction*>("appearanceDark")->isChecked());
        // System while the desktop is dark: still the dark palette, but the label shows
        // the chosen mode.
        strip.findChild<QAction*>("appearanceSystem")->trigger();
        EXPECT_TRUE(theme.isDark());
        EXPECT_TRUE(strip.findChild<QAction*>("appearanceSystem")->isChecked());
    }
    EXPECT_EQ(TitleStrip::modeSymbol(Theme::Mode::Light), "sun.max");
    EXPECT_EQ(TitleStrip::modeSymbol(Theme::Mode::Dark), "moon");
    EXPECT_EQ(TitleStrip::modeSymbol(Theme::Mode::System), "circle.lefthalf.filled");
}

// How many pixels of `image` are close to `colour` (an icon's strokes are antialiased).
int pixelsNear(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60)
                ++count;
        }
    return count;
}

// Under the pointer the Appearance button takes a quiet wash with its icon still drawn over
// it, in both themes; and once its menu closes with the pointer elsewhere, the wash goes.
TEST(TitleStrip, AppearanceHoverIsAWashUnderTheIconThatEndsWithTheMenu) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedTheme themed(dark);
        const Palette& palette = themed.theme.palette();
        TitleStrip strip;
        strip.resize(400, strip.sizeHint().height());
        strip.show();
        QToolButton* button = strip.appearanceButton();
        const QImage rest = button->grab().toImage();
        button->setAttribute(Qt::WA_UnderMouse, true);
        const QImage hover = button->grab().toImage();

        const QPoint inside(3, button->height() / 2);
        EXPECT_NE(hover.pixelColor(inside), rest.pixelColor(inside)) << "the hover shows";
        const int iconAtRest = pixelsNear(rest, palette.text);
        ASSERT_GT(iconAtRest, 10) << "the icon is drawn in the text colour";
        EXPECT_GT(pixelsNear(hover, palette.text), iconAtRest / 2) << "hover keeps the icon";

        QCursor::setPos(strip.mapToGlobal(QPoint(-200, -200)));
        strip.appearanceMenu()->popup(button->mapToGlobal(QPoint(0, button->height())));
        strip.appearanceMenu()->hide();
        EXPECT_FALSE(button->testAttribute(Qt::WA_UnderMouse));
    }
}

}  // namespace
}  // namespace varnu
