/*
 * Combines the application's state with the shown and minimised state of the widget's window into
 * one bool and hands it to a callback. Application changes and filtered window events both lead to
 * report(), which works out visible() afresh, so the callback can get the same value twice
 * running.
 */
#include "attach/ui/AppVisibilityWatch.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace varnu {

AppVisibilityWatch::AppVisibilityWatch(QWidget* widget, std::function<void(bool visible)> report)
    : QObject(widget), m_widget(widget), m_report(std::move(report)) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppVisibilityWatch::report);
}

bool AppVisibilityWatch::visible() const {
    if (QGuiApplication::applicationState() == Qt::ApplicationHidden)
        return false;
    const QWidget* w = m_widget->window();
    return w && w->isVisible() && !w->isMinimized();
}

void AppVisibilityWatch::watchWindow() {
    QWidget* window = m_widget->window();
    if (window == m_window)
        return;
    // A window destroyed meanwhile has already nulled this QPointer and taken its filter with it.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_window->installEventFilter(this);
}

void AppVisibilityWatch::report() {
    if (m_report)
        m_report(visible());
}

bool AppVisibilityWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && (event->type() == QEvent::WindowStateChange ||
                                event->type() == QEvent::Hide || event->type() == QEvent::Show))
        report();
    return QObject::eventFilter(watched, event);
}

}  // namespace varnu
