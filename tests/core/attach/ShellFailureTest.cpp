/*
 * Checks how a shell that failed to start or was lost is put to the user: a headline, an optional
 * detail, a waiting flag and the buttons offered. Errors from a start request go through
 * spawnError(), where status, code and message together select the wording, and the table covers
 * that order of precedence. The other failures have their own factory functions, which the second
 * test calls directly along with the button titles.
 */
#include "attach/ShellFailure.h"

#include <gtest/gtest.h>

#include "wire/APIError.h"
#include "wire/WireErrorCode.h"
#include "wire/WireWorkspaces.h"

namespace varnu {
namespace {

using A = ShellAction;

// Every row of the table a failed start goes through, in its order: each case is built so
// that it passes every row above the one it names.
TEST(ShellFailureTest, SpawnErrorsTakeTheFirstMatchingRowInOrder) {
    // Shared by the whole table; its host name is what puts "devbox" into the expected headlines.
    Workspace w;
    w.agentHostHostname = "devbox";
    struct Case {
        // A label for the failure output; it is not passed to spawnError().
        int row;
        APIError error;
        QString headline;
        // The server's message after trimming: "\n map me \t" becomes "map me", and a blank one
        // becomes nullopt, not an empty string. Row 2 expects nullopt although a message came, so
        // "token expired" is not shown.
        std::optional<QString> detail;
        // Not the same as offering a retry: rows 10 to 12 offer startShell with waiting false.
        bool waiting;
        // Empty where starting again is not offered, such as an ended session or a suspended
        // organisation.
        std::vector<ShellAction> actions;
    };
    // Reached by two roads: the code not_found under status 500 (row 4), and status 404 with a
    // code no earlier row claims (row 7).
    const QString gone =
        "This workspace isn't there any more. Refresh the list — if it's still shown, it belongs "
        "to another organisation.";
    // Several errors would fit more than one row, which makes the order visible. A 401 carrying
    // agent_not_connected is an ended session (row 2), while the same code under 404 is a
    // disconnected agent (row 6), taken before the general 404 of row 7. The code
    // spawn_ack_timeout gets its own copy under 500 (row 9) but the five-second text under 504
    // (row 13). Row 9 appears twice because its waiting flag depends on the code. Rows 10 and 11
    // part on whether the message is blank.
    const std::vector<Case> cases = {
        {1,
         APIError(0, "transport", "Connection refused"),
         "Can't reach Varnu from this computer, so the shell couldn't be started. Nothing on "
         "devbox was changed by asking.",
         QString("Connection refused"),
         true,
         {A::startShell}},
        {2,
         APIError(401, "agent_not_connected", "token expired"),
         "Your session ended. Sign in again, then open the shell.",
         std::nullopt,
         false,
         {}},
        {3,
         APIError(403, "account_suspended", " "),
         "This organisation is suspended, so everything on it is read-only. Write to "
         "support@varnu.dev if you think this is a mistake.",
         std::nullopt,
         false,
         {}},
        {4, APIError(500, "not_found"), gone, std::nullopt, false, {}},
        {5,
         APIError(412, "no_agent_user", "\n map me \t"),
         "You're not approved on devbox yet, so nothing may run there under your name. Ask "
         "whoever owns the machine to map you to a UNIX user — or run `varnu-agent join <token>` "
         "on it as yourself.",
         QString("map me"),
         false,
         {}},
        {6,
         APIError(404, "agent_not_connected"),
         "devbox isn't connected right now, so there is nothing to open a shell on. This works "
         "again the moment the agent reconnects.",
         std::nullopt,
         true,
         {A::startShell}},
        {7, APIError(404, "workspace_gone", "no row"), gone, QString("no row"), false, {}},
        {8,
         APIError(403, "forbidden_role"),
         "Your role in this organisation doesn't cover opening a shell on its machines.",
         std::nullopt,
         false,
         {}},
        {9,
         APIError(500, "spawn_ack_timeout"),
         *WireErrorCode(WireErrorCode::spawnAckTimeout).actionableCopy(),
         std::nullopt,
         true,
         {A::startShell}},
        {9,
         APIError(409, "has_live_workspaces"),
         *WireErrorCode(WireErrorCode::hasLiveWorkspaces).actionableCopy(),
         std::nullopt,
         false,
         {A::startShell}},
        {10,
         APIError(500, "something_new", "disk full"),
         "devbox couldn't start a shell. Its own message:",
         QString("disk full"),
         false,
         {A::startShell}},
        {11,
         APIError(500, "", "   "),
         "The shell didn't start and the server sent no reason (HTTP 500). The agent pane still "
         "works — you can run the same command there.",
         std::nullopt,
         false,
         {A::startShell}},
        {12,
         APIError(504, "rate_limited", "busy"),
         "devbox refused to start the shell. Its own message:",
         QString("busy"),
         false,
         {A::startShell}},
        {13,
         APIError(504, "spawn_ack_timeout"),
         "devbox didn't answer within five seconds. It may just be busy — try again in a moment.",
         std::nullopt,
         true,
         {A::startShell}},
    };
    for (const Case& c : cases) {
        // The checks below are EXPECTs on separate fields, so one run reports each part of a row
        // that differs.
        const ShellFailure f = ShellFailure::spawnError(c.error, w);
        EXPECT_EQ(f.headline, c.headline) << "row " << c.row;
        EXPECT_EQ(f.detail, c.detail) << "row " << c.row;
        EXPECT_EQ(f.isWaiting, c.waiting) << "row " << c.row;
        EXPECT_EQ(f.actions, c.actions) << "row " << c.row;
    }
}

TEST(ShellFailureTest, NamedFailuresOfferTheirButtons) {
    // The first argument goes into the headline and the second becomes the detail; the host name
    // does not appear in the expected text.
    EXPECT_EQ(ShellFailure::closed("agent not connected", QString("gone"), "devbox"),
              (ShellFailure{"The shell disconnected: agent not connected.",
                            QString("gone"),
                            false,
                            {A::reconnect}}));
    EXPECT_EQ(ShellFailure::signedOut(),
              (ShellFailure{
                  "Your session ended. Sign in again to open a shell.", std::nullopt, false, {}}));
    // The vectors are compared in order, so restartShell has to come before reconnect. The texts
    // of this failure are not checked here.
    EXPECT_EQ(ShellFailure::lostPTY("devbox", std::nullopt).actions,
              (std::vector<A>{A::restartShell, A::reconnect}));
    // The headline promises that the shell keeps running on the host, unlike the lost PTY above,
    // which also offers a restart.
    EXPECT_EQ(ShellFailure::gaveUp("devbox").headline,
              "Varnu is up — the agent on devbox isn't answering. Check that it's awake. Nothing "
              "was lost: the shell on the host keeps running, and Reconnect picks it up again.");
    EXPECT_EQ(shellActionTitle(A::startShell), "Start a shell");
    EXPECT_EQ(shellActionTitle(A::restartShell), "Restart shell");
    EXPECT_EQ(shellActionTitle(A::reconnect), "Reconnect");
}

}  // namespace
}  // namespace varnu
