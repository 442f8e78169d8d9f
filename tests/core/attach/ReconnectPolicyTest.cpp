/*
 * Pins down what follows the end of an attach connection: try again after a delay, renew the
 * sign-in, give up, or stop with a label. The helpers build a close and the decision expected from
 * it, and a table feeds each close to decide() and compares the results. A second test leaves
 * closes aside and calls next() on its own answers, so the attempt number it returns is the state
 * that moves the schedule forward.
 */
#include "attach/ReconnectPolicy.h"

#include <gtest/gtest.h>

#include "attach/CloseCodes.h"

namespace varnu {
namespace {

using Decision = ReconnectPolicy::Decision;
using DecisionKind = Decision::Kind;

// Here attempt is the number of the try about to be made, one above the count in the close: a
// close with attempt 2 expects reconnect(3, ...).
Decision reconnect(int attempt, int delayMs, bool restarting = false) {
    Decision d;
    d.kind = DecisionKind::reconnect;
    d.attempt = attempt;
    d.delayMs = delayMs;
    d.controlPlaneRestarting = restarting;
    return d;
}

Decision over(DecisionKind kind, QString label, int code = 0) {
    Decision d;
    d.kind = kind;
    d.label = std::move(label);
    d.code = code;
    return d;
}

// The defaults describe a first drop with no reason, no error and no sign-in renewal used up, so a
// row spells out just what sets it apart.
ReconnectPolicy::Close closeOf(int numeric, std::optional<QString> reason = {},
                               std::optional<QString> errorCode = {},
                               std::optional<QString> errorMessage = {}, int attempt = 0,
                               bool reauthConsumed = false, bool holding = false) {
    ReconnectPolicy::Close c;
    c.numeric = numeric;
    c.reason = std::move(reason);
    c.lastErrorCode = std::move(errorCode);
    c.lastErrorMessage = std::move(errorMessage);
    c.attempt = attempt;
    c.reauthConsumed = reauthConsumed;
    c.holding = holding;
    return c;
}

TEST(ReconnectPolicy, DecidesFromTheCloseAlone) {
    const std::optional<QString> none;
    struct Case {
        const char* what;
        ReconnectPolicy::Close close;
        Decision expected;
    };
    // Some rows differ in one input to show which one wins. 4404 alone closes with a label, but
    // with holding set it yields a default Decision. The error code session_gone turns a 1006,
    // otherwise retried, into stuck with code 4500. An empty error message adds no parentheses to
    // the label.
    const std::vector<Case> cases = {
        {"a plain drop retries after half a second", closeOf(1006), reconnect(1, 500)},
        {"the third drop in a row waits longer", closeOf(1006, none, none, none, 2),
         reconnect(3, 2000)},
        {"an offline agent retries", closeOf(4503), reconnect(1, 500)},
        {"the tries are spent", closeOf(1006, none, none, none, 6), over(DecisionKind::giveUp, {})},
        {"a restarting service starts the tries over", closeOf(1012, none, none, none, 5),
         reconnect(1, 500, true)},
        {"a restart named in the reason", closeOf(1000, QString(" control-plane restarting ")),
         reconnect(1, 500, true)},
        {"a refused token refreshes once", closeOf(4401), over(DecisionKind::reauthenticate, {})},
        {"a second refusal ends it", closeOf(4401, none, none, none, 0, true),
         over(DecisionKind::closed, "unauthenticated")},
        {"a final close keeps the agent's words",
         closeOf(4403, none, QString("forbidden"), QString("not yours")),
         over(DecisionKind::closed, "forbidden (not yours)")},
        {"a final close without words", closeOf(4404),
         over(DecisionKind::closed, "workspace not found")},
        {"a lost PTY is stuck", closeOf(1006, none, QString("session_gone"), QString("")),
         over(DecisionKind::stuck, CloseCodes::label(4500), 4500)},
        {"a missing agent user is stuck with the message",
         closeOf(4412, none, none, QString("ask an admin")),
         over(DecisionKind::stuck, CloseCodes::label(4412) + " (ask an admin)", 4412)},
        {"a session held elsewhere stays as it is", closeOf(4404, none, none, none, 0, false, true),
         Decision{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReconnectPolicy::decide(c.close), c.expected) << c.what;
}

TEST(ReconnectPolicy, BackoffDoublesUpToTenSecondsForSixTries) {
    std::vector<int> delays;
    int attempt = 0;
    // Each answer's attempt is the next input: 0 gives try 1 after 500 ms, 5 gives try 6 after
    // 10000 ms, and 6 gives giveUp, which ends the loop.
    for (;;) {
        const Decision next = ReconnectPolicy::next(attempt);
        if (next.kind == DecisionKind::giveUp)
            break;
        // Must be an ASSERT: another kind need not advance attempt, and the loop could then go on
        // without end.
        ASSERT_EQ(next.kind, DecisionKind::reconnect);
        EXPECT_EQ(next.attempt, attempt + 1);
        delays.push_back(next.delayMs);
        attempt = next.attempt;
    }
    // Doubling alone would make the sixth delay 16000, so the last entry shows the cap at work.
    EXPECT_EQ(delays, (std::vector<int>{500, 1000, 2000, 4000, 8000, 10000}));
    // Starting from 500, the 23rd doubling already passes the range of a 32-bit int.
    EXPECT_EQ(ReconnectPolicy::delayMs(40), ReconnectPolicy::kMaxDelayMs);  // no overflow
}

}  // namespace
}  // namespace varnu
