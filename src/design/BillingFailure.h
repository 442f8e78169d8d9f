#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace varnu {

// The one sentence a page shows for a failed call.
struct BillingFailure {
    // Nothing for a cancellation (a cancelled task, or a call that ended as "cancelled"):
    // cancellation is silent, never "Can't reach Varnu". Otherwise, first match wins:
    // deadline, then by HTTP status (429, 401, 0), the server code's own sentence, the
    // error's display text below 500, a generic server-trouble sentence from 500.
    static std::optional<QString> describe(std::exception_ptr error);
    static std::optional<QString> describe(const std::exception& error);
};

}  // namespace varnu
