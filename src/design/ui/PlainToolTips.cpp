#include "design/ui/PlainToolTips.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace varnu {

void PlainToolTips::install() {
    static PlainToolTips* filter = nullptr;
    if (filter)
        return;
    filter = new PlainToolTips(qApp);
    qApp->installEventFilter(filter);
}

bool PlainToolTips::eventFilter(QObject* watched, QEvent* event) {
    // Qt polishes its tip label in the label's constructor, before the first text is set,
    // and reuses the label for later tips: the format set here holds for every text it shows.
    if (event->type() == QEvent::Polish && watched->inherits("QTipLabel")) {
        if (auto* label = qobject_cast<QLabel*>(watched))
            label->setTextFormat(Qt::PlainText);
    }
    return false;
}

}  // namespace varnu
