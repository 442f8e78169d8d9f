#pragma once

#include <QStringList>
#include <QTest>

#include "design/ui/ProseView.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu::test {

// Clicks every link a prose view shows, once each (found by sweeping the view); answers the
// targets found. Text that is no link cannot be clicked open.
inline QStringList clickEveryLink(ProseView* view) {
    QStringList seen;
    for (int y = 1; y < view->height(); y += 2) {
        for (int x = 1; x < view->width(); x += 2) {
            const QString href = view->linkAt(QPointF(x, y));
            if (href.isEmpty() || seen.contains(href))
                continue;
            seen << href;
            QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, y));
        }
    }
    return seen;
}

// Records what would have been handed to the browser, for as long as it lives.
struct OpenedLinks {
    QList<QUrl> urls;
    OpenedLinks() {
        ExternalLinks::setHandler([this](const QUrl& url) { urls << url; });
    }
    ~OpenedLinks() { ExternalLinks::setHandler({}); }
};

}  // namespace varnu::test
