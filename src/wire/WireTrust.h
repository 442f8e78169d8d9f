#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// A host's published public keys and the user's trust record of a host:
// GET "agent/hosts/<id>/pubkey", GET and POST "me/hosts/<id>/trust".

// The answer codes of a refused trust confirmation (409) that the trust service handles
// itself; they are not among the general server error codes.
inline constexpr const char* kFingerprintMismatch = "fingerprint_mismatch";
inline constexpr const char* kHostHasNoX25519KeyYet = "host_has_no_x25519_key_yet";

struct HostPubkeyResponse {
    QString agentHostId;
    QString ed25519;                     // base64 of 32 bytes: the identity key
    std::optional<QString> x25519;       // absent while the host has no key-agreement key
    std::optional<QString> fingerprint;  // SHA-256 of the X25519 key, hexadecimal

    bool operator==(const HostPubkeyResponse&) const = default;
    static const JsonFields<HostPubkeyResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct HostTrustResponse {
    bool trusted = false;
    std::optional<QString> fingerprint;
    std::optional<QDateTime> confirmedAt;

    bool operator==(const HostTrustResponse&) const = default;
    static const JsonFields<HostTrustResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct TrustHostRequest {
    QString fingerprint;  // lower case

    bool operator==(const TrustHostRequest&) const = default;
    static const JsonFields<TrustHostRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

struct TrustHostResponse {
    bool ok = false;
    std::optional<QString> fingerprint;
    std::optional<QDateTime> confirmedAt;

    bool operator==(const TrustHostResponse&) const = default;
    static const JsonFields<TrustHostResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// The calls. Failures are APIError (a 409 with one of the two codes above among them).
QCoro::Task<HostPubkeyResponse> hostPubkey(APIClient& api, QString hostId);
QCoro::Task<HostTrustResponse> hostTrust(APIClient& api, QString hostId);
// Records the user's confirmation of `fingerprint` (sent in lower case). Succeeds only when
// the control plane says it stored it: an answer that does not decode is APIError 200
// "decode_failed", one with `ok` false is APIError 200 "trust_not_stored".
QCoro::Task<TrustHostResponse> trustHost(APIClient& api, QString hostId, QString fingerprint);
// The same confirmation, answering the control plane's bytes undecoded for a caller that
// reads them by its own rules.
QCoro::Task<QByteArray> sendHostTrust(APIClient& api, QString hostId, QString fingerprint);

}  // namespace varnu
