#pragma once

#include "attach/TranscriptWatchSession.h"

namespace varnu {

struct E2EGateServices;

// The encrypted channel of a reader of a shared conversation, prepared from the same
// services as the workspace's own encrypted session: this computer's device registered with
// the reader's account, its identity, the host's published keys, and the host check against
// the fingerprint the share vouches for. A step that cannot be done leaves no channel (the
// watch then opens unverified); a host whose key contradicts the share gives `mismatch`.
struct ViewerChannel {
    static TranscriptWatchSession::PrepareChannel live(E2EGateServices services);
    static QCoro::Task<TranscriptWatchSession::Channel> prepare(
        E2EGateServices services, QString workspaceId, QString agentHostId,
        std::optional<QString> promisedFingerprint);
};

}  // namespace varnu
