#pragma once

#include <QList>

class QWidget;

namespace varnu {

// Keyboard focus that follows a page as it is drawn rather than the order its widgets were
// made in: a page that builds parts of itself late (after a load, on every change) would
// otherwise have those parts reached last, and a control that goes busy or away would hand
// the focus to whatever was made after it, anywhere in the window.
namespace ReadingOrder {

// The controls inside `root` that Tab can reach, row by row from the top and each row from
// the leading edge; controls whose heights overlap the first of a row share that row. `also`
// is placed too, reachable or not (the control that is giving the focus up).
QList<QWidget*> controls(QWidget* root, QWidget* also = nullptr);

// Moves the focus from the focused control inside `root` to the next (or previous) one in
// reading order, scrolling it into view. Past the last (or first) one the focus leaves `root`
// for the next control of the window's own chain, unless the focused control is giving the
// focus up (disabled or hidden): then it goes back a step and stays in `root`. False when
// nothing took the focus.
bool step(QWidget* root, bool next);

}  // namespace ReadingOrder
}  // namespace varnu
