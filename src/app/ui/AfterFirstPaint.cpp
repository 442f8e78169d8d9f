/*
 * Puts start-up work off until a window has drawn. A watch object, owned by the window, filters
 * the window's events and queues the work on the event loop at the first paint event or when the
 * time limit runs out, whichever comes first. If the window is destroyed before the work has run,
 * the watch's destructor passes it to the application object instead.
 */
#include "app/ui/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace varnu {

namespace {

class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> work, std::chrono::milliseconds latest)
        : QObject(window), m_work(std::move(work)) {
        window->installEventFilter(this);
        QTimer::singleShot(latest, this, [this] { post(); });
    }

    ~FirstPaintWatch() override {
        // Still set even when post() has queued its call but that call has not run: Qt drops calls
        // queued to a destroyed object.
        if (m_work)
            QMetaObject::invokeMethod(qApp, std::move(m_work), Qt::QueuedConnection);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window paints before its children, all in one pass: queued, the work runs
        // once the whole pass is done.
        if (event->type() == QEvent::Paint)
            post();
        return QObject::eventFilter(watched, event);
    }

private:
    void post() {
        if (m_posted)
            return;
        m_posted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Emptied before the call, since the work may destroy the window and this watch
                // with it; the destructor then finds nothing to queue again.
                std::function<void()> work = std::move(m_work);
                m_work = nullptr;
                deleteLater();
                work();
            },
            Qt::QueuedConnection);
    }

    std::function<void()> m_work;
    bool m_posted = false;
};

}  // namespace

void afterFirstPaint(QWidget* window, std::function<void()> work,
                     std::chrono::milliseconds latest) {
    if (!work)
        return;
    if (window)
        new FirstPaintWatch(window, std::move(work), latest);
    else
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

}  // namespace varnu
