/*
 * Turns the error string of a failed answer into an enum case and back, and decides what can be
 * told to the user about it. The constructor searches kCodes for the text and keeps the row number
 * as the case; raw() and codeString() index the same table in the other direction. A string that
 * matches no row is stored beside `unrecognised`, so raw() can still return it. actionableCopy()
 * and passesByItself() both build on timedOut(), so a change there alters the shown sentence and
 * the retry answer together.
 */
#include "wire/WireErrorCode.h"

#include <iterator>

namespace varnu {

namespace {

// Row n must hold the text of the case with value n, because a cast and an index are all that
// connect them. For example "rate_limited" is row 4 and rateLimited has the value 4. Two swapped
// rows would still compile and give the wrong case.
constexpr const char* kCodes[] = {
    "unauthenticated",
    "invalid_credentials",
    "email_not_verified",
    "account_locked",
    "rate_limited",
    "invalid_refresh",
    "invite_required",
    "invite_invalid",
    "no_account_membership",
    "forbidden_role",
    "not_a_member",
    "plan_limit_exceeded",
    "account_suspended",
    "not_found",
    "workspace_not_found",
    "not_resumable",
    "not_terminal",
    "no_agent_user",
    "agent_not_connected",
    "spawn_failed",
    "resume_failed",
    "spawn_ack_timeout",
    "resume_ack_timeout",
    "worktree_requires_git",
    "diff_failed",
    "diff_timeout",
    "output_failed",
    "output_timeout",
    "fs_failed",
    "fs_timeout",
    "path_not_allowed",
    "path_required",
    "traversal_forbidden",
    "has_live_workspaces",
    "has_repositories",
    "unix_user_not_found",
    "user_not_in_account",
    "already_mapped",
    "mapping_not_found",
    "lookup_failed",
    "invalid_root",
    "repo_already_registered",
    "register_failed",
    "register_ack_timeout",
    "last_owner",
    "owners_only",
    "cannot_remove_self",
    "owned_team_has_members",
    "billing_disabled",
    "no_customer",
    "plan_unavailable",
    "invalid_body",
    "confirmation_required",
};
// Catches a row or a case added on one side only; the order is not checked.
static_assert(std::size(kCodes) == WireErrorCode::kKnownCount);
// The rows run from 0 to 52, so `unrecognised`, with the value 53, lies one past the end of the
// table and must not be used as an index.
static_assert(WireErrorCode::unrecognised == WireErrorCode::kKnownCount);

QString timeoutText() {
    return QStringLiteral(
        "The machine didn't answer in time. It may still be working on it \u2014 try again in a "
        "moment.");
}

}  // namespace

// An absent code and an empty string both end as `unrecognised` with an empty text, and so compare
// equal.
WireErrorCode::WireErrorCode(const std::optional<QString>& code) {
    const QString text = code.value_or(QString());
    for (int i = 0; i < kKnownCount; ++i) {
        if (text == QLatin1StringView(kCodes[i])) {
            // Returning here leaves m_unrecognised empty, as the constructor from a Case does. The
            // defaulted operator== compares both members, so "not_found" read from an answer
            // equals WireErrorCode(notFound).
            m_case = Case(i);
            return;
        }
    }
    m_case = unrecognised;
    m_unrecognised = text;
}

WireErrorCode::WireErrorCode(Case c) : m_case(c) {}

QString WireErrorCode::raw() const {
    if (m_case == unrecognised)
        return m_unrecognised;
    return QString::fromLatin1(kCodes[m_case]);
}

// Returns text with static lifetime, which the caller may keep and must not free.
const char* WireErrorCode::codeString(Case c) {
    return c == unrecognised ? "" : kCodes[c];
}

std::optional<QString> WireErrorCode::actionableCopy() const {
    // Must come before the switch, whose default would give none for these codes.
    if (timedOut())
        return timeoutText();
    const QString support = QString::fromLatin1(kSupportEmail);
    switch (m_case) {
        case emailNotVerified:
            return QStringLiteral(
                "Check your inbox for the verification email \u2014 you can have it sent again.");
        case accountLocked:
            return QStringLiteral("This account is locked, so nothing signs in to it. Email ") +
                   support +
                   QStringLiteral(" from the address on the account to have it unlocked.");
        case accountSuspended:
            return QStringLiteral(
                       "This organisation is suspended, so everything is read-only. Write to ") +
                   support + QStringLiteral(" if you think this is a mistake.");
        case notResumable:
            return QStringLiteral(
                "Only a failed session can be resumed. Restart it instead, or remove it.");
        case notTerminal:
            return QStringLiteral(
                "This session is still running. Stop it first, or force-remove it.");
        case noAgentUser:
            return QStringLiteral(
                "You're not approved on this machine yet. Run `varnu-agent join <token>` on it "
                "as your own user, or ask whoever owns it to approve you under Manage users.");
        case agentNotConnected:
            return QStringLiteral(
                "That machine isn't connected right now. It'll work again as soon as the agent "
                "reconnects.");
        case worktreeRequiresGit:
            return QStringLiteral("Worktree mode needs a git repository. This folder isn't one.");
        case pathNotAllowed:
            return QStringLiteral("That folder isn't inside a registered project.");
        case hasLiveWorkspaces:
            return QStringLiteral(
                "Workspaces are still running on this machine. Updating restarts the agent and "
                "ends them \u2014 stop them first, or confirm to go ahead anyway.");
        case hasRepositories:
            return QStringLiteral(
                "Projects are still registered on this machine. Remove them before removing the "
                "host.");
        case unixUserNotFound:
            return QStringLiteral(
                "There's no UNIX account by that name on the machine. Create it there first, "
                "then map it.");
        case userNotInAccount:
            return QStringLiteral(
                "Add this person to the organisation before mapping them to a machine.");
        case alreadyMapped:
            return QStringLiteral(
                "That person already has a UNIX mapping here. Remove the existing one first.");
        case repoAlreadyRegistered:
            return QStringLiteral("That folder is already registered. Use the existing project.");
        case lastOwner:
            return QStringLiteral("Promote somebody else to owner first.");
        case cannotRemoveSelf:
            return QStringLiteral("Leave the organisation instead of removing yourself from it.");
        case ownedTeamHasMembers:
            return QStringLiteral(
                "You own a team that still has other members. Remove them or hand over ownership "
                "first.");
        // No sentence does not mean that waiting is useless: rateLimited ends here, yet
        // passesByItself() is true for it.
        default:
            return std::nullopt;
    }
}

// diffFailed, outputFailed and fsFailed are left out on purpose of meaning: they report a failure,
// not a missing answer. lookupFailed counts as a time-out despite its name.
bool WireErrorCode::timedOut() const {
    switch (m_case) {
        case spawnAckTimeout:
        case resumeAckTimeout:
        case diffTimeout:
        case outputTimeout:
        case fsTimeout:
        case lookupFailed:
        case registerAckTimeout:
            return true;
        default:
            return false;
    }
}

bool WireErrorCode::passesByItself() const {
    return m_case == rateLimited || timedOut();
}

}  // namespace varnu
