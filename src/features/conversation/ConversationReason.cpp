/*
 * Turns a reason code into a title and an optional second sentence by comparing it with the known
 * codes in turn, ending in a general answer for the rest. The conversation model sets some of
 * these codes itself, such as "no_answer" and "decrypt_failed", and copies others from the reason
 * in a transcript_state frame, so a code not listed here can arrive.
 */
#include "features/conversation/ConversationReason.h"

namespace varnu {

// Codes must match exactly, case included. A reason without a detail leaves the second member
// empty.
ConversationReason ConversationReason::text(const QString& code,
                                            const std::optional<QString>& cli) {
    if (code == u"waiting_for_session")
        return {QStringLiteral("Waiting for Claude Code to report its conversation"),
                QStringLiteral("It does when a session starts and after every reply.")};
    // The one reason that uses `cli`; when no agent was named, the detail falls back to a sentence
    // without it.
    if (code == u"unsupported_cli")
        return {QStringLiteral("Conversation view is available for Claude Code workspaces"),
                cli ? QStringLiteral("This workspace runs ") + *cli +
                          QStringLiteral(". Use the terminal.")
                    : QStringLiteral("Use the terminal for this workspace.")};
    if (code == u"unknown_workspace")
        return {QStringLiteral("The agent doesn\u2019t know this workspace anymore"),
                QStringLiteral("It has probably restarted since the workspace was opened.")};
    if (code == u"e2e_device_required")
        return {QStringLiteral("Opening the encrypted channel\u2026"), std::nullopt};
    if (code == u"secure_session_lost")
        return {QStringLiteral("The encrypted session ended"),
                QStringLiteral("Reconnect the workspace to continue.")};
    if (code == u"unreadable")
        return {QStringLiteral("The agent couldn\u2019t read this conversation"),
                QStringLiteral("It picks up again when Claude Code starts a new session.")};
    if (code == u"agent_unreachable")
        return {QStringLiteral("The agent isn\u2019t reachable right now"), std::nullopt};
    if (code == u"e2e_cleartext_dropped")
        return {QStringLiteral("Blocked an unencrypted message"),
                QStringLiteral("This workspace is zero-knowledge, and the agent sent conversation "
                               "content in the clear.")};
    if (code == u"no_answer")
        return {QStringLiteral("No answer from the agent"),
                QStringLiteral("The agent on this machine may be too old to show conversations.")};
    if (code == u"decrypt_failed")
        return {QStringLiteral("Couldn\u2019t decrypt the conversation"),
                QStringLiteral("Reconnect the workspace.")};
    // An unlisted code is shown verbatim as the detail, so it can still be identified. The model's
    // "unknown", set when a frame gives no reason, ends here too.
    return {QStringLiteral("The conversation isn\u2019t available"), code};
}

}  // namespace varnu
