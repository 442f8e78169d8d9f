/*
 * Implements the sheet's control-plane calls by handing each to the matching wire function with
 * the app's client. Arguments are moved on, and nothing is cached or caught, so a thrown error
 * reaches whoever awaits the task. Two list calls go through small private coroutines that unwrap
 * the response, while the others return the wire task as it is.
 */
#include "features/new_workspace/NewWorkspaceCalls.h"

#include "wire/APIClient.h"
#include "wire/WireHostLifecycle.h"

namespace varnu {

namespace {

// Hidden in this file and reached through NewWorkspaceCalls::live(), so callers depend on the
// interface alone.
class LiveCalls final : public NewWorkspaceCalls {
public:
    explicit LiveCalls(APIClient& api) : m_api(api) {}

    QCoro::Task<std::vector<RecentProject>> recentProjects() override {
        // The qualification is needed: inside the class the bare name finds this member, which
        // takes no client, and hides the namespace function.
        return varnu::recentProjects(m_api);
    }
    QCoro::Task<std::vector<Repository>> repositories() override { return listRepositories(); }
    QCoro::Task<QList<Workspace>> workspaces() override { return listWorkspaces(); }
    QCoro::Task<BrowseRootsResponse> browseRoots(QString hostId) override {
        return varnu::browseRoots(m_api, std::move(hostId));
    }
    QCoro::Task<HostCLIsResponse> hostCLIs(QString hostId) override {
        return varnu::hostCLIs(m_api, std::move(hostId), false);
    }
    QCoro::Task<HostPubkeyResponse> hostPubkey(QString hostId) override {
        return varnu::hostPubkey(m_api, std::move(hostId));
    }
    QCoro::Task<CursorApiKeyStatus> cursorKey() override {
        return varnu::cursorApiKeyStatus(m_api);
    }
    QCoro::Task<Repository> registerRepository(QString hostId,
                                               RegisterRepositoryRequest request) override {
        return varnu::registerRepository(m_api, std::move(hostId), std::move(request));
    }
    QCoro::Task<Workspace> spawn(SpawnWorkspaceRequest request) override {
        return varnu::spawnWorkspace(m_api, std::move(request));
    }
    QCoro::Task<FSBrowseResponse> browse(QString hostId, std::optional<QString> path) override {
        return varnu::browseHost(m_api, std::move(hostId), std::move(path));
    }
    QCoro::Task<FSPathResponse> makeFolder(QString hostId, MkdirRequest request) override {
        return varnu::makeHostFolder(m_api, std::move(hostId), std::move(request));
    }
    QCoro::Task<FSPathResponse> duplicateFolder(QString hostId, DuplicateRequest request) override {
        return varnu::duplicateHostFolder(m_api, std::move(hostId), std::move(request));
    }

private:
    // The client is used before the first suspension; after resuming, only the local answer is
    // touched.
    QCoro::Task<std::vector<Repository>> listRepositories() {
        QCoro::Task<RepositoriesResponse> read = varnu::repositories(m_api);
        RepositoriesResponse answer = co_await std::move(read);
        // A member of a local is not moved implicitly on return, so without std::move the list
        // would be copied.
        co_return std::move(answer.repositories);
    }
    QCoro::Task<QList<Workspace>> listWorkspaces() {
        QCoro::Task<WorkspaceListResponse> read = fetchWorkspaces(m_api);
        WorkspaceListResponse answer = co_await std::move(read);
        co_return std::move(answer.workspaces);
    }

    APIClient& m_api;
};

}  // namespace

// Each call makes a new object. The returned pointer shares ownership of that object, not of the
// client.
std::shared_ptr<NewWorkspaceCalls> NewWorkspaceCalls::live(APIClient& api) {
    return std::make_shared<LiveCalls>(api);
}

}  // namespace varnu
