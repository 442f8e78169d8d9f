#pragma once

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

#include "support/DevServerFixture.h"

namespace varnu::test {

// The outcome of a task started by `startTask`, filled in when it finishes.
template <typename T>
struct TaskProbe {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;

    // Rethrows the task's error, or answers its value.
    Value get() const {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
};

namespace detail {
template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<TaskProbe<T>> probe) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            probe->value.emplace();
        } else {
            probe->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        probe->error = std::current_exception();
    }
    probe->done = true;
}
}  // namespace detail

// Starts a task without waiting for it (several may run at once).
template <typename T>
std::shared_ptr<TaskProbe<T>> startTask(QCoro::Task<T> task) {
    auto probe = std::make_shared<TaskProbe<T>>();
    detail::collect<T>(std::move(task), probe);
    return probe;
}

// Runs a task to its end, pumping the event loop for real sockets; rethrows its error.
template <typename T>
typename TaskProbe<T>::Value runTask(QCoro::Task<T> task, int timeoutMs = 10000) {
    auto probe = startTask(std::move(task));
    if (!spinUntil([&] { return probe->done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    return probe->get();
}

}  // namespace varnu::test
