/*
 * Runs the browser trip for one provider, then reads the account's links and turns both answers
 * into at most one sentence. A cancelled trip or a result other than "ok" ends the flow before the
 * list is read.
 */
#include "features/auth/SsoLinkFlow.h"

#include "features/auth/AuthService.h"

namespace varnu {

// The provider is taken by value, so the coroutine still holds its id and label after each wait.
QCoro::Task<std::optional<SsoSay>> SsoLinkFlow::connect(AuthService& service,
                                                        SsoProvider provider) {
    auto trip = service.ssoLinkTrip(provider.id);
    const SsoLinkAttempt attempt = co_await std::move(trip);
    if (attempt.cancelled)
        co_return std::nullopt;
    if (attempt.result != u"ok")
        co_return SsoCopy::linkResult(attempt.result, provider.label);
    bool listed = false;
    // Guards the list read alone; an exception from the trip itself passes to the caller.
    try {
        auto read = service.ssoLinks();
        const SsoLinks links = co_await std::move(read);
        for (const SsoLinkRow& row : links.links)
            listed = listed || row.provider == provider.id;
    } catch (...) {
        co_return SsoSay{QStringLiteral("Varnu couldn’t check whether ") + provider.label +
                             QStringLiteral(" is now connected. Press Refresh to see what this "
                                            "account is connected to."),
                         std::nullopt};
    }
    // The browser said yes, but the account does not list it: say what the list says.
    co_return SsoCopy::linkResult(
        listed ? QStringLiteral("ok") : QStringLiteral("unreadable_callback"), provider.label);
}

}  // namespace varnu
