#pragma once

// Starting a coroutine from a fuzz target and reading its outcome once it has finished
// (the targets drive time and sockets themselves, so a task may finish later).

#include <qcoro/qcorotask.h>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace varnu::fuzz {

template <typename T>
struct TaskOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;
};

namespace detail {
template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
}  // namespace detail

template <typename T>
std::shared_ptr<TaskOutcome<T>> startTask(QCoro::Task<T> task) {
    auto outcome = std::make_shared<TaskOutcome<T>>();
    detail::collect<T>(std::move(task), outcome);
    return outcome;
}

}  // namespace varnu::fuzz
