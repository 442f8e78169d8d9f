/*
 * Turns the way a connection ended into what to do next: wait and reconnect, reauthenticate, or
 * stop with a label. decide() classifies the close and hands retries to next(), which counts the
 * try and takes its wait from delayMs(). Nothing is stored here, so the caller must carry the
 * attempt count from one call to the next.
 */
#include "attach/ReconnectPolicy.h"

#include <algorithm>

#include "attach/CloseCodes.h"

namespace varnu {

namespace {
// The label with the agent's own words for why, when the connection sent any.
QString detailed(const QString& label, const std::optional<QString>& message) {
    if (message && !message->isEmpty())
        return label + QStringLiteral(" (") + *message + QStringLiteral(")");
    return label;
}
}  // namespace

int ReconnectPolicy::delayMs(int attempt) {
    // Returning early keeps the shift below small however large the count grows; a negative count
    // waits like 0.
    if (attempt >= 5)
        return kMaxDelayMs;
    return std::min(kFirstDelayMs << std::max(attempt, 0), kMaxDelayMs);
}

ReconnectPolicy::Decision ReconnectPolicy::next(int attempt) {
    Decision d;
    // Tries count from zero, so kMaxTries - 1 is the last attempt that still gets a delay.
    if (attempt > kMaxTries - 1) {
        d.kind = Decision::Kind::giveUp;
        return d;
    }
    d.kind = Decision::Kind::reconnect;
    d.delayMs = delayMs(attempt);
    d.attempt = attempt + 1;
    return d;
}

ReconnectPolicy::Decision ReconnectPolicy::decide(const Close& close) {
    Decision d;
    // While holding, the close is not even classified and the default Decision goes back.
    if (close.holding)
        return d;
    const CloseClass cls = CloseCodes::classify(close.numeric, close.reason, close.lastErrorCode);
    if (auto* terminal = std::get_if<CloseClass::Terminal>(&cls.value)) {
        d.kind = Decision::Kind::closed;
        d.label = detailed(terminal->label, close.lastErrorMessage);
    } else if (auto* stuck = std::get_if<CloseClass::Stuck>(&cls.value)) {
        d.kind = Decision::Kind::stuck;
        d.label = detailed(stuck->label, close.lastErrorMessage);
        d.code = stuck->code;
    } else if (cls.is<CloseClass::Retry>()) {
        d = next(close.attempt);
    } else if (cls.is<CloseClass::Reauthenticate>()) {
        // Reauthentication is offered once; a repeat after it was consumed ends as closed.
        if (!close.reauthConsumed) {
            d.kind = Decision::Kind::reauthenticate;
        } else {
            d.kind = Decision::Kind::closed;
            d.label = QStringLiteral("unauthenticated");
        }
    } else if (cls.is<CloseClass::Restart>()) {
        // Ignores close.attempt: the backoff starts over with the first delay, and the decision
        // carries attempt 1.
        d = next(0);
        d.controlPlaneRestarting = true;
    }
    return d;
}

}  // namespace varnu
