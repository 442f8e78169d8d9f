#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <coroutine>

namespace varnu {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

std::chrono::milliseconds SystemClock::monotonic() const {
    static QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return std::chrono::milliseconds(origin.elapsed());
}

namespace {

struct TimerAwaiter {
    std::chrono::milliseconds duration;
    bool await_ready() const noexcept { return duration.count() <= 0; }
    void await_suspend(std::coroutine_handle<> handle) const {
        // No context object: the timer must fire even when the sleeper's owner is gone,
        // otherwise the coroutine frame would never be released.
        QTimer::singleShot(duration, Qt::PreciseTimer, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration) {
    co_await TimerAwaiter{duration};
}

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

}  // namespace varnu
