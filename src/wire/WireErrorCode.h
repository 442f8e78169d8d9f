#pragma once

#include <QString>
#include <optional>

namespace varnu {

// The failure codes of the control plane that the client reacts to. The order of the cases
// is part of the interface: callers keep sets of cases as bit masks of `index()`.
class WireErrorCode {
public:
    enum Case {
        unauthenticated,
        invalidCredentials,
        emailNotVerified,
        accountLocked,
        rateLimited,
        invalidRefresh,
        inviteRequired,
        inviteInvalid,
        noAccountMembership,
        forbiddenRole,
        notAMember,
        planLimitExceeded,
        accountSuspended,
        notFound,
        workspaceNotFound,
        notResumable,
        notTerminal,
        noAgentUser,
        agentNotConnected,
        spawnFailed,
        resumeFailed,
        spawnAckTimeout,
        resumeAckTimeout,
        worktreeRequiresGit,
        diffFailed,
        diffTimeout,
        outputFailed,
        outputTimeout,
        fsFailed,
        fsTimeout,
        pathNotAllowed,
        pathRequired,
        traversalForbidden,
        hasLiveWorkspaces,
        hasRepositories,
        unixUserNotFound,
        userNotInAccount,
        alreadyMapped,
        mappingNotFound,
        lookupFailed,
        invalidRoot,
        repoAlreadyRegistered,
        registerFailed,
        registerAckTimeout,
        lastOwner,
        ownersOnly,
        cannotRemoveSelf,
        ownedTeamHasMembers,
        billingDisabled,
        noCustomer,
        planUnavailable,
        invalidBody,
        confirmationRequired,
        unrecognised,  // any other code; carries the string
    };
    static constexpr int kKnownCount = 53;

    // Exact, case-sensitive match of the whole string; absent reads as "".
    explicit WireErrorCode(const std::optional<QString>& code);
    WireErrorCode(Case c);  // a listed case (unrecognised carries "")

    Case kind() const { return m_case; }
    int index() const { return int(m_case); }
    // The code string: the listed text, or the carried string of `unrecognised`.
    QString raw() const;
    // The one sentence shown for the codes that have one.
    std::optional<QString> actionableCopy() const;
    // Whether the agent did not answer in time (an acknowledgement, a diff, output, a
    // folder read or a lookup): these share one sentence.
    bool timedOut() const;
    // Whether what the code's sentence describes passes by itself (a rate limit or a
    // time-out): trying again later may work.
    bool passesByItself() const;

    // The wire text of a listed case ("" for unrecognised).
    static const char* codeString(Case c);
    // The support address quoted by the locked and suspended texts.
    static constexpr const char kSupportEmail[] = "support@varnu.dev";

    bool operator==(const WireErrorCode&) const = default;

private:
    Case m_case = unrecognised;
    QString m_unrecognised;
};

}  // namespace varnu
