#pragma once

#include <QLayout>
#include <QPointer>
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

// Takes `widget` off the screen and out of the tree at once (nothing finds it any more) and
// frees it when the event loop next turns, as it may hold the button whose click asked for
// this; `widget` is left null.
inline void dropLater(QPointer<QWidget>& widget) {
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
    widget = nullptr;
}

}  // namespace varnu
