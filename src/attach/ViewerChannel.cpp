/*
 * Builds the encrypted channel for a shared conversation in a fixed order: register the device,
 * load its identity, look up the host's keys, then compare fingerprints. live() wraps prepare() as
 * the function the watch session calls for a connection. A session is made only when the
 * fingerprints match.
 */
#include "attach/ViewerChannel.h"

#include "e2e/E2EGate.h"
#include "e2e/E2ESession.h"

namespace varnu {

// The services are copied into the closure and again into each coroutine, whose by-value
// parameters stay valid across its suspensions.
TranscriptWatchSession::PrepareChannel ViewerChannel::live(E2EGateServices services) {
    return [services = std::move(services)](QString workspaceId, QString agentHostId,
                                            std::optional<QString> promised) {
        return prepare(services, std::move(workspaceId), std::move(agentHostId),
                       std::move(promised));
    };
}

QCoro::Task<TranscriptWatchSession::Channel> ViewerChannel::prepare(
    E2EGateServices services, QString workspaceId, QString agentHostId,
    std::optional<QString> promised) {
    using Channel = TranscriptWatchSession::Channel;
    // An empty id or an unset service gives an empty Channel, which the watch treats as
    // unverifiable, not as a mismatch.
    if (workspaceId.isEmpty() || agentHostId.isEmpty() || !services.ensureRegistered ||
        !services.identity || !services.keys || !services.makeSession)
        co_return Channel{};
    QCoro::Task<E2EDeviceRegistry::Registration> registering = services.ensureRegistered();
    const E2EDeviceRegistry::Registration registration = co_await std::move(registering);
    if (registration.kind != E2EDeviceRegistry::Registration::Kind::registered)
        co_return Channel{};
    std::optional<DeviceIdentity> identity;
    try {
        // Loading the identity may throw; that too counts as having no channel, so the exception
        // does not reach the watch.
        identity.emplace(services.identity());
    } catch (...) {
        co_return Channel{};
    }
    QCoro::Task<HostTrustService::KeyLookup> looking = services.keys(agentHostId);
    const HostTrustService::KeyLookup lookup = co_await std::move(looking);
    if (lookup.kind != HostTrustService::KeyLookup::Kind::keys)
        co_return Channel{};
    switch (ViewerHostCheck::check(promised, lookup.key.fingerprint)) {
        case ViewerHostCheck::Esito::match:
            co_return Channel{
                services.makeSession(workspaceId, *identity, lookup.key.fingerprint, lookup.key),
                false};
        case ViewerHostCheck::Esito::mismatch:
            co_return Channel{nullptr, true};
        case ViewerHostCheck::Esito::unverifiable:
            break;
    }
    co_return Channel{};
}

}  // namespace varnu
