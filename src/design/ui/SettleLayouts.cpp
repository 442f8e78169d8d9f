#include "design/ui/SettleLayouts.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace varnu {

void settleLayouts(QWidget* changed) {
    if (!changed || !changed->isVisible())
        return;
    // The innermost first: each box is measured from children already laid out. Listed
    // parents before children, the list read backwards gives every child before its parent.
    const QList<QWidget*> inside = changed->findChildren<QWidget*>();
    for (auto it = inside.crbegin(); it != inside.crend(); ++it) {
        QWidget* w = *it;
        if (w->layout() && !w->isHidden() && !w->isWindow())
            w->layout()->activate();
    }
    for (QWidget* w = changed; w; w = w->parentWidget()) {
        if (QLayout* layout = w->layout())
            layout->activate();
        // The page's scroll area fits its content to the new height now, not on a pass of
        // its own.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(area, &request);
            return;
        }
        if (w->isWindow())
            return;
    }
}

}  // namespace varnu
