// Recently used folders, spawn, resume, restart, rename, the plain shell, the worktree diff
// (from the real git worktree in the sandbox) and the uploads folder.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/HostKeys.h"
#include "devserver/Routes.h"
#include "devserver/Sandbox.h"
#include "devserver/WorktreeDiff.h"
#include "wire/WireDiff.h"
#include "wire/WireUploads.h"
#include "wire/WireWorkspaceCommands.h"

namespace varnu::dev {

namespace {

// Copies everything, then resets what belongs to the earlier run: id, status, times, failure and
// the attention flag. Name, folder, branch, host and settings carry over, and so does any field
// added to Workspace later unless it is reset here.
Workspace newWorkspaceLike(const Workspace& from) {
    Workspace w = from;
    w.id = newId("w");
    w.status = WorkspaceStatus::running;
    w.createdAt = DemoState::now();
    w.lastActivity = DemoState::now();
    w.failureReason.reset();
    w.needsAttention = false;
    return w;
}

// The handlers keep a reference to the server, so it must outlive its routes. Those wrapped in
// onWorkspace change the Workspace they are handed in place.
void registerSpawning(DevServer& server) {
    server.route("GET", "projects/recent",
                 signedInCaller(server, [&server](const Request&, const Caller& me) {
                     QJsonArray projects;
                     QSet<QString> seen;
                     for (const Workspace& w : demo(server).workspacesFor(me.userId)) {
                         RecentProject p{w.agentHostId,
                                         w.agentHostHostname,
                                         w.path,
                                         QFileInfo(w.path).fileName(),
                                         w.isGit,
                                         w.lastActivity,
                                         sessionExists(w.status),
                                         w.repositoryId};
                         // Several workspaces can share one project id. The first in the order of
                         // workspacesFor() is kept, so its last activity and session state are the
                         // ones shown; nothing is merged or sorted here.
                         if (seen.contains(p.id()))
                             continue;
                         seen.insert(p.id());
                         projects.append(p.toJson());
                     }
                     return Response::json(QJsonObject{{"projects", projects}});
                 }));
    server.route(
        "POST", "workspaces",
        signedInCaller(server, [&server](const Request& req, const Caller& me) {
            // bodyOf gives either the parsed request or a finished error response, which is passed
            // on as it is. The other handlers that take a body follow the same pattern.
            auto body = bodyOf<SpawnWorkspaceRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const auto& r = std::get<SpawnWorkspaceRequest>(body);
            // Refuses both a name that doesn't parse and one that parses to the unknown value, so
            // the stored agent name is one the enum knows.
            if (!parseWireEnum<CLIAgent>(r.cliAgent) ||
                parseWireEnum<CLIAgent>(r.cliAgent) == CLIAgent::unknown)
                return Response::error(400, "invalid_cli_agent", "unknown coding agent");
            // A missing mode passes here and becomes "direct" further down.
            if (r.mode && *r.mode != "direct" && *r.mode != "worktree")
                return Response::error(400, "invalid_mode", "mode is direct or worktree");
            const std::optional<Repository> repo = repositoryById(server, r.repositoryId);
            // A repository on a host the caller can't see gets the same answer as one that doesn't
            // exist, so the reply doesn't reveal it. The offline check has to stay after this one
            // for the same reason.
            if (!repo || !hostVisible(server, me, repo->agentHost.id))
                return Response::error(404, "repository_not_found", "no such repository");
            const AgentHost* host = demo(server).host(repo->agentHost.id);
            if (!host || host->status != "online")
                return Response::error(409, "host_offline", "the host is offline");
            // Tests for existence, not for a folder, because in a linked git worktree .git is a
            // plain file.
            const bool git = QFileInfo(sandbox(server).localPath(repo->path) + "/.git").exists();
            // An absent mode never equals "worktree", so a request without one is accepted for a
            // folder that isn't under git.
            if (r.mode == QStringLiteral("worktree") && !git)
                return Response::error(422, "worktree_requires_git",
                                       "worktree isolation needs a git repository");
            Workspace w;
            w.id = newId("w");
            w.status = WorkspaceStatus::running;
            w.createdAt = DemoState::now();
            w.lastActivity = DemoState::now();
            // The path is the repository's own folder in either mode.
            w.path = repo->path;
            w.isGit = git;
            w.agentHostId = host->id;
            w.agentHostHostname = host->hostname;
            w.projectId = repo->project.id;
            w.projectName = repo->project.name;
            w.repositoryId = repo->id;
            w.repositoryName = repo->name;
            w.cliAgent = r.cliAgent;
            w.branch = r.branch;
            w.mode = r.mode.value_or(QStringLiteral("direct"));
            // A host without a key-agreement key cannot seal the session.
            w.e2eEnabled = r.e2e.value_or(false) && hostHasX25519(server, host->id);
            w.hooksEnabled = r.hooksEnabled;
            // A given name is used unchanged. Otherwise branch "fix" in repository "shop" gives
            // "fix@shop", and no branch gives "main@shop".
            w.name = r.name.value_or(r.branch.value_or(QStringLiteral("main")) + '@' + repo->name);
            demo(server).workspaces.push_back(w);
            return Response::json(QJsonObject{{"workspace", w.toJson()}}, 201);
        }));
    // Unlike a restart, this keeps the workspace's id. The body only has to parse; none of its
    // values are used.
    server.route("POST", "workspaces/{id}/resume",
                 onWorkspace(server, [](const Request& req, const Caller&, Workspace& w) {
                     auto body = bodyOf<RespawnRequest>(req);
                     if (auto* bad = std::get_if<Response>(&body))
                         return *bad;
                     w.status = WorkspaceStatus::running;
                     w.lastActivity = DemoState::now();
                     w.failureReason.reset();
                     // The agent runs again: the turn that ended is over, nothing waits.
                     w.needsAttention = false;
                     return Response::json(QJsonObject{{"ok", true}}, 202);
                 }));
    server.route("POST", "workspaces/{id}/restart",
                 onWorkspace(server, [&server](const Request& req, const Caller&, Workspace& w) {
                     auto body = bodyOf<RespawnRequest>(req);
                     if (auto* bad = std::get_if<Response>(&body))
                         return *bad;
                     // The new workspace takes the old one's place; the old id stops
                     // resolving, and its session ends.
                     server.area<AttachArea>().endShell(w.id);
                     // Built while w still holds the old values, and after endShell(), which needs
                     // the old id. Assigning it to w then swaps the record in place, so the number
                     // of workspaces stays the same.
                     const Workspace fresh = newWorkspaceLike(w);
                     w = fresh;
                     return Response::json(QJsonObject{{"workspace", fresh.toJson()}}, 201);
                 }));
    server.route("PATCH", "workspaces/{id}",
                 onWorkspace(server, [](const Request& req, const Caller&, Workspace& w) {
                     auto body = bodyOf<PatchWorkspaceRequest>(req);
                     if (auto* bad = std::get_if<Response>(&body))
                         return *bad;
                     const auto& r = std::get<PatchWorkspaceRequest>(body);
                     // Trimming serves only this test: a name of nothing but spaces is refused,
                     // while " api " is stored with its spaces. The check runs before any change,
                     // so a refused patch leaves the workspace as it was.
                     if (r.name && r.name->trimmed().isEmpty())
                         return Response::error(400, "invalid_name", "a workspace needs a name");
                     // Must be worked out before the assignments below, after which the values
                     // would always match. Fields left out count as unchanged, so an empty patch
                     // is "same" too.
                     const bool same = (!r.name || *r.name == w.name) &&
                                       (!r.hooksEnabled || r.hooksEnabled == w.hooksEnabled);
                     if (r.name)
                         w.name = *r.name;
                     if (r.hooksEnabled)
                         w.hooksEnabled = r.hooksEnabled;
                     // The last field is set only when nothing changed; otherwise it stays empty.
                     // The name and hook setting are the values after the patch.
                     return answer(PatchWorkspaceResponse{
                         true, w.hooksEnabled, w.name, same ? std::optional(true) : std::nullopt});
                 }));
    // Starts (or replaces) the workspace's plain shell in its folder on the simulated host, also
    // after the agent's session ended. Nothing is started (and the answer says so) while the
    // host is not connected, or when a removed worktree left no folder; the other refusals
    // come from the fault hooks.
    server.route("POST", "workspaces/{id}/shell",
                 onWorkspace(server, [&server](const Request&, const Caller&, Workspace& w) {
                     const AgentHost* host = demo(server).host(w.agentHostId);
                     // Only a discarded workspace in worktree mode is turned away for its status;
                     // a discarded one in direct mode still gets a shell. The refusal is an
                     // ordinary answer carrying false, not an error status.
                     if (!host || host->status != QLatin1String("online") ||
                         (w.status == WorkspaceStatus::discarded && w.mode == "worktree"))
                         return answer(ShellSpawnResponse{false});
                     // An empty path is passed on as an empty folder rather than being mapped into
                     // the sandbox.
                     const QString folder =
                         w.path.isEmpty() ? QString() : sandbox(server).localPath(w.path);
                     PtyShell* shell = server.area<AttachArea>().startPlainShell(w.id, folder);
                     // Reports whether the shell is running after the start, so a failed start
                     // also answers false.
                     return answer(ShellSpawnResponse{shell->running()});
                 }));
}

// The diff needs the host online. Listing and deleting uploads work on the sandbox folder directly
// and don't look at the host's state.
void registerDiffAndUploads(DevServer& server) {
    server.route("GET", "workspaces/{id}/diff",
                 onWorkspace(server, [&server](const Request&, const Caller&, Workspace& w) {
                     const AgentHost* host = demo(server).host(w.agentHostId);
                     if (!host || host->status != QLatin1String("online"))
                         return Response::error(503, "agent_not_connected",
                                                "the workspace's host is not connected");
                     // The result is either a diff or a failure that brings its own status, code
                     // and detail, so new kinds of failure need no change here.
                     auto diff = worktreeDiff(w.id, sandbox(server).localPath(w.path));
                     if (auto* failure = std::get_if<WorktreeDiffFailure>(&diff))
                         return Response::error(failure->status, failure->code, failure->detail);
                     return answer(std::get<WorkspaceDiffResponse>(diff));
                 }));
    server.route("GET", "workspaces/{id}/uploads",
                 onWorkspace(server, [&server](const Request&, const Caller&, Workspace& w) {
                     // This is the path on the simulated host, and it is answered as such;
                     // localPath() turns it into the folder that is read.
                     const QString dir = Sandbox::uploadsDir(w.path);
                     WorkspaceUploadsListing out{w.id, dir, Sandbox::uploadsRelDir(), {}};
                     // Hidden files are included so that an upload such as ".env" is listed. A
                     // folder that doesn't exist yet gives an empty list, so a workspace without
                     // uploads answers normally.
                     const QFileInfoList files =
                         QDir(sandbox(server).localPath(dir))
                             .entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
                     for (const QFileInfo& f : files)
                         // The agent stamps uploads to the second, as internet date-time.
                         out.entries.push_back({f.fileName(), f.size(),
                                                f.lastModified().toUTC().toString(Qt::ISODate)});
                     return answer(out);
                 }));
    server.route("DELETE", "workspaces/{id}/uploads/{name}",
                 onWorkspace(server, [&server](const Request& req, const Caller&, Workspace& w) {
                     // The name arrives decoded; it must still be one plain name inside the folder.
                     const QString name = req.param("name");
                     // Checked before the name is joined to the folder below, since a name with
                     // path parts could lead out of it.
                     if (!Sandbox::isPlainName(name))
                         return Response::error(400, "invalid_name",
                                                "an upload is named by one plain name");
                     const QString local =
                         sandbox(server).localPath(Sandbox::uploadsDir(w.path)) + '/' + name;
                     const QFileInfo info(local);
                     // isFile() follows links, so a link to a file would pass it; the second test
                     // turns links away. Folders and missing names get the same 404.
                     if (!info.isFile() || info.isSymLink())
                         return Response::error(404, "upload_not_found", "no such upload");
                     QFile::remove(local);
                     return Response::empty(204);
                 }));
}

}  // namespace

// Adds both groups of routes to the server, which must outlive them.
void registerWorkspaceRoutes(DevServer& server) {
    registerSpawning(server);
    registerDiffAndUploads(server);
}

}  // namespace varnu::dev
