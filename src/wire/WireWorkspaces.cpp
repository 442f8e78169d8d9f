#include "wire/WireWorkspaces.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

bool isTerminal(WorkspaceStatus status) {
    return status == WorkspaceStatus::completed || status == WorkspaceStatus::failed ||
           status == WorkspaceStatus::discarded;
}

bool sessionExists(WorkspaceStatus status) {
    return status == WorkspaceStatus::spawning || status == WorkspaceStatus::running ||
           status == WorkspaceStatus::idle || status == WorkspaceStatus::awaitingInput;
}

std::optional<QString> cliAgentDisplayName(CLIAgent agent) {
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

Workspace Workspace::fromJson(const JsonReader& r) {
    Workspace w;
    w.id = r.required<QString>("id");
    w.name = r.value<QString>("name", w.name);
    w.status = r.value<WorkspaceStatus>("status", WorkspaceStatus::unknown);
    w.branch = r.optional<QString>("branch");
    w.cliAgent = r.value<QString>("cliAgent", w.cliAgent);
    w.path = r.value<QString>("path", {});
    w.isGit = r.value<bool>("isGit", false);
    w.hooksEnabled = r.optional<bool>("hooksEnabled");
    w.e2eEnabled = r.value<bool>("e2eEnabled", false);
    w.mode = r.value<QString>("mode", w.mode);
    w.agentHostId = r.value<QString>("agentHostId", {});
    w.agentHostHostname = r.value<QString>("agentHostHostname", w.agentHostHostname);
    w.projectId = r.optional<QString>("projectId");
    w.projectName = r.value<QString>("projectName", {});
    w.repositoryId = r.optional<QString>("repositoryId");
    w.repositoryName = r.optional<QString>("repositoryName");
    w.failureReason = r.optional<QString>("failureReason");
    w.lastOutput = r.optional<QString>("lastOutput");
    w.createdAt = r.optional<QDateTime>("createdAt");
    w.lastActivity = r.optional<QDateTime>("lastActivity");
    w.dirOwnerUid = r.optional<qint64>("dirOwnerUid");
    w.dirOwnerUsername = r.optional<QString>("dirOwnerUsername");
    w.needsAttention = r.value<bool>("needsAttention", false);
    w.lastOutputAt = r.optional<QDateTime>("lastOutputAt");
    w.transcriptWatchers = r.value<qint64>("transcriptWatchers", 0);
    return w;
}

QJsonObject Workspace::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("name", name)
        .set("status", status)
        .setIfPresent("branch", branch)
        .set("cliAgent", cliAgent)
        .set("path", path)
        .set("isGit", isGit)
        .setIfPresent("hooksEnabled", hooksEnabled)
        .set("e2eEnabled", e2eEnabled)
        .set("mode", mode)
        .set("agentHostId", agentHostId)
        .set("agentHostHostname", agentHostHostname)
        .setIfPresent("projectId", projectId)
        .set("projectName", projectName)
        .setIfPresent("repositoryId", repositoryId)
        .setIfPresent("repositoryName", repositoryName)
        .setIfPresent("failureReason", failureReason)
        .setIfPresent("lastOutput", lastOutput)
        .setIfPresent("createdAt", createdAt)
        .setIfPresent("lastActivity", lastActivity)
        .setIfPresent("dirOwnerUid", dirOwnerUid)
        .setIfPresent("dirOwnerUsername", dirOwnerUsername)
        .set("needsAttention", needsAttention)
        .setIfPresent("lastOutputAt", lastOutputAt)
        .set("transcriptWatchers", transcriptWatchers)
        .object();
}

CLIAgent Workspace::agent() const {
    return parseWireEnum<CLIAgent>(cliAgent).value_or(CLIAgent::unknown);
}

WorkspaceMode Workspace::workspaceMode() const {
    return parseWireEnum<WorkspaceMode>(mode).value_or(WorkspaceMode::unknown);
}

QString Workspace::displayName() const {
    const QStringView shown = displayNameView();
    return shown.size() == name.size() ? name : shown.toString();
}

QStringView Workspace::displayNameView() const {
    const QStringView whole(name);
    if (branch && !branch->isEmpty()) {
        // "<branch>@<rest>" shows the rest.
        const qsizetype n = branch->size();
        if (whole.size() > n + 1 && whole[n] == u'@' && whole.startsWith(*branch))
            return whole.sliced(n + 1);
        return whole;
    }
    const qsizetype at = whole.indexOf(u'@');
    if (at <= 0)
        return whole;
    // "<anything>@<folder>" shows the folder when it is the last segment of the path.
    QStringView folder(path);
    while (folder.endsWith(u'/'))
        folder.chop(1);
    folder = folder.sliced(folder.lastIndexOf(u'/') + 1);
    const QStringView rest = whole.sliced(at + 1);
    if (!folder.isEmpty() && folder == rest)
        return rest;
    return whole;
}

std::optional<QString> Workspace::branchLine() const {
    if (!branch || branch->isEmpty())
        return isGit ? std::nullopt : std::optional<QString>(QStringLiteral("no git"));
    if (*branch == displayName())
        return std::nullopt;
    return *branch;
}

QString Workspace::dirOwnerLabel() const {
    if (dirOwnerUsername)
        return *dirOwnerUsername;
    if (dirOwnerUid)
        return QStringLiteral("uid ") + QString::number(*dirOwnerUid);
    return {};
}

bool Workspace::isResumable(const QDateTime& now) const {
    if (status != WorkspaceStatus::failed && status != WorkspaceStatus::discarded)
        return false;
    if (!lastActivity)
        return true;
    return lastActivity->msecsTo(now) < qint64(604800) * 1000;
}

std::optional<QString> failureReasonCopy(const std::optional<QString>& reason) {
    if (reason == QStringLiteral("cli_not_found"))
        return QStringLiteral("The CLI isn't installed, or isn't on PATH for this host's user.");
    if (reason == QStringLiteral("exited_immediately"))
        return QStringLiteral(
            "The CLI exited right after starting \u2014 it may have crashed, or it needs to be "
            "authenticated on the host.");
    return std::nullopt;
}

WorkspaceEnvelope WorkspaceEnvelope::fromJson(const JsonReader& r) {
    return {r.required<Workspace>("workspace")};
}
QJsonObject WorkspaceEnvelope::toJson() const {
    return JsonWriter().set("workspace", workspace).object();
}

WorkspaceListResponse WorkspaceListResponse::fromJson(const JsonReader& r) {
    return {r.required<QList<Workspace>>("workspaces")};
}
QJsonObject WorkspaceListResponse::toJson() const {
    return JsonWriter().set("workspaces", workspaces).object();
}

QCoro::Task<WorkspaceListResponse> fetchWorkspaces(APIClient& api, WorkerRunner decoder) {
    return api.getOnWorker<WorkspaceListResponse>(Endpoints::url(QStringLiteral("workspaces")),
                                                  std::move(decoder));
}

}  // namespace varnu
