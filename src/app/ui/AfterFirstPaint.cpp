#include "app/ui/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace varnu {

namespace {

class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> work)
        : QObject(window), m_work(std::move(work)) {
        window->installEventFilter(this);
    }

    ~FirstPaintWatch() override {
        if (m_work)
            QMetaObject::invokeMethod(qApp, std::move(m_work), Qt::QueuedConnection);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_posted) {
            m_posted = true;
            // The window paints before its children, all in one pass: queued, the work
            // runs once the whole pass is done.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    std::function<void()> work = std::move(m_work);
                    m_work = nullptr;
                    deleteLater();
                    work();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_work;
    bool m_posted = false;
};

}  // namespace

void afterFirstPaint(QWidget* window, std::function<void()> work) {
    if (!work)
        return;
    if (window)
        new FirstPaintWatch(window, std::move(work));
    else
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

}  // namespace varnu
