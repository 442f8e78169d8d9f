#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <coroutine>
#include <set>

#ifdef __linux__
#include <sys/timerfd.h>

#include <time.h>
#include <unistd.h>
#include <cerrno>
#endif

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

// One pending sleep, in the frame of `sleep`: what wakes it (a QTimer, or the notifier of a
// boot-time timer and its descriptor), who waits, and how it ended.
struct Sleep {
    QObject* timer = nullptr;
    int timerFd = -1;
    std::coroutine_handle<> waiter;
    bool cancelled = false;
    void closeTimerFd();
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

void Sleep::closeTimerFd() {
#ifdef __linux__
    if (timerFd >= 0)
        ::close(timerFd);
#endif
    timerFd = -1;
}

// A frame destroyed while asleep (its task went) takes its timer with it.
Sleep::~Sleep() {
    if (timer) {
        sleepers().pending.erase(this);
        delete timer;
    }
    closeTimerFd();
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
        auto* timer = new QTimer;
        s->timer = timer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [s] {
            sleepers().pending.erase(s);
            std::exchange(s->timer, nullptr)->deleteLater();
            s->waiter.resume();
        });
        sleepers().pending.insert(s);
        timer->start(duration);
    }
    void await_resume() const noexcept {}
};

#ifdef __linux__
// A boot-time timer: its descriptor becomes readable once the time has passed, suspended
// time included, and on waking from a suspend that outlasted it at once. Trivially
// destructible, as above; `sleep->timerFd` was opened by the caller.
struct BootTimeAwaiter {
    Sleep* sleep;
    bool await_ready() const noexcept {
        if (sleepers().closing)
            sleep->cancelled = true;
        return sleep->cancelled;
    }
    void await_suspend(std::coroutine_handle<> handle) const {
        Sleep* s = sleep;
        s->waiter = handle;
        auto* notifier = new QSocketNotifier(s->timerFd, QSocketNotifier::Read);
        s->timer = notifier;
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [s, notifier] {
            quint64 expirations = 0;
            if (::read(s->timerFd, &expirations, sizeof expirations) < 0 && errno == EAGAIN)
                return;  // woken for nothing: keep waiting
            notifier->setEnabled(false);
            sleepers().pending.erase(s);
            s->timer = nullptr;
            notifier->deleteLater();
            s->closeTimerFd();
            s->waiter.resume();
        });
        sleepers().pending.insert(s);
    }
    void await_resume() const noexcept {}
};

// A boot-time timer set `duration` ahead, or -1 when the system gives none.
int armBootTimer(std::chrono::milliseconds duration) {
    const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        return -1;
    itimerspec when{};
    when.it_value.tv_sec = time_t(duration.count() / 1000);
    when.it_value.tv_nsec = long(duration.count() % 1000) * 1000000L;
    if (::timerfd_settime(fd, 0, &when, nullptr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

}  // namespace

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration) {
    Sleep sleep;
    co_await TimerAwaiter{&sleep, duration};
    if (sleep.cancelled)
        throw Cancelled();
}

std::chrono::milliseconds SystemClock::continuous() const {
#ifdef __linux__
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return std::chrono::milliseconds(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
#endif
    return monotonic();
}

QCoro::Task<> SystemClock::sleepContinuous(std::chrono::milliseconds duration) {
#ifdef __linux__
    if (duration.count() > 0 && !sleepers().closing) {
        Sleep sleep;
        sleep.timerFd = armBootTimer(duration);
        if (sleep.timerFd >= 0) {
            co_await BootTimeAwaiter{&sleep};
            if (sleep.cancelled)
                throw Cancelled();
            co_return;
        }
    }
#endif
    // Without a boot-time timer the wait counts only the time awake.
    QCoro::Task<> awake = sleep(duration);
    co_await std::move(awake);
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
        s->closeTimerFd();
        s->cancelled = true;
        s->waiter.resume();
    }
}

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

}  // namespace varnu
