#pragma once

// Work moved off the caller's thread:
//
//   QCoro::Task<Big> task = onWorker<Big>([bytes] { return decodeBig(bytes); });
//   Big big = co_await std::move(task);
//
// runs the function on a worker and resumes the awaiting coroutine on its own thread, from
// that thread's event loop, with the function's value or its exception. The coroutine may
// find its owner gone when it resumes: re-check the QPointer as after any other wait.

#include <qcoro/qcorotask.h>
#include <QList>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QObject;

namespace varnu {

// Where a job runs: anything that calls it exactly once, on any thread. Empty means a
// worker of the process-wide pool. Tests pass one that holds jobs back to choose the moment.
using WorkerRunner = std::function<void(std::function<void()>)>;

// Hands `job` to `runner`, or to the process-wide pool when it is empty.
void runOn(const WorkerRunner& runner, std::function<void()> job);

// Lets go of `list` on a worker when the caller held it last: ten thousand records take
// milliseconds to free, which the caller's thread need not spend. Someone else still holding
// it frees it when they let go.
template <typename T>
void releaseOnWorker(QList<T> list, const WorkerRunner& runner = {}) {
    if (list.isEmpty() || !list.isDetached())
        return;
    runOn(runner, [list = std::move(list)]() mutable { list = QList<T>(); });
}

namespace detail {

// What one hand-off needs while the coroutine waits; lives in the coroutine frame.
struct WorkerLaunch {
    std::function<void()> job;  // runs on the worker; never throws
    WorkerRunner runner;
    // Starts the job; once it is done, the coroutine resumes from this thread's event loop.
    void start(std::coroutine_handle<> waiter);
};

// Trivially destructible on purpose: it only points into the frame.
struct WorkerAwaiter {
    WorkerLaunch* launch;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const { launch->start(waiter); }
    void await_resume() const noexcept {}
};

template <typename T>
struct WorkerOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

}  // namespace detail

template <typename T, typename F>
QCoro::Task<T> onWorker(F work, WorkerRunner runner = {}) {
    // Shared with the job, which may still hold it while this frame is gone.
    auto outcome = std::make_shared<detail::WorkerOutcome<T>>();
    detail::WorkerLaunch launch{[outcome, work = std::move(work)]() mutable {
                                    try {
                                        outcome->value.emplace(work());
                                    } catch (...) {
                                        outcome->error = std::current_exception();
                                    }
                                },
                                std::move(runner)};
    co_await detail::WorkerAwaiter{&launch};
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

}  // namespace varnu
