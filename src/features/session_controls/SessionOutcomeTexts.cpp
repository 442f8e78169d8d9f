/*
 * Builds the sentences a user reads when a session command is refused, times out or fails in
 * another way, and sets how many seconds a command is given. The failure text is chosen by HTTP
 * status first and, for 403, 409 and 502, by the server's error code. The timeout text takes its
 * number from the same deadline function, so the wording and the wait can't drift apart. The
 * functions keep no state: each result is a new string made from the arguments.
 */
#include "features/session_controls/SessionOutcomeTexts.h"

namespace varnu {

// A command that isn't resume or restart gets the shorter wait, and so would a newly added one
// unless it is listed here. The value is also printed in the timeout notice, so changing it
// changes that text.
std::chrono::seconds sessionCommandDeadline(SessionCommand command) {
    const bool respawns = command == SessionCommand::resume || command == SessionCommand::restart;
    return std::chrono::seconds(respawns ? 30 : 20);
}

// Each listed status returns from inside the switch, and other ones reach the general sentence at
// the end. Where codes are tested, they come before the status's own sentence, so an unknown code
// still gets a fitting text: 409 with "not_terminal" advises Kill, while 409 with an unrecognised
// code says the workspace changed state.
QString sessionCommandFailureText(const APIError& error, SessionCommand command,
                                  const SessionContext& context) {
    // Lower case because the command stands in the middle of these sentences. The closing sentence
    // starts with the command and uses the title as it is.
    const QString verb = title(command).toLower();
    const QString& host = context.workspace.agentHostHostname;
    const QString& code = error.code;
    switch (error.status) {
        // Zero is not an HTTP status. Here it means the request got no answer because the server
        // wasn't reached, so the text can say that nothing was sent.
        case 0:
            return QStringLiteral("Can't reach Varnu — ") + verb +
                   QStringLiteral(" never left this machine. Check your connection and try again.");
        case 400:
            return QStringLiteral("Varnu sent ") + verb +
                   QStringLiteral(
                       " in a shape this server didn't accept, so nothing was applied. Update the "
                       "app if an update is waiting; otherwise this is a bug worth reporting.");
        case 403:
            if (code == QLatin1StringView("no_account_membership"))
                return QStringLiteral(
                    "You're not a member of this workspace's account any more. Switch accounts, "
                    "or ask an owner to re-invite you.");
            return QStringLiteral("Your role in this account can't ") + verb +
                   QStringLiteral(" a workspace. Ask an owner or admin to do it.");
        case 404:
            return QStringLiteral(
                "This workspace isn't there any more — it was deleted, or it belongs to an "
                "account you're no longer in. Refresh the list.");
        // The named codes tell apart refusals that need different next steps: refresh, use Kill,
        // or wait and retry. The plain sentence must stay last, as it returns for whatever code is
        // left.
        case 409:
            if (code == QLatin1StringView("not_resumable"))
                return QStringLiteral(
                    "Resume only works on a failed session, and the server says this one isn't "
                    "failed any more. Refresh the list to see where it got to.");
            if (code == QLatin1StringView("not_terminal"))
                return QStringLiteral(
                    "This session is still live, so a plain delete is refused. Use Kill to stop "
                    "it and remove it in one step.");
            // The outcome on the host is unknown here, so the text says both that the CLI may
            // still run and what using Kill would leave behind.
            if (code == QLatin1StringView("terminate_unconfirmed"))
                return host + QStringLiteral(
                                  " didn't confirm the session closed, so the CLI may still be "
                                  "running there — nothing was removed. Try again in a moment, "
                                  "or use Kill to take the row off anyway: the session then shows "
                                  "up under the host as an orphan you can close.");
            return QStringLiteral("The workspace changed state before ") + verb +
                   QStringLiteral(" reached it. Refresh the list and look again.");
        case 412:
            return host + QStringLiteral(
                              " hasn't been told who you are yet, so it refused the command. Ask "
                              "an owner or admin of this account to approve your UNIX mapping on "
                              "that host.");
        // The braces give the local string its own scope. Without them the later case labels would
        // jump past its initialisation, which C++ rejects.
        case 422: {
            QString text =
                host + QStringLiteral(" couldn't ") + verb + QStringLiteral(" this workspace.");
            // The server's detail is optional and brings its own leading space, so the sentences
            // stay one space apart with or without it.
            if (error.detail)
                text += QLatin1Char(' ') + *error.detail;
            return text + QStringLiteral(" If it keeps refusing, kill it and start a new one.");
        }
        case 423:
            return QStringLiteral(
                       "This account is suspended, so commands don't reach your machines. Write "
                       "to ") +
                   QString::fromLatin1(kSupportEmail) + QStringLiteral(" to have it lifted.");
        case 429:
            // Tests whether a wait was given, not how long it is. A value of 30 reads "Try again
            // in 30s."; with none, the vaguer sentence is used.
            if (error.retryAfter)
                return QStringLiteral("Too many requests in a row. Try again in ") +
                       QString::number(*error.retryAfter) + QStringLiteral("s.");
            return QStringLiteral("Too many requests in a row. Give it a moment.");
        // The two texts differ in what is known. With "send_failed" the command did not reach the
        // machine, so trying again is the advice; with another code it may have run, so the user
        // is told to refresh before repeating it.
        case 502:
            if (code == QLatin1StringView("send_failed"))
                return QStringLiteral("Varnu couldn't hand ") + verb + QStringLiteral(" to ") +
                       host +
                       QStringLiteral(
                           " — the agent's link dropped while sending, so nothing reached the "
                           "machine. Try again once the host shows online.");
            return QStringLiteral("Varnu's server didn't answer properly, so ") + verb +
                   QStringLiteral(
                       " may or may not have gone through. Refresh the list before sending it "
                       "again.");
        case 503:
            return QStringLiteral("The agent on ") + host +
                   QStringLiteral(
                       " isn't connected, so nothing can reach it. Agents reconnect on their own "
                       "— try again once the host shows online.");
        // Unlike 503, where the agent wasn't connected, the command may have arrived here, so the
        // text warns against sending it again at once.
        case 504:
            return host + QStringLiteral(
                              " didn't answer in time. The command may still be running there — "
                              "refresh in a moment before sending it again.");
        default:
            break;
    }
    // Reached for a status without a case of its own, such as 500. The error's display text goes
    // between the colon and a full stop added here.
    return title(command) + QStringLiteral(" was refused: ") + error.displayText() +
           QStringLiteral(". Refresh the list — the workspace may have changed under this window.");
}

// The outcome is open when a deadline passes, so the text reports the wait and names the host
// instead of calling it a failure. Restart reads "30 seconds", kill "20 seconds".
QString sessionCommandTimeoutText(SessionCommand command, const SessionContext& context) {
    return title(command) + QStringLiteral(" hasn't answered in ") +
           QString::number(sessionCommandDeadline(command).count()) + QStringLiteral(" seconds. ") +
           context.workspace.agentHostHostname +
           QStringLiteral(
               " may still be working on it — refresh in a moment rather than sending it again.");
}

// The description is set between a colon and a full stop, so pass it without closing punctuation.
QString sessionCommandIncompleteText(SessionCommand command, const QString& description) {
    return title(command) + QStringLiteral(" didn't complete: ") + description +
           QStringLiteral(". Refresh the list to see where things stand.");
}

}  // namespace varnu
