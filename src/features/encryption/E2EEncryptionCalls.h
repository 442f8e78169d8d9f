#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>

#include "e2e/E2EDeviceRegistry.h"
#include "e2e/HostTrustService.h"

namespace varnu {

class APIClient;

// The control-plane calls of the encryption sections, and nothing else: registering this
// computer's key, and resolving and confirming a host's key through the trust service. `live`
// makes them over the app's registry, trust service and client; tests play the control plane.
// None throws: each answers its outcome.
struct E2EEncryptionCalls {
    std::function<QCoro::Task<E2EDeviceRegistry::Registration>()> registerDevice;
    std::function<QCoro::Task<HostTrustService::Resolution>(QString hostId, QString hostLabel)>
        resolveHost;
    // `stillWanted` is asked once the control plane has answered (see HostTrustService).
    std::function<QCoro::Task<HostTrustService::ConfirmOutcome>(HostTrustPrompt prompt,
                                                                std::function<bool()> stillWanted)>
        confirmHost;

    explicit operator bool() const { return registerDevice && resolveHost && confirmHost; }

    // The calls over the app's services, which must outlive them.
    static E2EEncryptionCalls live(E2EDeviceRegistry& registry, HostTrustService& trust,
                                   APIClient& api);
};

}  // namespace varnu
