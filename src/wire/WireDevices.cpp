/*
 * Maps device key records to JSON and offers calls to list, register and revoke them. Each call is
 * a coroutine that starts one request and awaits it, and a failure of that request passes on to
 * whoever awaits the call. The APIClient is held by reference, so it must outlive the task.
 */
#include "wire/WireDevices.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<DevicePubkey> kDevicePubkeyFields[] = {
    jsonMember<&DevicePubkey::id>("id"),
    jsonMember<&DevicePubkey::label>("label"),
    jsonMember<&DevicePubkey::platform>("platform"),
    jsonMember<&DevicePubkey::fingerprint>("fingerprint"),
    jsonMember<&DevicePubkey::createdAt>("createdAt"),
    jsonMember<&DevicePubkey::lastUsedAt>("lastUsedAt"),
    jsonMember<&DevicePubkey::revokedAt>("revokedAt"),
};

const JsonFields<DevicePubkey> DevicePubkey::json{kDevicePubkeyFields};

constexpr JsonField<DevicePubkeysResponse> kDevicePubkeysResponseFields[] = {
    jsonMember<&DevicePubkeysResponse::devices>("devices"),
};

const JsonFields<DevicePubkeysResponse> DevicePubkeysResponse::json{kDevicePubkeysResponseFields};

constexpr JsonField<RegisterDevicePubkeyRequest> kRegisterDevicePubkeyRequestFields[] = {
    jsonMember<&RegisterDevicePubkeyRequest::label>("label"),
    jsonMember<&RegisterDevicePubkeyRequest::platform>("platform"),
    jsonMember<&RegisterDevicePubkeyRequest::x25519PublicKey>("x25519PublicKey"),
};

const JsonFields<RegisterDevicePubkeyRequest> RegisterDevicePubkeyRequest::json{
    kRegisterDevicePubkeyRequestFields};

QCoro::Task<DevicePubkeysResponse> devicePubkeys(APIClient& api, bool includeRevoked) {
    Endpoints::Query query;
    // The key is added only when wanted; otherwise the query stays empty rather than carrying a
    // "0".
    if (includeRevoked)
        query.insert("includeRevoked", "1");
    QCoro::Task<DevicePubkeysResponse> read =
        api.get<DevicePubkeysResponse>(Endpoints::url("me/devices/pubkey", query));
    co_return co_await std::move(read);
}

// The request is taken by value, so it lives in the coroutine until the answer is in. The reply's
// bytes are dropped, and returning without an exception is the sign of success.
QCoro::Task<> registerDevicePubkey(APIClient& api, RegisterDevicePubkeyRequest request) {
    QCoro::Task<QByteArray> send = api.post(Endpoints::url("me/devices/pubkey"), request);
    co_await std::move(send);
}

// keyId is the id of a DevicePubkey, not its fingerprint. Nothing comes back, so a caller must
// list again to see revokedAt.
QCoro::Task<> revokeDevicePubkey(APIClient& api, QString keyId) {
    QCoro::Task<QByteArray> send =
        api.del(Endpoints::url(QStringList{"me", "devices", "pubkey", keyId}));
    co_await std::move(send);
}

}  // namespace varnu
