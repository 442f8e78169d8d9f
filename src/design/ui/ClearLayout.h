#pragma once

#include <QLayout>
#include <QWidget>

namespace varnu {

// Takes every item out of `layout` before it is filled anew. Its widgets leave the screen at
// once and are freed when the event loop next turns, so one of them may be the button whose
// click asked for the rebuild.
inline void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace varnu
