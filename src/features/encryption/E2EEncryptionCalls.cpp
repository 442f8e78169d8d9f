/*
 * Binds the encryption sections' three calls to the app's registry, trust service and API client,
 * moving each argument on and handing back the service's task.
 */
#include "features/encryption/E2EEncryptionCalls.h"

#include "wire/APIClient.h"

namespace varnu {

E2EEncryptionCalls E2EEncryptionCalls::live(E2EDeviceRegistry& registry, HostTrustService& trust,
                                            APIClient& api) {
    // The lambdas capture pointers, so a copy of the calls copies no service and works on the same
    // objects.
    E2EDeviceRegistry* keys = &registry;
    HostTrustService* hosts = &trust;
    APIClient* client = &api;
    E2EEncryptionCalls calls;
    calls.registerDevice = [keys, client] { return keys->ensureRegistered(*client); };
    calls.resolveHost = [hosts, client](QString hostId, QString hostLabel) {
        return hosts->resolve(std::move(hostId), std::move(hostLabel), *client);
    };
    calls.confirmHost = [hosts, client](HostTrustPrompt prompt, std::function<bool()> stillWanted) {
        return hosts->confirm(std::move(prompt), *client, std::move(stillWanted));
    };
    return calls;
}

}  // namespace varnu
