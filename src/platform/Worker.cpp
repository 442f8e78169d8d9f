#include "platform/Worker.h"

#include <QCoreApplication>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QThreadPool>

namespace varnu {

void runOn(const WorkerRunner& runner, std::function<void()> job) {
    if (runner)
        runner(std::move(job));
    else
        QThreadPool::globalInstance()->start(std::move(job));
}

}  // namespace varnu

namespace varnu::detail {

namespace {

// The hand-offs of the UI thread whose coroutine has not resumed yet, by the object its
// resumption is posted to. The application's end waits for the pool and resumes them: a
// coroutine never resumed would keep its frames, and those of every task awaiting it, for
// ever. Each finds its owner gone (the app has torn its services down by then) and ends.
QSet<QObject*>& pendingWorkerHomes() {
    static QSet<QObject*> homes;
    return homes;
}

void resumePendingWorkerHomes() {
    QThreadPool::globalInstance()->waitForDone();
    while (!pendingWorkerHomes().isEmpty()) {
        QObject* home = *pendingWorkerHomes().cbegin();
        pendingWorkerHomes().remove(home);
        QCoreApplication::sendPostedEvents(home, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(home, QEvent::DeferredDelete);
    }
}

bool onApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void WorkerLaunch::start(std::coroutine_handle<> waiter) {
    // Made on the awaiting thread, so the call posted to it runs there; it stays alive until
    // that call, which is the only one that resumes the coroutine.
    QObject* home = new QObject;
    const bool tracked = onApplicationThread();
    if (tracked) {
        static const bool installed = [] {
            qAddPostRoutine(resumePendingWorkerHomes);
            return true;
        }();
        Q_UNUSED(installed);
        pendingWorkerHomes().insert(home);
    }
    auto finish = [job = std::move(job), home, waiter, tracked]() mutable {
        job();
        QMetaObject::invokeMethod(
            home,
            [home, waiter, tracked] {
                if (tracked)
                    pendingWorkerHomes().remove(home);
                home->deleteLater();
                waiter.resume();
            },
            Qt::QueuedConnection);
    };
    runOn(runner, std::move(finish));
}

}  // namespace varnu::detail
