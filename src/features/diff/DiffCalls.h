#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>

#include "wire/WireDiff.h"

namespace varnu {

class APIClient;

// The control-plane call of the diff panel, behind one interface so tests can play the
// control plane. A failure is thrown as the wire call throws it.
class DiffCalls {
public:
    virtual ~DiffCalls() = default;

    virtual QCoro::Task<WorkspaceDiffResponse> workspaceDiff(QString workspaceId) = 0;

    // The call over the app's client, which must outlive the object.
    static std::shared_ptr<DiffCalls> live(APIClient& api);
};

}  // namespace varnu
