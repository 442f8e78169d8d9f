/*
 * Sends the files browser's two requests through the wire functions: a listing takes the project
 * or the host call depending on the route, and a read carries the preview's byte limit.
 */
#include "features/files/FilesCalls.h"

#include <optional>

namespace varnu {

namespace {
class LiveFilesCalls final : public FilesCalls {
public:
    explicit LiveFilesCalls(APIClient& api) : m_api(api) {}
    QCoro::Task<FSBrowseResponse> list(FilesRoute route, QString hostId, QString path) override {
        if (route == FilesRoute::project)
            return hostListing(m_api, std::move(hostId), std::move(path));
        // An empty path goes out as no path at all, which stands for the host's home.
        return browseHost(m_api, std::move(hostId),
                          path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    }
    QCoro::Task<FSFileResponse> read(QString hostId, QString path) override {
        return readHostFile(m_api, std::move(hostId), std::move(path), kFilePreviewMaxBytes);
    }

private:
    APIClient& m_api;
};
}  // namespace

std::shared_ptr<FilesCalls> FilesCalls::live(APIClient& api) {
    return std::make_shared<LiveFilesCalls>(api);
}

}  // namespace varnu
