/*
 * Moves a scroll bar only when needed: value 100, extent 50, span 140 to 170 gives 120.
 */
#include "features/files/ui/BringIntoView.h"

#include <QScrollBar>

namespace varnu {

void bringIntoView(QScrollBar* bar, int from, int to, int extent) {
    if (from < bar->value())
        bar->setValue(from);
    else if (to > bar->value() + extent)
        bar->setValue(to - extent);
}

}  // namespace varnu
