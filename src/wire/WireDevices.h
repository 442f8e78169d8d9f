#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// The end-to-end device keys registered for the signed-in user, one per device:
// GET "me/devices/pubkey" (with "includeRevoked" = "1" for revoked ones too),
// POST "me/devices/pubkey" to register this computer's key, DELETE "me/devices/pubkey/<id>".

// The platform word this client registers with; the control plane knows it as is.
inline constexpr const char* kDevicePlatform = "macos";

struct DevicePubkey {
    QString id;
    QString label;
    QString platform;
    QString fingerprint;  // as the server reports it
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastUsedAt;
    std::optional<QDateTime> revokedAt;

    bool isRevoked() const { return revokedAt.has_value(); }

    bool operator==(const DevicePubkey&) const = default;
    static const JsonFields<DevicePubkey> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct DevicePubkeysResponse {
    std::vector<DevicePubkey> devices;  // in the server's order

    bool operator==(const DevicePubkeysResponse&) const = default;
    static const JsonFields<DevicePubkeysResponse> json;
};

struct RegisterDevicePubkeyRequest {
    QString label;
    QString platform = QString::fromLatin1(kDevicePlatform);
    QString x25519PublicKey;  // 32 raw bytes, URL-safe base64 without padding

    bool operator==(const RegisterDevicePubkeyRequest&) const = default;
    static const JsonFields<RegisterDevicePubkeyRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }    // all three keys, always
};

// The calls. Failures are APIError; the list that does not decode is 200 "decode_failed".
QCoro::Task<DevicePubkeysResponse> devicePubkeys(APIClient& api, bool includeRevoked);
QCoro::Task<> registerDevicePubkey(APIClient& api, RegisterDevicePubkeyRequest request);
QCoro::Task<> revokeDevicePubkey(APIClient& api, QString keyId);

}  // namespace varnu
