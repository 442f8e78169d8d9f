#pragma once

// Workspaces: one coding-agent session on one host, as the control plane reports it.

#include <qcoro/qcorotask.h>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "platform/Worker.h"
#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

enum class WorkspaceStatus {
    spawning,
    running,
    idle,
    awaitingInput,
    completed,
    failed,
    discarded,
    unknown
};
template <>
struct WireEnum<WorkspaceStatus> {
    static constexpr WireEnumCase<WorkspaceStatus> cases[] = {
        {WorkspaceStatus::spawning, "spawning"},
        {WorkspaceStatus::running, "running"},
        {WorkspaceStatus::idle, "idle"},
        {WorkspaceStatus::awaitingInput, "awaiting_input"},
        {WorkspaceStatus::completed, "completed"},
        {WorkspaceStatus::failed, "failed"},
        {WorkspaceStatus::discarded, "discarded"},
        {WorkspaceStatus::unknown, "unknown"},
    };
    static constexpr WorkspaceStatus unknown = WorkspaceStatus::unknown;
};
bool isTerminal(WorkspaceStatus status);     // completed, failed, discarded
bool sessionExists(WorkspaceStatus status);  // spawning, running, idle, awaitingInput

enum class WorkspaceMode { direct, worktree, unknown };
template <>
struct WireEnum<WorkspaceMode> {
    static constexpr WireEnumCase<WorkspaceMode> cases[] = {
        {WorkspaceMode::direct, "direct"},
        {WorkspaceMode::worktree, "worktree"},
        {WorkspaceMode::unknown, "unknown"},
    };
    static constexpr WorkspaceMode unknown = WorkspaceMode::unknown;
};

enum class CLIAgent { claudeCode, codex, cursor, gemini, opencode, stub, unknown };
template <>
struct WireEnum<CLIAgent> {
    static constexpr WireEnumCase<CLIAgent> cases[] = {
        {CLIAgent::claudeCode, "claude-code"}, {CLIAgent::codex, "codex"},
        {CLIAgent::cursor, "cursor"},          {CLIAgent::gemini, "gemini"},
        {CLIAgent::opencode, "opencode"},      {CLIAgent::stub, "stub"},
        {CLIAgent::unknown, "unknown"},
    };
    static constexpr CLIAgent unknown = CLIAgent::unknown;
};
// All seven agents in order, stub and unknown included.
inline constexpr CLIAgent kAllCLIAgents[] = {
    CLIAgent::claudeCode, CLIAgent::codex, CLIAgent::cursor, CLIAgent::gemini,
    CLIAgent::opencode,   CLIAgent::stub,  CLIAgent::unknown};
// "Claude Code", "Codex", "Cursor", "Gemini", "opencode", "Stub"; none for unknown.
std::optional<QString> cliAgentDisplayName(CLIAgent agent);

// The state of a person's UNIX mapping on a host; parsed from status words only.
enum class AgentUserStatus { pending, active, disabled, unknown };
template <>
struct WireEnum<AgentUserStatus> {
    static constexpr WireEnumCase<AgentUserStatus> cases[] = {
        {AgentUserStatus::pending, "pending"},
        {AgentUserStatus::active, "active"},
        {AgentUserStatus::disabled, "disabled"},
        {AgentUserStatus::unknown, "unknown"},
    };
    static constexpr AgentUserStatus unknown = AgentUserStatus::unknown;
};

struct Workspace {
    QString id;
    QString name = QStringLiteral("(unnamed)");
    WorkspaceStatus status = WorkspaceStatus::unknown;
    std::optional<QString> branch;
    // The agent and the mode keep the text as received (an agent the client does not know
    // survives as sent); `agent()` and `workspaceMode()` give the enumerations.
    QString cliAgent = QStringLiteral("stub");
    QString path;
    bool isGit = false;
    std::optional<bool> hooksEnabled;
    bool e2eEnabled = false;
    QString mode = QStringLiteral("direct");
    QString agentHostId;
    QString agentHostHostname = QStringLiteral("(unknown host)");
    std::optional<QString> projectId;
    QString projectName;
    std::optional<QString> repositoryId;
    std::optional<QString> repositoryName;
    std::optional<QString> failureReason;
    std::optional<QString> lastOutput;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastActivity;
    std::optional<qint64> dirOwnerUid;
    std::optional<QString> dirOwnerUsername;
    bool needsAttention = false;
    std::optional<QDateTime> lastOutputAt;
    qint64 transcriptWatchers = 0;

    bool operator==(const Workspace&) const = default;
    static const JsonFields<Workspace> json;
    QJsonObject toJson() const { return json.write(*this); }

    CLIAgent agent() const;  // unknown for an unlisted text
    WorkspaceMode workspaceMode() const;
    // The name shown in rows, tabs and titles ("feature-x@api" with branch feature-x: "api").
    QString displayName() const;
    // The same name as a view into `name` (it is always `name` or its tail): no copy.
    QStringView displayNameView() const;
    // The secondary line under a row: the branch, "no git", or none.
    std::optional<QString> branchLine() const;
    // The folder owner: the user name, "uid <n>", or "".
    QString dirOwnerLabel() const;
    // A failed or discarded session active within the last 7 days can be resumed.
    bool isResumable(const QDateTime& now) const;
};

// The user text of a failure reason, for the reasons that have one.
std::optional<QString> failureReasonCopy(const std::optional<QString>& reason);

// POST "workspaces" and POST "workspaces/{id}/restart".
struct WorkspaceEnvelope {
    Workspace workspace;
    bool operator==(const WorkspaceEnvelope&) const = default;
    static const JsonFields<WorkspaceEnvelope> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// GET "workspaces". One bad workspace fails the whole list. An implicitly shared list: the
// decoded records reach the views without being copied.
struct WorkspaceListResponse {
    QList<Workspace> workspaces;
    bool operator==(const WorkspaceListResponse&) const = default;
    static const JsonFields<WorkspaceListResponse> json;
    // Straight from the bytes when they allow it (see wire/WireListScan.h).
    static std::optional<WorkspaceListResponse> scan(QByteArrayView bytes);
    QJsonObject toJson() const { return json.write(*this); }
};

// GET "workspaces": the organisation's workspaces, decoded through `decoder` (a worker of
// the process-wide pool when empty) so a long list never holds up the caller's thread.
QCoro::Task<WorkspaceListResponse> fetchWorkspaces(APIClient& api, WorkerRunner decoder = {});

}  // namespace varnu
