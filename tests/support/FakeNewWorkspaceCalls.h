/*
 * Stands in for the control plane behind the new-workspace sheet, working from in-memory data.
 * Each override builds a text for its call and hands it to answer() with a lambda that makes the
 * reply; answer() logs the text, picks a scripted error, sleeps on the clock, then throws or runs
 * the lambda. The lambdas read and change the public fields, so a registration or spawn can show
 * up in later lists and a new folder can be browsed. They run after the wait, so a test may alter
 * those fields while a call is pending, and the fake must still be alive when the clock resumes
 * it.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <exception>
#include <vector>

#include "features/new_workspace/NewWorkspaceCalls.h"
#include "support/ManualClock.h"
#include "wire/APIError.h"

namespace varnu::test {

// A control plane for the new-workspace sheet that answers every call `latency` later on a
// manual clock. `sent` lists the calls ("recent", "repositories", "workspaces", "roots h1",
// "clis h1", "pubkey h1", "cursor", "register h1 <path>", "spawn <repository>",
// "browse h1 <path>", "mkdir h1 <parent> <name>", "duplicate h1 <src> <name>"). A call named
// in `failNext` fails once with the error queued for it; one in `failAlways`, every time.
// Registration answers with a repository appended to `repos` (Git when its path is in
// `gitPaths`); a spawn with a running workspace appended to `workspaceList` unless
// `spawnLeavesNothing`.
class FakeNewWorkspaceCalls final : public NewWorkspaceCalls {
public:
    explicit FakeNewWorkspaceCalls(ManualClock& clock,
                                   std::chrono::milliseconds latency = std::chrono::seconds(1))
        : m_clock(clock), m_latency(latency) {}

    QStringList sent;
    // Keys must equal the text logged in sent, arguments included, such as "roots h1"; one that
    // differs by a space matches nothing.
    QHash<QString, QList<std::exception_ptr>> failNext;
    QHash<QString, std::exception_ptr> failAlways;

    std::vector<RecentProject> recents;
    std::vector<Repository> repos;
    QList<Workspace> workspaceList;
    QHash<QString, BrowseRootsResponse> roots;
    QHash<QString, HostCLIsResponse> clis;
    QHash<QString, HostPubkeyResponse> keys;
    CursorApiKeyStatus cursor;
    QSet<QString> gitPaths;
    QHash<QString, FSBrowseResponse> folders;  // by path; "" is the starting folder
    // This and spawned are filled when the reply is made, so a call that ends in a scripted error
    // is in sent but not here.
    std::vector<RegisterRepositoryRequest> registered;
    std::vector<SpawnWorkspaceRequest> spawned;
    // When false, a spawned workspace reports e2eEnabled as false even if the request asked for
    // it.
    bool spawnHonoursE2E = true;
    bool spawnLeavesNothing = false;

    // Queues one more failure: after two of these for the same call, the next two matching calls
    // fail in that order and the third goes through unless failAlways names it.
    void fail(const QString& call, const APIError& error) {
        failNext[call] << std::make_exception_ptr(error);
    }

    QCoro::Task<std::vector<RecentProject>> recentProjects() override {
        return answer<std::vector<RecentProject>>("recent", [this] { return recents; });
    }
    QCoro::Task<std::vector<Repository>> repositories() override {
        return answer<std::vector<Repository>>("repositories", [this] { return repos; });
    }
    QCoro::Task<QList<Workspace>> workspaces() override {
        return answer<QList<Workspace>>("workspaces", [this] { return workspaceList; });
    }
    QCoro::Task<BrowseRootsResponse> browseRoots(QString hostId) override {
        // A host with no entry gets a default-constructed response and no error, unlike
        // hostPubkey, which answers 404.
        return answer<BrowseRootsResponse>("roots " + hostId,
                                           [this, hostId] { return roots.value(hostId); });
    }
    QCoro::Task<HostCLIsResponse> hostCLIs(QString hostId) override {
        return answer<HostCLIsResponse>("clis " + hostId,
                                        [this, hostId] { return clis.value(hostId); });
    }
    QCoro::Task<HostPubkeyResponse> hostPubkey(QString hostId) override {
        return answer<HostPubkeyResponse>("pubkey " + hostId, [this, hostId] {
            // Thrown from the lambda, so it arrives after the latency, and only when no scripted
            // error took its place.
            if (!keys.contains(hostId))
                throw APIError(404, "not_found");
            return keys.value(hostId);
        });
    }
    QCoro::Task<CursorApiKeyStatus> cursorKey() override {
        return answer<CursorApiKeyStatus>("cursor", [this] { return cursor; });
    }
    QCoro::Task<Repository> registerRepository(QString hostId,
                                               RegisterRepositoryRequest request) override {
        return answer<Repository>("register " + hostId + " " + request.path,
                                  [this, hostId, request] {
                                      registered.push_back(request);
                                      Repository r;
                                      // The number is taken before the append: with two
                                      // repositories already present, the new one is repo-3.
                                      r.id = QStringLiteral("repo-%1").arg(repos.size() + 1);
                                      r.name = request.name;
                                      r.path = request.path;
                                      r.agentHost.id = hostId;
                                      // The path is compared as an exact string, so a trailing
                                      // slash makes it a different path and leaves defaultBranch
                                      // as constructed.
                                      if (gitPaths.contains(request.path))
                                          r.defaultBranch = QStringLiteral("main");
                                      repos.push_back(r);
                                      return r;
                                  });
    }
    QCoro::Task<Workspace> spawn(SpawnWorkspaceRequest request) override {
        return answer<Workspace>("spawn " + request.repositoryId, [this, request] {
            spawned.push_back(request);
            Workspace w;
            // Counted after the push_back above, so the first spawn is w-new-1. The number follows
            // spawned, not workspaceList, and goes up even when the list is left alone.
            w.id = QStringLiteral("w-new-%1").arg(spawned.size());
            w.status = WorkspaceStatus::running;
            w.repositoryId = request.repositoryId;
            w.cliAgent = request.cliAgent;
            w.e2eEnabled = spawnHonoursE2E && request.e2e.value_or(false);
            // Path and host come from the repository with the requested id. An unknown id raises
            // no error and leaves both fields as constructed; if several share the id, the last
            // one wins.
            for (const Repository& r : repos)
                if (r.id == request.repositoryId) {
                    w.path = r.path;
                    w.agentHostId = r.agentHost.id;
                }
            if (!spawnLeavesNothing)
                workspaceList.append(w);
            return w;
        });
    }
    QCoro::Task<FSBrowseResponse> browse(QString hostId, std::optional<QString> path) override {
        // A missing path becomes a null string, which Qt compares and hashes as equal to "", so it
        // finds the starting folder. The logged text then ends in a space, "browse h1 ", and a
        // scripted error needs that space in its key.
        const QString at = path.value_or(QString());
        return answer<FSBrowseResponse>("browse " + hostId + " " + at, [this, at] {
            if (!folders.contains(at))
                throw APIError(404, "path_not_found");
            return folders.value(at);
        });
    }
    QCoro::Task<FSPathResponse> makeFolder(QString hostId, MkdirRequest request) override {
        return answer<FSPathResponse>(
            "mkdir " + hostId + " " + request.parent + " " + request.name,
            [this, request] { return made(request.parent, request.name); });
    }
    // The source folder is not looked up and its contents are not copied: the result is an empty
    // listing under dstParent. dstParent is not in the logged text, so copies of one source under
    // the same name in two places share a failure key.
    QCoro::Task<FSPathResponse> duplicateFolder(QString hostId, DuplicateRequest request) override {
        return answer<FSPathResponse>(
            "duplicate " + hostId + " " + request.src + " " + request.dstName,
            [this, request] { return made(request.dstParent, request.dstName); });
    }

private:
    // Adds the slash only when parent lacks one, so "/home" and "/home/" with "a" both give
    // "/home/a". A listing already at that path is replaced by an empty one, and the parent's own
    // listing is not updated.
    FSPathResponse made(const QString& parent, const QString& name) {
        const QString path = (parent.endsWith('/') ? parent : parent + '/') + name;
        FSBrowseResponse listing;
        listing.path = path;
        listing.parent = parent;
        listing.isEmpty = true;
        folders.insert(path, listing);
        return FSPathResponse{path};
    }

    // QCoro tasks start at once, so the text is logged and the error chosen when the call is made,
    // even before the caller awaits it. Both parameters are taken by value because they must live
    // in the coroutine frame across the wait.
    template <typename T, typename Make>
    QCoro::Task<T> answer(QString call, Make make) {
        sent << call;
        std::exception_ptr failure;
        // A queued error goes before a permanent one. A used-up queue stays in the hash as an
        // empty list, hence the isEmpty test before takeFirst.
        if (auto it = failNext.find(call); it != failNext.end() && !it->isEmpty())
            failure = it->takeFirst();
        else if (failAlways.contains(call))
            failure = failAlways.value(call);
        QCoro::Task<> wait = m_clock.sleep(m_latency);
        co_await std::move(wait);
        if (failure)
            std::rethrow_exception(failure);
        co_return make();
    }

    ManualClock& m_clock;
    std::chrono::milliseconds m_latency;
};

}  // namespace varnu::test
