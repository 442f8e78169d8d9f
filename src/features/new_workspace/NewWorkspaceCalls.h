#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "wire/WireAgentHosts.h"
#include "wire/WireFiles.h"
#include "wire/WireHosts.h"
#include "wire/WireMe.h"
#include "wire/WireRepositories.h"
#include "wire/WireTrust.h"
#include "wire/WireWorkspaceCommands.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class APIClient;

// The control-plane calls of the new-workspace sheet and its folder picker, behind one
// interface so tests can play the control plane. Every failure is thrown as the wire calls
// throw it (an APIError, or a DecodeError where the call says so).
class NewWorkspaceCalls {
public:
    virtual ~NewWorkspaceCalls() = default;

    virtual QCoro::Task<std::vector<RecentProject>> recentProjects() = 0;
    virtual QCoro::Task<std::vector<Repository>> repositories() = 0;
    virtual QCoro::Task<QList<Workspace>> workspaces() = 0;
    virtual QCoro::Task<BrowseRootsResponse> browseRoots(QString hostId) = 0;
    virtual QCoro::Task<HostCLIsResponse> hostCLIs(QString hostId) = 0;
    virtual QCoro::Task<HostPubkeyResponse> hostPubkey(QString hostId) = 0;
    virtual QCoro::Task<CursorApiKeyStatus> cursorKey() = 0;
    virtual QCoro::Task<Repository> registerRepository(QString hostId,
                                                       RegisterRepositoryRequest request) = 0;
    virtual QCoro::Task<Workspace> spawn(SpawnWorkspaceRequest request) = 0;

    virtual QCoro::Task<FSBrowseResponse> browse(QString hostId, std::optional<QString> path) = 0;
    virtual QCoro::Task<FSPathResponse> makeFolder(QString hostId, MkdirRequest request) = 0;
    virtual QCoro::Task<FSPathResponse> duplicateFolder(QString hostId,
                                                        DuplicateRequest request) = 0;

    // The calls over the app's client, which must outlive the object.
    static std::shared_ptr<NewWorkspaceCalls> live(APIClient& api);
};

}  // namespace varnu
