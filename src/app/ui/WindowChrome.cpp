/*
 * Gives the two windows their names, titles and sizes through one shared helper, and recognises
 * the main window by its name or, if it has none, by its title.
 */
#include "app/ui/WindowChrome.h"

#include <QWidget>

namespace varnu::WindowChrome {

namespace {
constexpr char kStyledProperty[] = "varnuChromeApplied";

void configure(QWidget* window, const char* id, const char* title, QSize minimum, QSize preferred) {
    // The property marks a window as done, so a second call cannot undo a resize.
    if (!window || window->property(kStyledProperty).toBool())
        return;
    window->setProperty(kStyledProperty, true);
    window->setObjectName(QString::fromLatin1(id));
    window->setWindowTitle(QString::fromUtf8(title));
    // A default QSize() counts as empty, so the status window gets no minimum here.
    if (!minimum.isEmpty())
        window->setMinimumSize(minimum);
    window->resize(preferred.expandedTo(minimum));
}
}  // namespace

void configureMain(QWidget* window) {
    configure(window, VarnuWindowID::kMain, kMainTitle, kMainMinimumSize, kMainDefaultSize);
}

void configureStatus(QWidget* window) {
    configure(window, VarnuWindowID::kStatus, kStatusTitle, QSize(), kStatusDefaultSize);
}

bool isMainWindow(const QWidget* window) {
    if (!window)
        return false;
    // A longer name that contains the identifier matches too.
    if (window->objectName().contains(QLatin1String(VarnuWindowID::kMain)))
        return true;
    return window->objectName().isEmpty() && window->windowTitle() == QLatin1String(kMainTitle);
}

}  // namespace varnu::WindowChrome
