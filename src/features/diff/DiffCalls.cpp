/*
 * Forwards the diff panel's call to the wire function over a borrowed client, handing callers a
 * shared object typed only as the interface.
 */
#include "features/diff/DiffCalls.h"

namespace varnu {

namespace {
class LiveDiffCalls final : public DiffCalls {
public:
    explicit LiveDiffCalls(APIClient& api) : m_api(api) {}
    QCoro::Task<WorkspaceDiffResponse> workspaceDiff(QString workspaceId) override {
        return varnu::workspaceDiff(m_api, std::move(workspaceId));
    }

private:
    APIClient& m_api;
};
}  // namespace

std::shared_ptr<DiffCalls> DiffCalls::live(APIClient& api) {
    return std::make_shared<LiveDiffCalls>(api);
}

}  // namespace varnu
