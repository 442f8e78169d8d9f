// A host's keys and the user's trust of them, nickname, agent update, ping, browse roots
// and registered repositories.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/HostKeys.h"
#include "devserver/HostSimulation.h"
#include "devserver/Routes.h"
#include "devserver/Sandbox.h"
#include "wire/WireHosts.h"
#include "wire/WireRepositories.h"
#include "wire/WireTrust.h"

namespace varnu::dev {

namespace {

// Passed to startHostUpgrade as the target of an accepted upgrade.
constexpr qint64 kLatestAgentBuild = 130;

// One record for each pair of user and host, so one person's trust in a host says nothing about
// another's. The GET and POST handlers must build the key the same way, or a confirmation would
// never be found again.
struct TrustArea {
    struct Record {
        QString fingerprint;
        QDateTime confirmedAt;
    };
    std::map<QString, Record> records;  // "<user>/<host>"
};

// The flag is kept apart from the vector so that the demo entry is added once, whatever the list
// holds later.
struct RepositoryArea {
    bool seeded = false;
    std::vector<Repository> repositories;
};

// Seeds the demo repository on the first call, dated 30 days before that moment, and hands out the
// stored vector itself. Registration appends through this reference, which may move the elements,
// so don't hold a pointer to one across a push_back.
std::vector<Repository>& repositoriesOf(DevServer& server) {
    RepositoryArea& area = server.area<RepositoryArea>();
    if (!area.seeded) {
        area.seeded = true;
        area.repositories.push_back(Repository{
            "repo_demo", "varnu-demo", QStringLiteral("main"), Sandbox::demoProject(),
            RepositoryHostRef{DemoState::kDemoHostId, "devbox", QStringLiteral("online")},
            RepositoryProjectRef{"proj_demo", "varnu-demo", QStringLiteral("varnu-demo")},
            DemoState::now().addDays(-30)});
    }
    return area.repositories;
}

// Standard alphabet with padding: a 32-byte key becomes 44 characters.
QString base64(const QByteArray& raw) {
    return QString::fromLatin1(raw.toBase64());
}

// Stops at the first workspace that matches; the upgrade handler does its own count when it has to
// report a number.
bool hasLiveWorkspaces(DevServer& server, const QString& hostId) {
    for (const Workspace& w : demo(server).workspaces)
        if (w.agentHostId == hostId && sessionExists(w.status))
            return true;
    return false;
}

void registerKeysAndTrust(DevServer& server) {
    // The Ed25519 key is sent for each host, while the X25519 key and its fingerprint stay unset
    // for a host listed in withoutX25519. A client therefore has nothing to confirm until both
    // appear.
    server.route("GET", "agent/hosts/{id}/pubkey",
                 onHost(server, [&server](const Request&, const Caller&, AgentHost& host) {
                     const SimulatedHostKeys& keys = hostKeys(server, host.id);
                     HostPubkeyResponse out{host.id, base64(keys.ed25519Public), {}, {}};
                     if (hostHasX25519(server, host.id)) {
                         out.x25519 = base64(keys.x25519Public);
                         out.fingerprint = keys.fingerprint;
                     }
                     return answer(out);
                 }));
    // A host the caller has not confirmed is a normal answer, a default HostTrustResponse, and not
    // an error.
    server.route(
        "GET", "me/hosts/{id}/trust",
        onHost(server, [&server](const Request&, const Caller& me, AgentHost& host) {
            auto& records = server.area<TrustArea>().records;
            auto it = records.find(me.userId + '/' + host.id);
            if (it == records.end())
                return answer(HostTrustResponse{});
            return answer(HostTrustResponse{true, it->second.fingerprint, it->second.confirmedAt});
        }));
    // Stores trust only when the fingerprint sent equals the host's own. The missing key is tested
    // first, so that a host without one is reported as such and not as a mismatch.
    server.route(
        "POST", "me/hosts/{id}/trust",
        onHost(server, [&server](const Request& req, const Caller& me, AgentHost& host) {
            auto body = bodyOf<TrustHostRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            if (!hostHasX25519(server, host.id))
                return Response::error(409, kHostHasNoX25519KeyYet,
                                       "this host has not published its key yet");
            // Upper-case input is accepted: "AB12" is compared and stored as "ab12". The match
            // relies on the host's fingerprint being in lower case.
            const QString fingerprint = std::get<TrustHostRequest>(body).fingerprint.toLower();
            if (fingerprint != hostKeys(server, host.id).fingerprint)
                return Response::error(409, kFingerprintMismatch,
                                       "that is not this host's fingerprint");
            // Read once, so the stored time and the answered time are the same.
            const QDateTime now = DemoState::now();
            // Confirming again replaces the earlier record and its time.
            server.area<TrustArea>().records[me.userId + '/' + host.id] = {fingerprint, now};
            return answer(TrustHostResponse{true, fingerprint, now});
        }));
}

void registerOperations(DevServer& server) {
    // Sets or clears the nickname: a body without one removes the one the host had.
    server.route("PATCH", "agent/hosts/{id}",
                 onHost(server, [](const Request& req, const Caller&, AgentHost& host) {
                     auto body = bodyOf<RenameHostRequest>(req);
                     if (auto* bad = std::get_if<Response>(&body))
                         return *bad;
                     std::optional<QString> nickname = std::get<RenameHostRequest>(body).nickname;
                     // A nickname of spaces alone counts as none. The trim serves this test only;
                     // the text is stored as it was sent.
                     if (nickname && nickname->trimmed().isEmpty())
                         nickname.reset();
                     // size() counts UTF-16 units, so a character outside the basic plane, such as
                     // most emoji, uses two of the 64.
                     if (nickname && nickname->size() > 64)
                         return Response::error(400, "invalid_nickname", "at most 64 characters");
                     host.nickname = nickname;
                     return Response::json(QJsonObject{{"ok", true}});
                 }));
    // Refuses an offline host before it looks at `force`, so force overrides running workspaces
    // but not a missing connection.
    server.route(
        "POST", "agent/hosts/{id}/upgrade",
        onHost(server, [&server](const Request& req, const Caller&, AgentHost& host) {
            auto body = bodyOf<UpgradeHostRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            if (host.status != "online")
                return Response::error(409, "agent_not_connected", "the host is offline");
            if (!std::get<UpgradeHostRequest>(body).force && hasLiveWorkspaces(server, host.id)) {
                // The error body is parsed, extended and written back so that the fields
                // Response::error put there stay next to the count.
                Response refusal = Response::error(409, "has_live_workspaces",
                                                   "workspaces are still running on this host");
                QJsonObject b = QJsonDocument::fromJson(refusal.body).object();
                qint64 live = 0;
                // Uses the same test as hasLiveWorkspaces, so the count is at least 1 here. Change
                // both together, or a refusal could report zero.
                for (const Workspace& w : demo(server).workspaces)
                    live += w.agentHostId == host.id && sessionExists(w.status) ? 1 : 0;
                b.insert("count", live);
                refusal.body = QJsonDocument(b).toJson(QJsonDocument::Compact);
                return refusal;
            }
            // The agent downloads, restarts and reports the new build over the next fetches.
            host.lastUpgradePhase = QStringLiteral("downloading");
            startHostUpgrade(server, host.id, kLatestAgentBuild);
            // 202 because the update is only accepted at this point and finishes later.
            return Response::json(QJsonObject{{"ok", true}}, 202);
        }));
    // Any status but "online" gets the 504, "enrolling" included. Nothing is contacted: apart from
    // the clock reading the answer is fixed.
    server.route("POST", "agent/hosts/{id}/ping",
                 onHost(server, [](const Request&, const Caller&, AgentHost& host) {
                     if (host.status != "online")
                         return Response::error(504, "host_offline", "the host did not answer");
                     // Milliseconds since the epoch are far below 2^53, so a double holds them
                     // exactly.
                     const double agentTs = double(DemoState::now().toMSecsSinceEpoch());
                     return answer(HostPingResponse{true, 3, agentTs, 0});
                 }));
    server.route(
        "GET", "agent/hosts/{id}/browse-roots",
        onHost(server, [&server](const Request&, const Caller&, AgentHost& host) {
            const QStringList roots = server.area<HostAreaState>().rootsOf(host.id);
            return Response::json(QJsonObject{{"roots", QJsonArray::fromStringList(roots)}});
        }));
    // Replaces the whole list; an empty one removes all the roots set before.
    server.route("PUT", "agent/hosts/{id}/browse-roots",
                 onHost(server, [&server](const Request& req, const Caller&, AgentHost& host) {
                     auto body = bodyOf<SetBrowseRootsRequest>(req);
                     if (auto* bad = std::get_if<Response>(&body))
                         return *bad;
                     QStringList roots;
                     for (const QString& root : std::get<SetBrowseRootsRequest>(body).roots) {
                         // Only a whole ".." segment is refused: "/srv/../etc" fails, while
                         // "/srv/a..b" passes.
                         if (!root.startsWith('/') || root.split('/').contains(".."))
                             return Response::error(400, "invalid_root",
                                                    "roots are absolute paths without \"..\"");
                         // Repeated and trailing slashes go, so "/srv//data/" is stored as
                         // "/srv/data".
                         roots << QDir::cleanPath(root);
                     }
                     // Written after the loop, so one bad root leaves the previous list as it was.
                     server.area<HostAreaState>().browseRoots[host.id] = roots;
                     return Response::empty(204);
                 }));
}

void registerRepositories(DevServer& server) {
    // The list spans all hosts and is narrowed to those the caller may see; with none visible it
    // is an empty array.
    server.route("GET", "repositories",
                 signedInCaller(server, [&server](const Request&, const Caller& me) {
                     QJsonArray list;
                     for (const Repository& r : repositoriesOf(server))
                         if (hostVisible(server, me, r.agentHost.id))
                             list.append(r.toJson());
                     return Response::json(QJsonObject{{"repositories", list}});
                 }));
    // Checks the request, resolves the path in the sandbox, looks for a duplicate, prepares the
    // folder and appends the entry last, so a refused request registers nothing.
    server.route(
        "POST", "agent/hosts/{id}/repositories",
        onHost(server, [&server](const Request& req, const Caller&, AgentHost& host) {
            auto body = bodyOf<RegisterRepositoryRequest>(req);
            if (auto* bad = std::get_if<Response>(&body))
                return *bad;
            const auto& r = std::get<RegisterRepositoryRequest>(body);
            if (r.mode != "use" && r.mode != "clone")
                return Response::error(400, "invalid_mode", "mode is use or clone");
            // A missing remoteUrl and an empty one are treated alike.
            if (r.mode == "clone" && r.remoteUrl.value_or(QString()).isEmpty())
                return Response::error(400, "invalid_remote", "a clone needs remoteUrl");
            // The sandbox home is allowed in addition to the host's own roots, so a host with no
            // roots set can still register folders there.
            const QStringList roots =
                QStringList{Sandbox::homeDir()} + server.area<HostAreaState>().rootsOf(host.id);
            // The result is either a refusal, passed on with its own status and code, or two
            // paths: hostPath is compared and stored, localPath is used for work on the disk.
            auto resolved = sandbox(server).resolve(r.path, roots);
            if (auto* refusal = std::get_if<Sandbox::Refusal>(&resolved))
                return Response::error(refusal->status, refusal->code, refusal->detail);
            const auto& at = std::get<Sandbox::Resolved>(resolved);
            // Compares the resolved path rather than the one sent, so two spellings that resolve
            // alike conflict. The same path on a different host is no conflict.
            for (const Repository& existing : repositoriesOf(server))
                if (existing.agentHost.id == host.id && existing.path == at.hostPath) {
                    Response conflict = Response::error(409, "repo_already_registered",
                                                        "this folder is registered already");
                    QJsonObject b = QJsonDocument::fromJson(conflict.body).object();
                    // Names the entry that already holds the folder, so the client need not search
                    // for it.
                    b.insert("repositoryId", existing.id);
                    conflict.body = QJsonDocument(b).toJson(QJsonDocument::Compact);
                    return conflict;
                }
            // Only "use" needs an existing folder; "clone" creates its own below.
            if (r.mode == "use" && !QFileInfo(at.localPath).isDir())
                return Response::error(404, "path_not_found", "no such folder on the host");
            if (r.mode == "clone") {
                // Nothing is fetched: the simulated host makes an empty repository there.
                QDir().mkpath(at.localPath);
                // Blocks until git ends. The folder must exist before "-C" can enter it, and the
                // arguments go as a list without a shell, so spaces in the path need no quoting.
                QProcess::execute("git", {"-C", at.localPath, "init", "-q"});
            }
            // A folder with a git repository in it has a default branch.
            const bool git = QFileInfo(at.localPath + "/.git").exists();
            // The project is derived from the name alone: "api" gives the project id "proj_api",
            // so repositories of the same name share one.
            Repository repo{newId("repo"),
                            r.name,
                            git ? std::optional<QString>("main") : std::nullopt,
                            at.hostPath,
                            RepositoryHostRef{host.id, host.hostname, host.status},
                            RepositoryProjectRef{"proj_" + r.name, r.name, r.name},
                            DemoState::now()};
            repositoriesOf(server).push_back(repo);
            return Response::json(QJsonObject{{"repository", repo.toJson()}}, 201);
        }));
}

}  // namespace

// Returns a copy, so changes to it don't reach the registered list. An unknown id gives nullopt.
std::optional<Repository> repositoryById(DevServer& server, const QString& id) {
    for (const Repository& r : repositoriesOf(server))
        if (r.id == id)
            return r;
    return std::nullopt;
}

// Keys are generated the first time a host id is asked for and then kept. The trust check depends
// on this: the fingerprint served by the pubkey route must still be the host's when the user
// confirms it. The id is not checked against the known hosts.
const SimulatedHostKeys& hostKeys(DevServer& server, const QString& hostId) {
    auto& keys = server.area<HostKeysArea>().keys;
    auto it = keys.find(hostId);
    if (it == keys.end())
        it = keys.emplace(hostId, SimulatedHostKeys::generate()).first;
    return it->second;
}

// The set lists the exceptions: a host has the key unless its id is in it.
bool hostHasX25519(DevServer& server, const QString& hostId) {
    return !server.area<HostKeysArea>().withoutX25519.contains(hostId);
}

// The handlers keep `server` by reference and run later, so it must live as long as its routes.
void registerHostRoutes(DevServer& server) {
    registerKeysAndTrust(server);
    registerOperations(server);
    registerRepositories(server);
}

}  // namespace varnu::dev
