/*
 * Computes the popover's top-left corner in integer pixels: picks a side, then clamps each axis to
 * the room.
 */
#include "design/PopoverPlacement.h"

#include <algorithm>

namespace varnu {

QPoint PopoverPlacement::place(const QRect& anchor, QSize size, const QRect& window,
                               const QRect& screen, int gap, Side preferred) {
    QRect room = window.intersected(screen);
    if (room.isEmpty() || size.height() > room.height() || size.width() > room.width())
        room = screen;
    // QRect::bottom() is the last row inside: top 10 and height 20 give 29, so a gap of 4 puts the
    // popover at 34.
    const int below = anchor.bottom() + 1 + gap;
    const int above = anchor.top() - gap - size.height();
    const bool fitsBelow = below + size.height() <= room.bottom() + 1;
    const bool fitsAbove = above >= room.top();
    int y = 0;
    if (preferred == Side::below)
        y = fitsBelow || !fitsAbove ? below : above;
    else
        y = fitsAbove || !fitsBelow ? above : below;
    // Neither side has room: slide it inside, over the anchor if it must.
    y = std::clamp(y, room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    // The inner max keeps std::clamp's bounds in order; a popover wider than the room starts at
    // its left edge.
    const int x = std::clamp(anchor.left(), room.left(),
                             std::max(room.left(), room.right() + 1 - size.width()));
    return {x, y};
}

}  // namespace varnu
