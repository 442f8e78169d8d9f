#include "support/ManualClock.h"

#include <QTimeZone>

namespace varnu::test {

struct ManualClock::Awaiter {
    ManualClock* clock;
    std::chrono::milliseconds deadline;
    bool await_ready() const noexcept { return deadline <= clock->m_elapsed; }
    void await_suspend(std::coroutine_handle<> h) const { clock->m_sleepers.emplace(deadline, h); }
    void await_resume() const noexcept {}
};

ManualClock::ManualClock(QDateTime start) : m_start(std::move(start)) {}

ManualClock::~ManualClock() {
    while (!m_sleepers.empty()) {
        auto handle = m_sleepers.begin()->second;
        m_sleepers.erase(m_sleepers.begin());
        handle.resume();
    }
}

QDateTime ManualClock::now() const {
    return m_start.addMSecs(m_elapsed.count());
}

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds duration) {
    co_await Awaiter{this, m_elapsed + std::max(duration, std::chrono::milliseconds(0))};
}

void ManualClock::advance(std::chrono::milliseconds by) {
    const auto target = m_elapsed + by;
    while (!m_sleepers.empty() && m_sleepers.begin()->first <= target) {
        auto it = m_sleepers.begin();
        m_elapsed = std::max(m_elapsed, it->first);
        auto handle = it->second;
        m_sleepers.erase(it);
        handle.resume();
    }
    m_elapsed = target;
}

std::optional<std::chrono::milliseconds> ManualClock::nextWake() const {
    if (m_sleepers.empty())
        return std::nullopt;
    return m_sleepers.begin()->first - m_elapsed;
}

}  // namespace varnu::test
