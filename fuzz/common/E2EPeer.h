#pragma once

// Fixed keys for the encrypted-channel targets: this computer's device key and a host's
// keys, with the simulated agent of the development control plane as the peer. The agent
// draws its salts and nonces at random; no property checked depends on their values.

#include <QJsonDocument>
#include <QJsonObject>

#include "devserver/SimulatedAgentCrypto.h"
#include "e2e/DeviceIdentity.h"
#include "e2e/HostKeyIdentity.h"
#include "platform/Diagnostics.h"

namespace varnu::fuzz {

inline const QString kWorkspace = QStringLiteral("ws_fuzz");

inline const DeviceIdentity& deviceIdentity() {
    static const DeviceIdentity identity(QByteArray(32, '\x11'));
    return identity;
}

inline const dev::SimulatedHostKeys& hostKeys() {
    static const dev::SimulatedHostKeys keys =
        dev::SimulatedHostKeys::fromSeeds(QByteArray(32, '\x22'), QByteArray(32, '\x33'));
    return keys;
}

inline HostKeyIdentity hostKey() {
    const dev::SimulatedHostKeys& k = hostKeys();
    return {QStringLiteral("host-fuzz"), k.ed25519Public, k.x25519Public, k.fingerprint};
}

inline QJsonObject jsonObject(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

inline QString jsonText(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The encryption log would write a line per refused frame: kept quiet while fuzzing.
inline void quietDiagnostics() {
    Diagnostics::setSink([](const QByteArray&) {});
}

}  // namespace varnu::fuzz
