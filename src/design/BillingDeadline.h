#pragma once

#include <qcoro/qcorotask.h>
#include <chrono>
#include <functional>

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
};

}  // namespace varnu
