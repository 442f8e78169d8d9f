#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <coroutine>
#include <map>
#include <optional>

#include "platform/Clock.h"

namespace varnu::test {

// A clock whose time moves only when a test says so. Sleepers resume, in deadline order,
// when `advance` passes their deadline; a sleeper that sleeps again inside the same advance
// is resumed too if its new deadline is also reached. `suspend` plays the computer
// sleeping: the wall and continuous times move, the monotonic time does not, and only the
// continuous sleepers whose deadline passed resume.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    // Resumes whatever still sleeps, so no coroutine frame outlives the clock.
    ~ManualClock() override;

    QDateTime now() const override;
    std::chrono::milliseconds monotonic() const override { return m_elapsed; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    std::chrono::milliseconds continuous() const override { return m_elapsed + m_suspended; }
    QCoro::Task<> sleepContinuous(std::chrono::milliseconds duration) override;

    void advance(std::chrono::milliseconds by);
    // The computer sleeps for `by`, then wakes.
    void suspend(std::chrono::milliseconds by);
    void setNow(QDateTime wall) { m_start = wall.addMSecs(-continuous().count()); }
    int sleeperCount() const { return int(m_sleepers.size() + m_continuousSleepers.size()); }
    // The deadline of the earliest sleeper, relative to now (nullopt when none sleeps).
    std::optional<std::chrono::milliseconds> nextWake() const;

private:
    using Sleepers = std::multimap<std::chrono::milliseconds, std::coroutine_handle<>>;
    struct Awaiter;
    // The earliest sleeper of either kind, as a monotonic deadline; end() when none sleeps.
    std::pair<Sleepers*, Sleepers::iterator> earliest();
    QDateTime m_start;
    std::chrono::milliseconds m_elapsed{0};
    std::chrono::milliseconds m_suspended{0};
    Sleepers m_sleepers;            // by monotonic deadline
    Sleepers m_continuousSleepers;  // by continuous deadline
};

}  // namespace varnu::test
