#include "features/session_controls/SessionCommandCalls.h"

#include "wire/APIClient.h"
#include "wire/APIError.h"

namespace varnu {

namespace {

// A restart that went through but whose answer does not read as a workspace is still a
// restart: the old id is gone either way, so it is not reported as a failure.
QCoro::Task<std::optional<Workspace>> restartReadingBack(APIClient& api, QString workspaceId,
                                                         RespawnRequest body) {
    std::optional<Workspace> fresh;
    try {
        QCoro::Task<Workspace> send = restartWorkspace(api, workspaceId, body);
        fresh = co_await std::move(send);
    } catch (const APIError& e) {
        if (e.status != 200 || e.code != QLatin1StringView("decode_failed"))
            throw;
    }
    co_return fresh;
}

}  // namespace

QCoro::Task<> APISessionCommandCalls::resume(QString workspaceId, RespawnRequest body) {
    return resumeWorkspace(m_api, std::move(workspaceId), std::move(body));
}

QCoro::Task<std::optional<Workspace>> APISessionCommandCalls::restart(QString workspaceId,
                                                                      RespawnRequest body) {
    return restartReadingBack(m_api, std::move(workspaceId), std::move(body));
}

QCoro::Task<> APISessionCommandCalls::terminate(QString workspaceId) {
    return terminateWorkspace(m_api, std::move(workspaceId));
}

QCoro::Task<> APISessionCommandCalls::remove(QString workspaceId, DeleteWorkspaceOptions options) {
    return deleteWorkspace(m_api, std::move(workspaceId), options);
}

QCoro::Task<> APISessionCommandCalls::acknowledgeAttention(QString workspaceId) {
    return varnu::acknowledgeAttention(m_api, std::move(workspaceId));
}

}  // namespace varnu
