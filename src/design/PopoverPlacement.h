#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace varnu {

// Where a popover goes for the control it is anchored to (all in global coordinates): on
// its preferred side of the anchor, leading edges aligned, flipped to the other side when
// that side has no room, and moved along both axes so it stays inside the anchor's window
// (or, when it is bigger than the window, inside the window's screen).
struct PopoverPlacement {
    enum class Side { below, above };

    static QPoint place(const QRect& anchor, QSize size, const QRect& window, const QRect& screen,
                        int gap, Side preferred = Side::below);
};

}  // namespace varnu
