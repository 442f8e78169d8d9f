/*
 * Checks the names, titles and sizes that WindowChrome gives the main and status windows, and how
 * isMainWindow tells them apart. The tests use bare QWidgets, so what they see comes from the
 * configure calls or from what they set themselves.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "app/ui/WindowChrome.h"

namespace varnu {
namespace {

TEST(WindowChrome, MainWindowHasItsIdentityTitleAndSizes) {
    QWidget window;
    WindowChrome::configureMain(&window);
    EXPECT_EQ(window.objectName(), "varnu.main");
    EXPECT_EQ(window.windowTitle(), "Varnu");
    EXPECT_EQ(window.minimumSize(), QSize(900, 560));
    EXPECT_EQ(window.size(), QSize(1100, 700));
    EXPECT_TRUE(WindowChrome::isMainWindow(&window));
}

TEST(WindowChrome, StylingTwiceKeepsTheSizeThePersonChose) {
    QWidget window;
    WindowChrome::configureMain(&window);
    // Differs from the 1100 by 700 default, so a second configureMain that applied the default
    // again would show.
    window.resize(1300, 800);
    WindowChrome::configureMain(&window);
    EXPECT_EQ(window.size(), QSize(1300, 800));
}

TEST(WindowChrome, TellsTheMainWindowFromOthers) {
    QWidget status;
    WindowChrome::configureStatus(&status);
    EXPECT_EQ(status.windowTitle(), "Varnu Status");
    EXPECT_EQ(status.size(), QSize(720, 640));
    EXPECT_FALSE(WindowChrome::isMainWindow(&status));

    // Either sign is enough: an object name that extends "varnu.main", or the exact title. "Varnu
    // Status" begins with "Varnu" and must still not match.
    QWidget derived;
    derived.setObjectName("varnu.main-1");
    EXPECT_TRUE(WindowChrome::isMainWindow(&derived));
    QWidget titled;
    titled.setWindowTitle("Varnu");
    EXPECT_TRUE(WindowChrome::isMainWindow(&titled));
    QWidget other;
    other.setWindowTitle("Varnu Status");
    EXPECT_FALSE(WindowChrome::isMainWindow(&other));
}

}  // namespace
}  // namespace varnu
