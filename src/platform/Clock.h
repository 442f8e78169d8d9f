#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QObject>
#include <chrono>

namespace varnu {

// Everything in the product that waits goes through a Clock, so tests can drive time.
class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time, UTC.
    virtual QDateTime now() const = 0;
    // Time since an arbitrary fixed point; never goes backwards.
    virtual std::chrono::milliseconds monotonic() const = 0;
    // Resumes the caller after `duration`. Always resumes eventually (also when the caller's
    // owner is gone), so callers re-check their owner and generation afterwards.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;

    // Time since an arbitrary fixed point that keeps counting while the computer is
    // suspended; never goes backwards. `monotonic()` stops during a suspend.
    virtual std::chrono::milliseconds continuous() const { return monotonic(); }
    // Like `sleep`, but the time the computer spends suspended counts: a wait of a minute
    // begun just before an hour's suspend ends on waking, not a minute after it.
    virtual QCoro::Task<> sleepContinuous(std::chrono::milliseconds duration) {
        return sleep(duration);
    }
};

// The real clock: wall time from the system, sleeps on QTimer; the continuous time and its
// sleeps on the boot-time clock, which counts a suspend (a timer on it that passed while the
// computer slept fires on waking).
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    std::chrono::milliseconds monotonic() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    std::chrono::milliseconds continuous() const override;
    QCoro::Task<> sleepContinuous(std::chrono::milliseconds duration) override;

    // One process-wide instance for code that has no injected clock of its own.
    static SystemClock& shared();
};

}  // namespace varnu
