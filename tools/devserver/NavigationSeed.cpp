// Extra hosts and workspaces for the navigation views: every host status, every workspace
// status and signal, recent and old failures, encrypted and plain sessions, readers,
// missing and pending identities, and a workspace whose host is gone; plus a second host
// and workspaces in the other organisation, so switching organisation changes what is
// served.
#include "devserver/DemoState.h"
#include "devserver/Routes.h"

namespace varnu::dev {
namespace {

// Counts in seconds, so the days below are written as multiples of 86400.
QDateTime ago(qint64 seconds) {
    return DemoState::now().addSecs(-seconds);
}

// Fills in what the seeded hosts share; callers override the rest. It sets no youAre, so a host
// whose caller adds none stands for a missing identity.
AgentHost makeHost(const char* id, const char* hostname, const char* status) {
    AgentHost h;
    h.id = QString::fromLatin1(id);
    h.hostname = QString::fromLatin1(hostname);
    h.status = QString::fromLatin1(status);
    h.lastSeenAt = ago(30);
    h.agentBuild = 120;
    h.isOwner = true;
    h.ownerName = QStringLiteral("Demo User");
    return h;
}

// Copies the id and hostname from `host` without asking whether that host is listed, which is what
// lets a workspace outlive its host. Path and project name both come from `name`: "scratch" gives
// /home/demo/src/scratch.
Workspace makeWorkspace(const char* id, const char* name, WorkspaceStatus status,
                        const AgentHost& host) {
    Workspace w;
    w.id = QString::fromLatin1(id);
    w.name = QString::fromLatin1(name);
    w.status = status;
    w.cliAgent = QStringLiteral("claude-code");
    w.path = QStringLiteral("/home/demo/src/") + QString::fromLatin1(name);
    w.isGit = true;
    w.mode = QStringLiteral("direct");
    w.agentHostId = host.id;
    w.agentHostHostname = host.hostname;
    w.projectName = QString::fromLatin1(name);
    w.createdAt = ago(86400);
    return w;
}

// Builds each host and workspace as a local value, adjusts it and then appends a copy to the
// state. Adjustments therefore have to come before the loops that append.
void seedNavigation(DemoState& state) {
    const QString demoAccount = QString::fromLatin1(DemoState::kDemoAccountId);

    AgentHost studio = makeHost("h_studio", "studio.lan", "online");
    studio.nickname = QStringLiteral("Studio");
    studio.youAre = YouAre{QStringLiteral("demo"), 1000, QStringLiteral("active")};
    // Still enrolling, with the user's mapping waiting for approval.
    AgentHost build = makeHost("h_build", "build-01", "enrolling");
    build.youAre = YouAre{QStringLiteral("demo"), 1001, QStringLiteral("pending")};
    // Online yet unsupported, with a failed update and no mapping for the user.
    AgentHost lab = makeHost("h_lab", "lab-gpu", "online");
    lab.unsupported = true;
    lab.lastUpgradePhase = QStringLiteral("failed");
    // A served host needs both entries: the record itself and the organisation it belongs to.
    for (const AgentHost& h : {studio, build, lab}) {
        state.hosts.push_back(h);
        state.hostAccount[h.id] = demoAccount;
    }
    // A host the organisation no longer lists, still named by its workspaces.
    AgentHost gone = makeHost("h_gone", "retired-box", "offline");
    // Only the organisation is recorded; the host is left out of state.hosts on purpose, so its
    // workspace points to an id that the list doesn't contain.
    state.hostAccount[gone.id] = demoAccount;

    // Carries most signals at once: a branch, encryption, two readers and output five seconds old.
    Workspace live = makeWorkspace("w_nav_live", "payments-api", WorkspaceStatus::running, studio);
    live.branch = QStringLiteral("feature/refunds");
    live.e2eEnabled = true;
    live.transcriptWatchers = 2;
    live.lastOutputAt = ago(5);
    live.lastActivity = ago(5);

    // Idle for 15 minutes, on another agent and in worktree mode, to contrast with the one before.
    Workspace quiet = makeWorkspace("w_nav_quiet", "docs-site", WorkspaceStatus::idle, studio);
    quiet.branch = QStringLiteral("main");
    quiet.cliAgent = QStringLiteral("gemini");
    quiet.mode = QStringLiteral("worktree");
    quiet.lastOutputAt = ago(900);
    quiet.lastActivity = ago(900);

    // Sits on the host that is still enrolling. Not a git folder, so it has no branch.
    Workspace starting = makeWorkspace("w_nav_spawn", "scratch", WorkspaceStatus::spawning, build);
    starting.isGit = false;
    starting.cliAgent = QStringLiteral("opencode");

    Workspace waiting =
        makeWorkspace("w_nav_attn", "mobile-app", WorkspaceStatus::awaitingInput, lab);
    waiting.branch = QStringLiteral("release/2.4");
    // The flag is separate from the awaitingInput status, so both have to be set.
    waiting.needsAttention = true;
    waiting.cliAgent = QStringLiteral("cursor");
    waiting.transcriptWatchers = 1;

    // Finished three days ago and encrypted, so an ended session with encryption is present too.
    Workspace done = makeWorkspace("w_nav_done", "migration", WorkspaceStatus::completed, studio);
    done.branch = QStringLiteral("chore/migrate");
    done.e2eEnabled = true;
    done.lastActivity = ago(3 * 86400);

    // The recent failure, two hours old, with a reason and output; failedOld below is its
    // counterpart at ten days with neither.
    Workspace failedRecent =
        makeWorkspace("w_nav_failed", "ingest-worker", WorkspaceStatus::failed, studio);
    failedRecent.failureReason = QStringLiteral("agent_exited");
    failedRecent.lastActivity = ago(2 * 3600);
    // Begins with an empty line, ends with several and holds a non-ASCII character, so a view that
    // shows the last lines has something to trim.
    failedRecent.lastOutput = QStringLiteral(
        "\n$ ingest --watch ./feeds\nloading 14 feeds…\nerror: feed 'orders' returned 502 three "
        "times\nTraceback (most recent call last):\n  File \"ingest/worker.py\", line 88, in "
        "run\nRuntimeError: giving up after 3 retries\n\n");
    failedRecent.lastOutputAt = ago(2 * 3600);

    // Keeps the defaults of makeWorkspace, with no activity time at all.
    Workspace discarded =
        makeWorkspace("w_nav_discarded", "prototype", WorkspaceStatus::discarded, lab);

    Workspace failedOld =
        makeWorkspace("w_nav_failed_old", "legacy-report", WorkspaceStatus::failed, build);
    failedOld.lastActivity = ago(10 * 86400);

    // Refers to the host that was never added to state.hosts.
    Workspace orphaned = makeWorkspace("w_nav_gone", "archive", WorkspaceStatus::unknown, gone);
    orphaned.cliAgent = QStringLiteral("codex");

    // The braces copy the workspaces, and the order here is the order in which they join the list.
    for (const Workspace& w :
         {live, quiet, starting, waiting, done, failedRecent, discarded, failedOld, orphaned})
        state.workspaces.push_back(w);

    // The other organisation: its own machine and sessions.
    const QString side = QStringLiteral("acc_side");
    AgentHost sideHost = makeHost("h_side", "side-box", "online");
    sideHost.youAre = YouAre{QStringLiteral("demo"), 1000, QStringLiteral("active")};
    state.hosts.push_back(sideHost);
    state.hostAccount[sideHost.id] = side;
    // One running and one waiting session, so this organisation has a signal of its own after a
    // switch.
    Workspace sideA = makeWorkspace("w_side_a", "side-game", WorkspaceStatus::running, sideHost);
    sideA.branch = QStringLiteral("main");
    sideA.lastOutputAt = ago(20);
    Workspace sideB =
        makeWorkspace("w_side_b", "side-notes", WorkspaceStatus::awaitingInput, sideHost);
    sideB.needsAttention = true;
    state.workspaces.push_back(sideA);
    state.workspaces.push_back(sideB);
}

}  // namespace

// Adds no routes, only data. It appends without looking for existing ids, so call it once for each
// server.
void registerNavigationRoutes(DevServer& server) {
    seedNavigation(demo(server));
}

}  // namespace varnu::dev
