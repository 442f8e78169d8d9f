/*
 * Maps a failed call's exception to the sentence a page shows. The exception_ptr overload gets at
 * the exception and passes it to the other overload, which tests its type and then its fields one
 * after another, so the order of those checks decides the wording.
 */
#include "design/BillingFailure.h"

#include "platform/Cancellation.h"
#include "platform/Deadline.h"
#include "platform/Thrown.h"
#include "wire/APIError.h"
#include "wire/WireErrorCode.h"

namespace varnu {

std::optional<QString> BillingFailure::describe(std::exception_ptr error) {
    return describeThrown<std::optional<QString>>(
        error, [](const std::exception& e) { return describe(e); },
        QStringLiteral("Something went wrong. Try again."));
}

std::optional<QString> BillingFailure::describe(const std::exception& error) {
    if (dynamic_cast<const Cancelled*>(&error))
        return std::nullopt;
    if (dynamic_cast<const DeadlineExceeded*>(&error))
        return QStringLiteral(
            "Varnu didn't answer in time. Check your connection, then try again.");
    if (const auto* api = dynamic_cast<const APIError*>(&error)) {
        // Tested ahead of the status, so a cancelled call stays silent whatever status it carries.
        if (api->isCancelled())
            return std::nullopt;
        if (api->status == 429) {
            if (api->retryAfter)
                return QStringLiteral("Too many requests. Try again in %1s.").arg(*api->retryAfter);
            return QStringLiteral("Too many requests. Try again in a minute.");
        }
        if (api->status == 401)
            return QStringLiteral("Your session ended. Sign in again to continue.");
        if (api->status == 0)
            return QStringLiteral("Can't reach Varnu. Check your connection, then try again.");
        // Comes before the two checks on 500 below, so a 503 whose code has its own sentence shows
        // that one rather than the server-trouble text.
        if (auto copy = WireErrorCode(api->code).actionableCopy())
            return *copy;
        if (api->status < 500)
            return api->displayText();
        return QStringLiteral("Varnu is having trouble right now. Try again in a moment.");
    }
    return QStringLiteral("Something went wrong. Try again.");
}

}  // namespace varnu
