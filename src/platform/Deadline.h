#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "platform/Clock.h"

namespace varnu {

// Thrown by withDeadline when the clock wins the race.
class DeadlineExceeded : public std::runtime_error {
public:
    explicit DeadlineExceeded(std::chrono::milliseconds after)
        : std::runtime_error("deadline exceeded"), after(after) {}
    std::chrono::milliseconds after;
};

// Which time a deadline counts: only the time the computer is awake, or suspended time too.
enum class DeadlineTime { awake, continuous };

namespace detail {

template <typename T>
struct DeadlineRace {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool done = false;
    bool timedOut = false;
    std::optional<Value> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void finish() {
        done = true;
        if (auto h = std::exchange(waiter, nullptr))
            h.resume();
    }
};

// Holds a plain pointer on purpose: GCC 12 may destroy a co_await operand's temporaries
// twice, so awaiters stay trivially destructible.
template <typename T>
struct DeadlineAwaiter {
    DeadlineRace<T>* race;
    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> h) const noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

template <typename T>
QCoro::Task<> runWork(std::shared_ptr<DeadlineRace<T>> race, QCoro::Task<T> work) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            if (!race->done)
                race->value.emplace();
        } else {
            auto result = co_await std::move(work);
            if (!race->done)
                race->value.emplace(std::move(result));
        }
    } catch (...) {
        if (!race->done)
            race->error = std::current_exception();
    }
    if (!race->done)
        race->finish();
}

template <typename T>
QCoro::Task<> runTimer(std::shared_ptr<DeadlineRace<T>> race, Clock& clock,
                       std::chrono::milliseconds limit, std::function<void()> abortWork,
                       DeadlineTime time) {
    QCoro::Task<> wait =
        time == DeadlineTime::continuous ? clock.sleepContinuous(limit) : clock.sleep(limit);
    co_await std::move(wait);
    if (race->done)
        co_return;
    race->timedOut = true;
    race->finish();
    // The caller has already moved on; stop the loser so it frees what it holds.
    if (abortWork)
        abortWork();
}

}  // namespace detail

// Races `work` against `limit` on `clock`. The first to finish wins: the work's value or
// error is returned, or DeadlineExceeded is thrown and `abortWork` (if given) is called so
// the losing request stops. A late answer is dropped. The limit counts the time the computer
// is awake unless `time` says continuous.
template <typename T>
QCoro::Task<T> withDeadline(Clock& clock, std::chrono::milliseconds limit, QCoro::Task<T> work,
                            std::function<void()> abortWork = {},
                            DeadlineTime time = DeadlineTime::awake) {
    auto race = std::make_shared<detail::DeadlineRace<T>>();
    detail::runWork<T>(race, std::move(work));
    if (!race->done)
        detail::runTimer<T>(race, clock, limit, std::move(abortWork), time);
    co_await detail::DeadlineAwaiter<T>{race.get()};
    if (race->timedOut)
        throw DeadlineExceeded(limit);
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}

}  // namespace varnu
