#pragma once

#include <QString>
#include <map>
#include <set>

#include "devserver/SimulatedAgentCrypto.h"

namespace varnu::dev {

class DevServer;

// Each simulated host's published keys, made on first use. The pubkey and trust routes
// publish them; the attach socket's simulated agent signs and derives with the same ones.
struct HostKeysArea {
    std::map<QString, SimulatedHostKeys> keys;
    // Hosts that have not made their X25519 key yet: they publish the identity key only.
    std::set<QString> withoutX25519{QStringLiteral("h_laptop")};
};

const SimulatedHostKeys& hostKeys(DevServer& server, const QString& hostId);
bool hostHasX25519(DevServer& server, const QString& hostId);

}  // namespace varnu::dev
