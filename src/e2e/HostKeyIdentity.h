#pragma once

#include <QByteArray>
#include <QString>

namespace varnu {

// A host's two published public keys, checked: the Ed25519 identity key that signs the
// agent's key-exchange answers, and the X25519 key whose fingerprint users compare.
struct HostKeyIdentity {
    QString agentHostId;
    QByteArray ed25519Raw;  // 32 bytes
    QByteArray x25519Raw;   // 32 bytes
    QString fingerprint;    // lowercase hex SHA-256 of x25519Raw
    bool operator==(const HostKeyIdentity&) const = default;
};

}  // namespace varnu
