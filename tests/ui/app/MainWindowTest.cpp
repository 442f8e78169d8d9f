/*
 * Builds a main window and checks the title it gives itself.
 */
#include <gtest/gtest.h>

#include "app/ui/MainWindow.h"

namespace varnu {
namespace {

TEST(MainWindow, IsTitledAfterTheApp) {
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), "Varnu");
}

}  // namespace
}  // namespace varnu
