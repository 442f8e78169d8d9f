/*
 * Fills the table of upload calls with closures that forward to the wire functions; each captures
 * only a pointer to the client, without owning it.
 */
#include "features/uploads/UploadCalls.h"

namespace varnu {

UploadCalls UploadCalls::live(APIClient& api) {
    APIClient* client = &api;
    UploadCalls calls;
    calls.list = [client](QString workspaceId) {
        return workspaceUploads(*client, std::move(workspaceId));
    };
    calls.remove = [client](QString workspaceId, QString name) {
        return deleteUpload(*client, std::move(workspaceId), std::move(name));
    };
    return calls;
}

}  // namespace varnu
