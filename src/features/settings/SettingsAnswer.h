#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <exception>
#include <optional>

#include "features/settings/SettingsDeadline.h"
#include "platform/Clock.h"

namespace varnu {

// What one settings call came back with: its answer, or else the sentence that says why not.
template <typename T>
struct SettingsAnswer {
    std::optional<T> answer;
    QString failure;
};

// Runs one control-plane call of the settings against the settings' deadline and catches what
// it throws, worded by `describe` (`SettingsModel::describe`, unless a model words its
// failures itself), so no failure leaves the model that shows it.
template <typename T>
QCoro::Task<SettingsAnswer<T>> askSettings(Clock& clock, QCoro::Task<T> call,
                                           QString (*describe)(std::exception_ptr)) {
    SettingsAnswer<T> out;
    try {
        QCoro::Task<T> raced =
            SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(call));
        out.answer = co_await std::move(raced);
    } catch (...) {
        out.failure = describe(std::current_exception());
    }
    co_return out;
}

}  // namespace varnu
