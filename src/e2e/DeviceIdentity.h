#pragma once

#include <QByteArray>
#include <QString>

namespace varnu {

// This computer's end-to-end device key (X25519) and every public form of it that the
// rest of the system sends, compares or shows. Built once from the private key; the
// fields never change.
class DeviceIdentity {
public:
    // `privateKey`: the 32 raw bytes of an X25519 private key. Throws CryptoError for any
    // other length (a stored key is checked before it gets here).
    explicit DeviceIdentity(QByteArray privateKey);

    QByteArray privateKey;  // 32 raw bytes; never logged, shown or sent
    QByteArray publicRaw;   // 32 raw bytes
    QByteArray kid;         // first 8 bytes of SHA-256(publicRaw)
    QString kidB64;         // kid, standard Base64 (12 characters)
    QString kidHex;         // kid, lowercase hex (16 characters)
    QString devicePubB64;   // publicRaw, standard Base64 (44 characters)
    QString publicB64URL;   // publicRaw, unpadded base64url (43 characters)
    QString fingerprint;    // SHA-256(publicRaw), lowercase hex (64 characters)
};

}  // namespace varnu
