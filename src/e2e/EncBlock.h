#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace varnu {

class JsonReader;

// One sealed payload: {"v", "alg", "nonce", "ct", "salt", "kid"}, carried in the "enc"
// field of terminal, snapshot, transcript and upload frames. "nonce" and "ct" are standard
// Base64; "ct" is the ciphertext followed by the 16-byte GCM tag.
struct EncBlock {
    static constexpr char kAlgorithm[] = "x25519-hkdf-aes256gcm";
    static constexpr qint64 kVersion = 1;

    qint64 v = 0;
    QString alg;
    QString nonce;
    QString ct;
    QString salt;
    QString kid;

    bool operator==(const EncBlock&) const = default;

    // Any subset of the six keys decodes, the missing ones (or null) taking 0 and empty
    // strings; a present key of the wrong JSON type fails the whole envelope. A block with
    // another version or algorithm is refused when it is opened, not here.
    static std::optional<EncBlock> fromJson(const QJsonValue& value);
    static std::optional<EncBlock> fromJson(const QJsonObject& object);
    static EncBlock fromJson(const JsonReader& r);  // DecodeError on a wrong type
    // All six keys, always (also the empty "salt"), in this order, as compact JSON text.
    QByteArray toJsonText() const;
    QJsonObject toJson() const;
};

}  // namespace varnu
