#include <gtest/gtest.h>

#include "design/PopoverPlacement.h"

namespace varnu {
namespace {

using Side = PopoverPlacement::Side;

TEST(PopoverPlacement, StaysInsideTheWindowFlippingOrSlidingWhenItMust) {
    // A 1100x700 window at (100, 50) on a 1400x900 screen; a 250x300 popover, 4 px gap.
    const QRect screen(0, 0, 1400, 900);
    const QRect window(100, 50, 1100, 700);
    const QSize size(250, 300);
    struct Case {
        const char* what;
        QRect anchor;
        Side side;
        QPoint at;
    };
    const Case cases[] = {
        {"room below: below, leading edges aligned", {200, 100, 24, 20}, Side::below, {200, 124}},
        // The row near the window's bottom: above the anchor, although the screen had room.
        {"no room below in the window: flipped above", {200, 600, 24, 20}, Side::below, {200, 296}},
        {"room above: above", {200, 600, 24, 20}, Side::above, {200, 296}},
        {"no room above: flipped below", {200, 100, 24, 20}, Side::above, {200, 124}},
        // Neither side: slid up to the window's bottom edge.
        {"no room either side: slid inside", {200, 300, 24, 200}, Side::below, {200, 450}},
        {"past the trailing edge: moved in", {1150, 100, 24, 20}, Side::below, {950, 124}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PopoverPlacement::place(c.anchor, size, window, screen, 4, c.side), c.at)
            << c.what;
    }
    // Bigger than the window: the screen is the room.
    EXPECT_EQ(PopoverPlacement::place({200, 600, 24, 20}, {250, 800}, window, screen, 4),
              QPoint(200, 100));
}

}  // namespace
}  // namespace varnu
