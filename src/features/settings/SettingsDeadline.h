#pragma once

#include <qcoro/qcorotask.h>
#include <chrono>

#include "design/BillingLoad.h"
#include "platform/Clock.h"
#include "platform/Deadline.h"

namespace varnu {

// The load state of one piece of settings data a view shows: loaded with its value, failed
// with a sentence (SettingsModel::describe), idle until asked, loading while in flight.
template <typename T>
using SettingsLoad = BillingLoad<T>;

// The race every control-plane call of the settings runs: the call against the clock, the
// first to end decides. A late answer of the loser is dropped. The clock counts the time the
// computer spends suspended: a call left waiting across a suspend has used up its time.
struct SettingsDeadline {
    // Thrown when the clock wins; it carries nothing the person reads.
    using Expired = DeadlineExceeded;

    static constexpr std::chrono::seconds kCall{20};
    // Deleting an account or an organisation.
    static constexpr std::chrono::seconds kDelete{60};
    // The reload after switching organisation.
    static constexpr std::chrono::seconds kSwitchReload{30};

    template <typename T>
    static QCoro::Task<T> run(Clock& clock, std::chrono::milliseconds limit,
                              QCoro::Task<T> operation) {
        return withDeadline<T>(clock, limit, std::move(operation), {}, DeadlineTime::continuous);
    }
};

}  // namespace varnu
