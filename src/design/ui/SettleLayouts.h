#pragma once

class QWidget;

namespace varnu {

// Lays out at once what changed inside `changed`, and every box above it up to the page.
// Left to the event loop, a nested layout settles one level per pass, and the window is
// painted after each: a rebuilt group of six nested boxes drew four frames, three of them
// half laid out. Settled here, the next pass paints the finished page once.
void settleLayouts(QWidget* changed);

}  // namespace varnu
