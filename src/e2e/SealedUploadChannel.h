#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "e2e/E2EChannelState.h"
#include "e2e/E2EFrames.h"

namespace varnu {

class E2ESession;

// What the upload queue of a workspace may use of the encryption behind its live terminal,
// and nothing more: the channel's states (with the session that sends sealed files), the
// agent's receipts for them, and the admission gate's word on sending a file in the clear.
class SealedUploadChannel {
public:
    struct Listener {
        // Every state of the channel, with the session it belongs to (none while there is
        // no session).
        std::function<void(const E2EChannelState&, E2ESession*)> channelState;
        // Every upload receipt the channel opened (or failed to open).
        std::function<void(const E2EUploadReceipt&)> receipt;
        // The channel went away, with the block that stopped it if there was one: nothing
        // sealed can go until its next state.
        std::function<void(const std::optional<E2EBlock>& why)> gone;
    };

    virtual ~SealedUploadChannel() = default;

    // Replaces the listener; the latest state, when the channel has one, is told at once (or
    // the block that holds it closed).
    virtual void listenForUploads(Listener listener) = 0;
    // Why a file must not go to the workspace in the clear although the control plane now
    // reports it unencrypted (this computer has seen it encrypted), as the sentence the
    // terminal shows; none when the plain path may be used.
    virtual std::optional<QString> plainUploadRefusal(const QString& workspaceId) = 0;
    // What the channel's socket holds sent and not yet written: a sealed upload waits for it
    // to drain before it seals more.
    virtual qint64 sealedUnsentBytes() const = 0;
};

}  // namespace varnu
