#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "wire/WireWorkspaceCommands.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class APIClient;

// The control-plane calls behind the session commands, as the controls model needs them.
// Every call fails with APIError; tests stand in for the control plane through this.
class SessionCommandCalls {
public:
    virtual ~SessionCommandCalls() = default;

    virtual QCoro::Task<> resume(QString workspaceId, RespawnRequest body) = 0;
    // The workspace that replaces the old one; none when the call went through but its
    // answer could not be read.
    virtual QCoro::Task<std::optional<Workspace>> restart(QString workspaceId,
                                                          RespawnRequest body) = 0;
    virtual QCoro::Task<> terminate(QString workspaceId) = 0;
    virtual QCoro::Task<> remove(QString workspaceId, DeleteWorkspaceOptions options) = 0;
    virtual QCoro::Task<> acknowledgeAttention(QString workspaceId) = 0;
};

// The calls over the application's client. The tasks it hands out refer to the client
// only, never to this object, so they may outlive it; the client must outlive them.
class APISessionCommandCalls final : public SessionCommandCalls {
public:
    explicit APISessionCommandCalls(APIClient& api) : m_api(api) {}

    QCoro::Task<> resume(QString workspaceId, RespawnRequest body) override;
    QCoro::Task<std::optional<Workspace>> restart(QString workspaceId,
                                                  RespawnRequest body) override;
    QCoro::Task<> terminate(QString workspaceId) override;
    QCoro::Task<> remove(QString workspaceId, DeleteWorkspaceOptions options) override;
    QCoro::Task<> acknowledgeAttention(QString workspaceId) override;

private:
    APIClient& m_api;
};

}  // namespace varnu
