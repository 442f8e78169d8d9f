/*
 * Pins the exact sentences a user reads when a session command is refused, times out or breaks
 * off, so a change of wording has to be made here as well. One table feeds errors through
 * sessionCommandFailureText, a second test drops the host record to show where the machine's name
 * comes from, and a third ties each timeout sentence to the length sessionCommandDeadline returns.
 * The functions are called directly with a context from the shared fixture. No state passes
 * between the tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "SessionFixtures.h"
#include "features/session_controls/SessionOutcomeTexts.h"

namespace varnu {
namespace {

using test::sessionContext;
using C = SessionCommand;

// The status picks the group of sentences and the code refines it within that group. Under 409,
// for instance, not_resumable and terminate_unconfirmed have sentences of their own, while an
// empty code or Not_Terminal, whose capitals keep it from matching not_terminal, gets the general
// one about a changed state.
TEST(SessionOutcomeTexts, FailureByStatusAndCode) {
    struct Row {
        C command;
        APIError error;
        QString text;
    };
    // WorkspaceActionsModelTest expects the same words as the hint of the disabled Delete row, so
    // both places change together.
    const QString stillLive =
        "This session is still live, so a plain delete is refused. Use Kill to stop it and "
        "remove it in one step.";
    // Optional parts of the error change the sentence. A 429 with 30 says "Try again in 30s",
    // without it "Give it a moment"; a 422 places the server's message between its two sentences.
    // A status with no group, such as 500, shows "internal: boom" from code and message, and 418
    // with an empty code shows the last argument, agent_busy.
    const Row rows[] = {
        {C::terminate, APIError(0, "transport", "Connection refused"),
         "Can't reach Varnu — stop never left this machine. Check your connection and try again."},
        {C::resume, APIError(400, "invalid_body"),
         "Varnu sent resume in a shape this server didn't accept, so nothing was applied. Update "
         "the app if an update is waiting; otherwise this is a bug worth reporting."},
        {C::kill, APIError(403, "no_account_membership"),
         "You're not a member of this workspace's account any more. Switch accounts, or ask an "
         "owner to re-invite you."},
        {C::restart, APIError(403, "forbidden"),
         "Your role in this account can't restart a workspace. Ask an owner or admin to do it."},
        // A code only counts under its own status.
        {C::del, APIError(403, "not_terminal"),
         "Your role in this account can't delete a workspace. Ask an owner or admin to do it."},
        {C::del, APIError(404, "workspace_not_found"),
         "This workspace isn't there any more — it was deleted, or it belongs to an account "
         "you're no longer in. Refresh the list."},
        {C::resume, APIError(409, "not_resumable"),
         "Resume only works on a failed session, and the server says this one isn't failed any "
         "more. Refresh the list to see where it got to."},
        // Whatever the command was.
        {C::kill, APIError(409, "not_terminal"), stillLive},
        {C::terminate, APIError(409, "terminate_unconfirmed"),
         "devbox.lan didn't confirm the session closed, so the CLI may still be running there — "
         "nothing was removed. Try again in a moment, or use Kill to take the row off anyway: the "
         "session then shows up under the host as an orphan you can close."},
        {C::restart, APIError(409, "Not_Terminal"),
         "The workspace changed state before restart reached it. Refresh the list and look "
         "again."},
        {C::terminate, APIError(409, ""),
         "The workspace changed state before stop reached it. Refresh the list and look again."},
        {C::resume, APIError(412, "agent_user_missing"),
         "devbox.lan hasn't been told who you are yet, so it refused the command. Ask an owner or "
         "admin of this account to approve your UNIX mapping on that host."},
        {C::terminate, APIError(422, "unprocessable"),
         "devbox.lan couldn't stop this workspace. If it keeps refusing, kill it and start a new "
         "one."},
        {C::resume, APIError(422, "unprocessable", "tmux session is gone."),
         "devbox.lan couldn't resume this workspace. tmux session is gone. If it keeps refusing, "
         "kill it and start a new one."},
        {C::kill, APIError(423, "account_suspended"),
         "This account is suspended, so commands don't reach your machines. Write to "
         "support@varnu.dev to have it lifted."},
        {C::del, APIError(429, "rate_limited", std::nullopt, 30),
         "Too many requests in a row. Try again in 30s."},
        {C::del, APIError(429, "rate_limited"), "Too many requests in a row. Give it a moment."},
        {C::restart, APIError(502, "send_failed"),
         "Varnu couldn't hand restart to devbox.lan — the agent's link dropped while sending, so "
         "nothing reached the machine. Try again once the host shows online."},
        {C::del, APIError(502, "bad_gateway"),
         "Varnu's server didn't answer properly, so delete may or may not have gone through. "
         "Refresh the list before sending it again."},
        {C::resume, APIError(503, "agent_not_connected"),
         "The agent on devbox.lan isn't connected, so nothing can reach it. Agents reconnect on "
         "their own — try again once the host shows online."},
        {C::terminate, APIError(504, "agent_timeout"),
         "devbox.lan didn't answer in time. The command may still be running there — refresh in "
         "a moment before sending it again."},
        {C::terminate, APIError(500, "internal", "boom"),
         "Stop was refused: internal: boom. Refresh the list — the workspace may have changed "
         "under this window."},
        {C::kill, APIError(418, "", std::nullopt, std::nullopt, "agent_busy"),
         "Kill was refused: agent_busy. Refresh the list — the workspace may have changed under "
         "this window."},
    };
    for (const Row& r : rows) {
        // Every row fails on the same line, so the trace says which one it was. The two "429
        // rate_limited" rows for del share a trace; there the expected text tells them apart.
        SCOPED_TRACE(QString("%1 %2 %3")
                         .arg(rawValue(r.command))
                         .arg(r.error.status)
                         .arg(r.error.code)
                         .toStdString());
        EXPECT_EQ(sessionCommandFailureText(r.error, r.command, sessionContext()), r.text);
    }
}

// With the host gone, the workspace's own record is the one source left for a name. It is set to
// something other than the fixture's devbox.lan, so a name taken from elsewhere would show.
TEST(SessionOutcomeTexts, HostNameComesFromTheWorkspaceRecord) {
    SessionContext c = sessionContext();
    c.host.reset();
    c.workspace.agentHostHostname = "gone-box";
    // The code "x" has no meaning here, so this also shows that a 503 needs no particular code to
    // get the sentence about an agent that isn't connected.
    EXPECT_TRUE(
        sessionCommandFailureText(APIError(503, "x"), C::resume, c).contains("on gone-box isn't"));
}

TEST(SessionOutcomeTexts, TimeoutNamesTheCommandsDeadline) {
    struct Row {
        C command;
        int seconds;
    };
    // Resume and restart are given 30 seconds, the other three 20.
    for (const Row& r : {Row{C::resume, 30}, Row{C::restart, 30}, Row{C::terminate, 20},
                         Row{C::kill, 20}, Row{C::del, 20}}) {
        EXPECT_EQ(sessionCommandDeadline(r.command), std::chrono::seconds(r.seconds));
        // The seconds in the sentence must equal the deadline checked just above, or the user
        // would be told of a wait that didn't happen. title() supplies the first word on both
        // sides, so this checks the wording around it.
        EXPECT_EQ(sessionCommandTimeoutText(r.command, sessionContext()),
                  title(r.command) + " hasn't answered in " + QString::number(r.seconds) +
                      " seconds. devbox.lan may still be working on it — refresh in a moment "
                      "rather than sending it again.");
    }
    // The reason is passed without a full stop, as the sentence adds its own. No context is passed
    // either, so this text can't name the machine.
    EXPECT_EQ(sessionCommandIncompleteText(C::terminate, "the answer was cut short"),
              "Stop didn't complete: the answer was cut short. Refresh the list to see where "
              "things stand.");
}

}  // namespace
}  // namespace varnu
