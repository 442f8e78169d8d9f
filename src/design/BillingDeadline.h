#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "design/BillingFailure.h"
#include "platform/Clock.h"
#include "platform/Deadline.h"

namespace varnu {

// The deadline every account-centre call races (20 s for reads, 30 s for sends and for
// reloading the signed-in identity).
struct BillingDeadline {
    // Thrown when the deadline elapses first.
    using Expired = DeadlineExceeded;

    static constexpr std::chrono::seconds kRead{20};
    static constexpr std::chrono::seconds kSend{30};

    // Runs `operation` against `limit` on `clock`: its value, its own error unchanged, or
    // Expired when the clock wins; `abort` (when given) stops the losing operation so a
    // late answer never reaches the caller.
    template <typename T>
    static QCoro::Task<T> run(Clock& clock, std::chrono::milliseconds limit,
                              QCoro::Task<T> operation, std::function<void()> abort = {}) {
        return withDeadline<T>(clock, limit, std::move(operation), std::move(abort));
    }

    // Runs a read against kRead: its answer, or none with the sentence for what it threw in
    // `failure` ("Cancelled." for a cancellation, which has no sentence of its own).
    template <typename T>
    static QCoro::Task<std::optional<T>> read(Clock& clock, QCoro::Task<T> operation,
                                              QString& failure) {
        try {
            QCoro::Task<T> raced = run<T>(clock, kRead, std::move(operation));
            T answer = co_await std::move(raced);
            co_return std::optional<T>(std::move(answer));
        } catch (...) {
            failure = BillingFailure::describe(std::current_exception())
                          .value_or(QStringLiteral("Cancelled."));
        }
        co_return std::nullopt;
    }
};

}  // namespace varnu
