#pragma once

class QScrollBar;

namespace varnu {

// Scrolls `bar` the least it takes to show the span from `from` to `to` (content coordinates)
// in a view `extent` long: back to the span's start when it begins above or left of the view,
// else on to its end when it runs past the view's far edge.
void bringIntoView(QScrollBar* bar, int from, int to, int extent);

}  // namespace varnu
