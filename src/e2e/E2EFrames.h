#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "e2e/EncBlock.h"

namespace varnu {

class JsonReader;

// Client to agent: starts or restarts the key exchange.
struct E2EHelloFrame {
    QString deviceKid;     // the device's kidB64
    QString devicePubB64;  // standard Base64 of the 32-byte X25519 public key
    QByteArray toJsonText() const;
};

// Client to agent: one chunk of sealed terminal input.
struct E2ESealedInputFrame {
    EncBlock enc;  // sealed under AAD type "workspace.input"
    qint64 seq = 0;
    QByteArray toJsonText() const;
};

// Every inbound text frame as the encrypted session reads it: all keys optional, others
// ignored; null counts as missing; a present key of the wrong JSON type fails the frame.
struct E2EInboundFrame {
    QString type;  // missing: empty
    std::optional<qint64> seq;
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<QString> reason;
    std::optional<EncBlock> enc;
    std::optional<QString> uploadId;
    std::optional<QString> salt;
    std::optional<QString> agentX25519Pub;
    std::optional<QString> sig;
    std::optional<qint64> ts;

    bool operator==(const E2EInboundFrame&) const = default;
    // Nothing when the text is not a JSON object or a key has the wrong type.
    static std::optional<E2EInboundFrame> decode(QByteArrayView text);
    static E2EInboundFrame fromJson(const JsonReader& r);
};

// The plaintext sealed into a sealed upload's begin frame.
struct E2EUploadBeginPayload {
    QString filename;
    qint64 size = 0;
    QByteArray toJsonText() const;
};

// The plaintext inside a sealed "upload_ack"; any subset of the three keys.
struct E2EUploadAckPayload {
    std::optional<QString> path;
    std::optional<QString> relPath;
    std::optional<QString> error;
    bool operator==(const E2EUploadAckPayload&) const = default;
    static std::optional<E2EUploadAckPayload> decode(QByteArrayView text);
    static E2EUploadAckPayload fromJson(const JsonReader& r);
};

// What the session reports for one upload acknowledgement (never on the wire).
struct E2EUploadReceipt {
    QString uploadId;
    std::optional<QString> path;
    std::optional<QString> relPath;
    std::optional<QString> error;
    bool unreadable = false;  // the acknowledgement did not open or decode
    bool operator==(const E2EUploadReceipt&) const = default;
};

// Why the agent dropped the session key.
enum class E2EInvalidationReason { macFail, unknownKid, saltDrift, unknown };
// Exact raw values "mac_fail", "unknown_kid", "salt_drift", "unknown"; anything else
// (another letter case too) or a missing reason is `unknown`.
E2EInvalidationReason e2eInvalidationReason(const std::optional<QString>& raw);
QString e2eInvalidationReasonRaw(E2EInvalidationReason reason);

}  // namespace varnu
