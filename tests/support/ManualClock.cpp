/*
 * Runs coroutines on time that moves by hand. A sleep stores its coroutine handle in one of two
 * maps sorted by deadline, and advance, suspend or the destructor takes handles out and resumes
 * them on the caller's stack. Elapsed and suspended time are kept apart: monotonic sleeps count
 * the first, continuous ones the sum of both. A handle is erased before it is resumed, because the
 * coroutine may start another sleep and change the maps.
 */
#include "support/ManualClock.h"

#include <QTimeZone>
#include <tuple>

namespace varnu::test {

struct ManualClock::Awaiter {
    ManualClock* clock;
    std::chrono::milliseconds deadline;
    bool continuous;
    bool await_ready() const noexcept {
        // A deadline already reached, as with a zero or negative duration, goes on without
        // suspending and enters no map.
        return deadline <= (continuous ? clock->continuous() : clock->m_elapsed);
    }
    void await_suspend(std::coroutine_handle<> h) const {
        (continuous ? clock->m_continuousSleepers : clock->m_sleepers).emplace(deadline, h);
    }
    void await_resume() const noexcept {}
};

ManualClock::ManualClock(QDateTime start) : m_start(std::move(start)) {}

ManualClock::~ManualClock() {
    // Time stands still here, so a coroutine that sleeps again is put back and resumed again,
    // until both maps are empty.
    for (auto [list, it] = earliest(); list; std::tie(list, it) = earliest()) {
        auto handle = it->second;
        list->erase(it);
        handle.resume();
    }
}

QDateTime ManualClock::now() const {
    return m_start.addMSecs(continuous().count());
}

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds duration) {
    co_await Awaiter{this, m_elapsed + std::max(duration, std::chrono::milliseconds(0)), false};
}

QCoro::Task<> ManualClock::sleepContinuous(std::chrono::milliseconds duration) {
    co_await Awaiter{this, continuous() + std::max(duration, std::chrono::milliseconds(0)), true};
}

// Compares both kinds on the monotonic line: a continuous deadline of 10 s after 4 s of suspension
// counts as 6 s and comes before a plain one at 7 s. On a tie the plain sleeper goes first.
std::pair<ManualClock::Sleepers*, ManualClock::Sleepers::iterator> ManualClock::earliest() {
    const bool plain = !m_sleepers.empty();
    const bool counting = !m_continuousSleepers.empty();
    if (!plain && !counting)
        return {nullptr, {}};
    // A continuous deadline, seen on the monotonic line while the computer stays awake.
    if (counting &&
        (!plain || m_continuousSleepers.begin()->first - m_suspended < m_sleepers.begin()->first))
        return {&m_continuousSleepers, m_continuousSleepers.begin()};
    return {&m_sleepers, m_sleepers.begin()};
}

void ManualClock::advance(std::chrono::milliseconds by) {
    const auto target = m_elapsed + by;
    for (auto [list, it] = earliest(); list; std::tie(list, it) = earliest()) {
        const auto deadline = list == &m_continuousSleepers ? it->first - m_suspended : it->first;
        if (deadline > target)
            break;
        // Set before the resume so the coroutine measures its next sleep from its own deadline:
        // under a first advance of 5 s, one that keeps sleeping 2 s wakes at 2 s and 4 s. The max
        // keeps time from running backwards.
        m_elapsed = std::max(m_elapsed, deadline);
        auto handle = it->second;
        list->erase(it);
        handle.resume();
    }
    m_elapsed = target;
}

void ManualClock::suspend(std::chrono::milliseconds by) {
    // Nothing runs while the computer sleeps: the time passes first, then whoever's
    // continuous deadline it passed wakes, in deadline order.
    m_suspended += by;
    while (!m_continuousSleepers.empty() && m_continuousSleepers.begin()->first <= continuous()) {
        auto handle = m_continuousSleepers.begin()->second;
        m_continuousSleepers.erase(m_continuousSleepers.begin());
        handle.resume();
    }
}

std::optional<std::chrono::milliseconds> ManualClock::nextWake() const {
    auto* self = const_cast<ManualClock*>(this);
    auto [list, it] = self->earliest();
    if (!list)
        return std::nullopt;
    return (list == &m_continuousSleepers ? it->first - m_suspended : it->first) - m_elapsed;
}

}  // namespace varnu::test
