#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <vector>

#include "wire/WireTranscriptShares.h"

namespace varnu {

class APIClient;

// The control-plane calls of sharing, and nothing else. `live` wraps the wire calls; tests
// play the control plane. Failures are thrown (APIError, or anything else).
struct SharesCalls {
    std::function<QCoro::Task<std::vector<TranscriptShare>>()> mine;
    std::function<QCoro::Task<std::vector<TranscriptShare>>(QString workspaceId)> readers;
    std::function<QCoro::Task<>(QString shareId)> accept;
    std::function<QCoro::Task<>(QString shareId)> end;
    std::function<QCoro::Task<>(QString workspaceId, GrantTranscriptShareRequest)> grant;

    static SharesCalls live(APIClient& api);
};

}  // namespace varnu
