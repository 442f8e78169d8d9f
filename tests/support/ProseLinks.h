#pragma once

#include <QStringList>
#include <QTest>
#include <functional>

#include "design/ui/ProseView.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu::test {

// Clicks every link shown in `area` of a view, once each (found by sweeping it with
// `linkAt`); answers the targets found. Text that is no link cannot be clicked open.
inline QStringList clickEveryLink(QWidget* view, const QRect& area,
                                  const std::function<QString(QPoint)>& linkAt) {
    QStringList seen;
    for (int y = area.top() + 1; y < area.bottom(); y += 2) {
        for (int x = area.left() + 1; x < area.right(); x += 2) {
            const QString href = linkAt(QPoint(x, y));
            if (href.isEmpty() || seen.contains(href))
                continue;
            seen << href;
            QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, y));
        }
    }
    return seen;
}

inline QStringList clickEveryLink(ProseView* view) {
    return clickEveryLink(view, view->rect(), [view](QPoint at) { return view->linkAt(at); });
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
