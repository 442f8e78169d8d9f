/*
 * Reads workspace records from JSON and derives what the interface shows about them: status
 * groups, names, the branch line, the owner label, the resume window and failure texts. The field
 * table fills a Workspace, keeping agent and mode as text that the accessors parse on demand. The
 * naming rule lives in displayNameView; displayName builds on it, and branchLine compares against
 * displayName so that a row does not show the same text twice. The derived values are computed
 * afresh on each call, so there is no cache to update when a field changes.
 */
#include "wire/WireWorkspaces.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

// Not the opposite of sessionExists: `unknown` is in neither group, so both functions return false
// for it.
bool isTerminal(WorkspaceStatus status) {
    return status == WorkspaceStatus::completed || status == WorkspaceStatus::failed ||
           status == WorkspaceStatus::discarded;
}

bool sessionExists(WorkspaceStatus status) {
    return status == WorkspaceStatus::spawning || status == WorkspaceStatus::running ||
           status == WorkspaceStatus::idle || status == WorkspaceStatus::awaitingInput;
}

std::optional<QString> cliAgentDisplayName(CLIAgent agent) {
    // There is no default label, so compilers that check enum switches can point out a newly added
    // agent. `unknown` breaks out to the shared nullopt below.
    switch (agent) {
        case CLIAgent::claudeCode:
            return QStringLiteral("Claude Code");
        case CLIAgent::codex:
            return QStringLiteral("Codex");
        case CLIAgent::cursor:
            return QStringLiteral("Cursor");
        case CLIAgent::gemini:
            return QStringLiteral("Gemini");
        case CLIAgent::opencode:
            return QStringLiteral("opencode");
        case CLIAgent::stub:
            return QStringLiteral("Stub");
        case CLIAgent::unknown:
            break;
    }
    return std::nullopt;
}

// Members read with jsonMemberOr fall back to the defaults in the struct, so a record without a
// name shows "(unnamed)". `id` is the one non-optional member read without such a fallback.
constexpr JsonField<Workspace> kWorkspaceFields[] = {
    jsonMember<&Workspace::id>("id"),
    jsonMemberOr<&Workspace::name>("name"),
    jsonMemberOr<&Workspace::status>("status"),
    jsonMember<&Workspace::branch>("branch"),
    jsonMemberOr<&Workspace::cliAgent>("cliAgent"),
    jsonMemberOr<&Workspace::path>("path"),
    jsonMemberOr<&Workspace::isGit>("isGit"),
    jsonMember<&Workspace::hooksEnabled>("hooksEnabled"),
    jsonMemberOr<&Workspace::e2eEnabled>("e2eEnabled"),
    jsonMemberOr<&Workspace::mode>("mode"),
    jsonMemberOr<&Workspace::agentHostId>("agentHostId"),
    jsonMemberOr<&Workspace::agentHostHostname>("agentHostHostname"),
    jsonMember<&Workspace::projectId>("projectId"),
    jsonMemberOr<&Workspace::projectName>("projectName"),
    jsonMember<&Workspace::repositoryId>("repositoryId"),
    jsonMember<&Workspace::repositoryName>("repositoryName"),
    jsonMember<&Workspace::failureReason>("failureReason"),
    jsonMember<&Workspace::lastOutput>("lastOutput"),
    jsonMember<&Workspace::createdAt>("createdAt"),
    jsonMember<&Workspace::lastActivity>("lastActivity"),
    jsonMember<&Workspace::dirOwnerUid>("dirOwnerUid"),
    jsonMember<&Workspace::dirOwnerUsername>("dirOwnerUsername"),
    jsonMemberOr<&Workspace::needsAttention>("needsAttention"),
    jsonMember<&Workspace::lastOutputAt>("lastOutputAt"),
    jsonMemberOr<&Workspace::transcriptWatchers>("transcriptWatchers"),
};

const JsonFields<Workspace> Workspace::json{kWorkspaceFields};

CLIAgent Workspace::agent() const {
    return parseWireEnum<CLIAgent>(cliAgent).value_or(CLIAgent::unknown);
}

WorkspaceMode Workspace::workspaceMode() const {
    return parseWireEnum<WorkspaceMode>(mode).value_or(WorkspaceMode::unknown);
}

QString Workspace::displayName() const {
    const QStringView shown = displayNameView();
    // The view is either the whole name or a shorter tail, so equal sizes mean the whole.
    // Returning `name` then shares its data; only a tail needs a new string.
    return shown.size() == name.size() ? name : shown.toString();
}

QStringView Workspace::displayNameView() const {
    const QStringView whole(name);
    if (branch && !branch->isEmpty()) {
        // "<branch>@<rest>" shows the rest.
        const qsizetype n = branch->size();
        // The size test comes first: it keeps whole[n] in range and requires at least one
        // character after the '@'. With branch "feature-x", n is 9, so "feature-x@api" (13
        // characters) yields "api" from index 10, while "feature-x@" stays whole. Using the
        // branch's length also copes with a branch that contains '@' itself.
        if (whole.size() > n + 1 && whole[n] == u'@' && whole.startsWith(*branch))
            return whole.sliced(n + 1);
        // A workspace with a branch stops here; the folder rule below is for those without one.
        return whole;
    }
    const qsizetype at = whole.indexOf(u'@');
    // Covers both no '@' (-1) and a leading '@' (0), where nothing precedes the separator.
    if (at <= 0)
        return whole;
    // "<anything>@<folder>" shows the folder when it is the last segment of the path.
    QStringView folder(path);
    // Without this, "/srv/api/" would give an empty last segment instead of "api".
    while (folder.endsWith(u'/'))
        folder.chop(1);
    // A path without a slash works too: lastIndexOf gives -1, so the slice starts at 0 and keeps
    // it all.
    folder = folder.sliced(folder.lastIndexOf(u'/') + 1);
    const QStringView rest = whole.sliced(at + 1);
    // The empty check stops a name such as "x@" with an empty path from matching and showing
    // nothing. `rest` starts after the first '@', so "a@b@api" compares "b@api" with the folder
    // and stays whole.
    if (!folder.isEmpty() && folder == rest)
        return rest;
    return whole;
}

std::optional<QString> Workspace::branchLine() const {
    if (!branch || branch->isEmpty())
        return isGit ? std::nullopt : std::optional<QString>(QStringLiteral("no git"));
    // Branch "main" with name "main" gives no second line; with name "main@api" the row shows
    // "api" and the line "main".
    if (*branch == displayName())
        return std::nullopt;
    return *branch;
}

QString Workspace::dirOwnerLabel() const {
    if (dirOwnerUsername)
        return *dirOwnerUsername;
    // Tests presence, not value, so uid 0 is shown as "uid 0".
    if (dirOwnerUid)
        return QStringLiteral("uid ") + QString::number(*dirOwnerUid);
    return {};
}

bool Workspace::isResumable(const QDateTime& now) const {
    if (status != WorkspaceStatus::failed && status != WorkspaceStatus::discarded)
        return false;
    if (!lastActivity)
        return true;
    // 604800 seconds is 7 days, scaled to milliseconds to match msecsTo. The limit is exclusive:
    // at exactly 7 days the session is no longer resumable. An activity time ahead of `now` gives
    // a negative difference and passes.
    return lastActivity->msecsTo(now) < qint64(604800) * 1000;
}

// An empty optional compares unequal to a string, so a missing reason falls through to nullopt
// just like an unlisted one.
std::optional<QString> failureReasonCopy(const std::optional<QString>& reason) {
    if (reason == QStringLiteral("cli_not_found"))
        return QStringLiteral("The CLI isn't installed, or isn't on PATH for this host's user.");
    if (reason == QStringLiteral("exited_immediately"))
        return QStringLiteral(
            "The CLI exited right after starting \u2014 it may have crashed, or it needs to be "
            "authenticated on the host.");
    return std::nullopt;
}

constexpr JsonField<WorkspaceEnvelope> kWorkspaceEnvelopeFields[] = {
    jsonMember<&WorkspaceEnvelope::workspace>("workspace"),
};

const JsonFields<WorkspaceEnvelope> WorkspaceEnvelope::json{kWorkspaceEnvelopeFields};

constexpr JsonField<WorkspaceListResponse> kWorkspaceListResponseFields[] = {
    jsonMember<&WorkspaceListResponse::workspaces>("workspaces"),
};

const JsonFields<WorkspaceListResponse> WorkspaceListResponse::json{kWorkspaceListResponseFields};

// Not a coroutine itself: it hands back the task from getOnWorker directly. An empty `decoder` is
// passed on as it is.
QCoro::Task<WorkspaceListResponse> fetchWorkspaces(APIClient& api, WorkerRunner decoder) {
    return api.getOnWorker<WorkspaceListResponse>(Endpoints::url(QStringLiteral("workspaces")),
                                                  std::move(decoder));
}

}  // namespace varnu
