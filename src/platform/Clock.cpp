#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <coroutine>
#include <set>

#include "platform/Cancellation.h"
#include "platform/SystemSleeps.h"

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

// One pending sleep, in the frame of `sleep`: its timer, who waits, and how it ended.
struct Sleep {
    QTimer* timer = nullptr;
    std::coroutine_handle<> waiter;
    bool cancelled = false;
    ~Sleep();
};

// The sleeps of every system clock: quitting ends them all.
struct Sleepers {
    std::set<Sleep*> pending;
    bool closing = false;
};

Sleepers& sleepers() {
    static Sleepers all;
    return all;
}

// A frame destroyed while asleep (its task went) takes its timer with it.
Sleep::~Sleep() {
    if (timer) {
        sleepers().pending.erase(this);
        delete timer;
    }
}

// Holds plain pointers on purpose: GCC 12 may destroy a co_await operand's temporaries
// twice, so awaiters stay trivially destructible.
struct TimerAwaiter {
    Sleep* sleep;
    std::chrono::milliseconds duration;
    bool await_ready() const noexcept {
        if (sleepers().closing)
            sleep->cancelled = true;
        return sleep->cancelled || duration.count() <= 0;
    }
    void await_suspend(std::coroutine_handle<> handle) const {
        // No context object but the timer itself: it fires even when the sleeper's owner is
        // gone, otherwise the coroutine frame would never be released.
        Sleep* s = sleep;
        s->waiter = handle;
        s->timer = new QTimer;
        s->timer->setSingleShot(true);
        s->timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(s->timer, &QTimer::timeout, s->timer, [s] {
            sleepers().pending.erase(s);
            std::exchange(s->timer, nullptr)->deleteLater();
            s->waiter.resume();
        });
        sleepers().pending.insert(s);
        s->timer->start(duration);
    }
    void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration) {
    Sleep sleep;
    co_await TimerAwaiter{&sleep, duration};
    if (sleep.cancelled)
        throw Cancelled();
}

int pendingSystemSleeps() {
    return int(sleepers().pending.size());
}

void endSystemSleeps() {
    Sleepers& all = sleepers();
    all.closing = true;
    // A woken sleeper may end others (their frames go) or start new ones (which end at
    // once): one at a time.
    while (!all.pending.empty()) {
        Sleep* s = *all.pending.begin();
        all.pending.erase(all.pending.begin());
        delete std::exchange(s->timer, nullptr);
        s->cancelled = true;
        s->waiter.resume();
    }
}

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

}  // namespace varnu
