/*
 * Checks when the tab bar shows, given the active tab and the number of open tabs: settings hides
 * it even with 3 open.
 */
#include <gtest/gtest.h>

#include "app/ui/WorkspaceListView.h"

namespace varnu {
namespace {

TEST(WorkspaceListView, TheTabBarShowsWithOpenTabsUnlessSettingsIsActive) {
    EXPECT_TRUE(WorkspaceListView::showsTabBar(VarnuTab::overview(), 1));
    EXPECT_TRUE(WorkspaceListView::showsTabBar(VarnuTab::workspace("w1"), 2));
    EXPECT_FALSE(WorkspaceListView::showsTabBar(VarnuTab::overview(), 0));
    EXPECT_FALSE(WorkspaceListView::showsTabBar(VarnuTab::settings(), 3));
}

}  // namespace
}  // namespace varnu
