/*
 * Wraps a widget in a frameless scroll area that fits it to the viewport.
 */
#include "design/ui/ScrollPage.h"

#include <QScrollArea>

namespace varnu::ScrollPage {

QScrollArea* around(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // Cleared after setWidget(), which turns the content's background filling on.
    content->setAutoFillBackground(false);
    return scroll;
}

}  // namespace varnu::ScrollPage
