#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "features/workspace/WorkspacePaneRoom.h"

namespace varnu {
namespace {

namespace R = WorkspacePaneRoom;

// Two side panes beside a main pane that needs 600: they take their preferred widths while
// there is room, shrink towards their minimums as it goes, and then the oldest closes.
TEST(WorkspacePaneRoom, SidePanesShrinkThenTheOldestClosesAndTheMainPaneKeepsItsWidth) {
    const std::vector<R::SidePane> opened = {{"diff", 300, 460}, {"files", 360, 620}};
    struct Case {
        int available;
        R::Fit fit;
    };
    const Case cases[] = {
        {2000, {{"diff", "files"}, {460, 620}, {}}},
        // Spare room goes to the newest pane first.
        {1500, {{"diff", "files"}, {300, 600}, {}}},
        {1600, {{"diff", "files"}, {300 + 80, 620}, {}}},
        {1260, {{"diff", "files"}, {300, 360}, {}}},
        // One pixel short: the diff, opened first, closes; the files keep what they can.
        {1259, {{"files"}, {620}, {"diff"}}},
        {961, {{"files"}, {361}, {"diff"}}},
        // The pane opened last stays at its minimum however narrow the window: the switch
        // that opened it must do something.
        {959, {{"files"}, {360}, {"diff"}}},
        {810, {{"files"}, {360}, {"diff"}}},
        {100, {{"files"}, {360}, {"diff"}}},
    };
    for (const Case& c : cases) {
        const R::Fit fit = R::fit(c.available, 600, opened);
        EXPECT_EQ(fit, c.fit) << c.available;
        int used = 0;
        for (int w : fit.widths)
            used += w;
        if (fit.kept.size() > 1) {
            EXPECT_GE(c.available - used, 600) << c.available;
        }
    }
    EXPECT_EQ(R::fit(500, 600, {}), R::Fit{});
    EXPECT_EQ(R::terminalMinimum(7.25, 12), 592);
}

// The shell pane under a main pane that needs 200: it keeps its height while there is room,
// shrinks to its minimum of 140, then closes; the main pane never gets less than 200.
TEST(WorkspacePaneRoom, TheShellPaneShrinksThenClosesBeforeTheMainPaneGivesWay) {
    struct Case {
        int available;
        int wanted;
        R::ShellFit fit;
    };
    const Case cases[] = {
        {800, 220, {true, 220}},
        {420, 220, {true, 220}},
        {419, 220, {true, 219}},
        {340, 220, {true, 140}},
        {339, 220, {false, 0}},
        {100, 220, {false, 0}},
        // Dragged smaller than its minimum (a stale value): it still gets the minimum.
        {800, 20, {true, 140}},
        {800, 700, {true, 600}},
    };
    for (const Case& c : cases) {
        const R::ShellFit fit = R::fitShell(c.available, 200, 140, c.wanted);
        EXPECT_EQ(fit, c.fit) << c.available << " " << c.wanted;
        if (fit.open) {
            EXPECT_GE(c.available - fit.height, 200) << c.available;
        }
    }
    EXPECT_EQ(R::terminalMinimumHeight(17, 12), 148);
}

TEST(WorkspacePaneRoom, PaneChoicesAreRememberedPerWorkspaceForTheRecentPages) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    EXPECT_TRUE(R::recall(settings, "ws1").isEmpty());
    R::remember(settings, "ws1", {"diff", "files"});
    R::remember(settings, "ws2", {"shell"});
    R::remember(settings, "ws1", {"files"});
    settings.sync();
    QSettings again(dir.filePath("s.ini"), QSettings::IniFormat);
    EXPECT_EQ(R::recall(again, "ws1"), QStringList{"files"});
    EXPECT_EQ(R::recall(again, "ws2"), QStringList{"shell"});
    EXPECT_TRUE(R::recall(again, "ws").isEmpty());  // a prefix of another id is not it
    R::remember(again, "ws2", {});
    EXPECT_TRUE(R::recall(again, "ws2").isEmpty());
    for (int i = 0; i < R::kRememberedPages + 5; ++i)
        R::remember(again, QString("w%1").arg(i), {"diff"});
    EXPECT_TRUE(R::recall(again, "ws1").isEmpty());  // the oldest page is forgotten
    EXPECT_EQ(R::recall(again, QString("w%1").arg(R::kRememberedPages + 4)), QStringList{"diff"});
}

}  // namespace
}  // namespace varnu
