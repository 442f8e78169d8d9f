#include "platform/Worker.h"

#include <QObject>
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

void WorkerLaunch::start(std::coroutine_handle<> waiter) {
    // Made on the awaiting thread, so the call posted to it runs there; it stays alive until
    // that call, which is the only one that resumes the coroutine.
    QObject* home = new QObject;
    auto finish = [job = std::move(job), home, waiter]() mutable {
        job();
        QMetaObject::invokeMethod(
            home,
            [home, waiter] {
                home->deleteLater();
                waiter.resume();
            },
            Qt::QueuedConnection);
    };
    runOn(runner, std::move(finish));
}

}  // namespace varnu::detail
