#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>

#include "wire/WireUploads.h"

namespace varnu {

class APIClient;

// The control-plane calls of a workspace's uploads, and nothing else: what its uploads folder
// holds and removing one file of it (the files themselves go over the upload socket). `live`
// wraps the wire calls; tests play the control plane. Failures are thrown (APIError, or
// anything else).
struct UploadCalls {
    std::function<QCoro::Task<WorkspaceUploadsListing>(QString workspaceId)> list;
    std::function<QCoro::Task<>(QString workspaceId, QString name)> remove;

    // The calls over the app's client, which must outlive them.
    static UploadCalls live(APIClient& api);
};

}  // namespace varnu
