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
// is resumed too if its new deadline is also reached.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    // Resumes whatever still sleeps, so no coroutine frame outlives the clock.
    ~ManualClock() override;

    QDateTime now() const override;
    std::chrono::milliseconds monotonic() const override { return m_elapsed; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;

    void advance(std::chrono::milliseconds by);
    void setNow(QDateTime wall) { m_start = wall.addMSecs(-m_elapsed.count()); }
    int sleeperCount() const { return int(m_sleepers.size()); }
    // The deadline of the earliest sleeper, relative to now (nullopt when none sleeps).
    std::optional<std::chrono::milliseconds> nextWake() const;

private:
    struct Awaiter;
    QDateTime m_start;
    std::chrono::milliseconds m_elapsed{0};
    std::multimap<std::chrono::milliseconds, std::coroutine_handle<>> m_sleepers;
};

}  // namespace varnu::test
