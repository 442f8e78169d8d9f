/*
 * Fetches a host's public keys and the user's trust record, and sends the user's confirmation of a
 * fingerprint. The reads decode straight into their records. A confirmation goes through
 * sendHostTrust, which answers raw bytes; trustHost builds on it and adds the decoding and the
 * check that the confirmation was stored.
 */
#include "wire/WireTrust.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<HostPubkeyResponse> kHostPubkeyResponseFields[] = {
    jsonMember<&HostPubkeyResponse::agentHostId>("agentHostId"),
    jsonMember<&HostPubkeyResponse::ed25519>("ed25519"),
    jsonMember<&HostPubkeyResponse::x25519>("x25519"),
    jsonMember<&HostPubkeyResponse::fingerprint>("fingerprint"),
};

const JsonFields<HostPubkeyResponse> HostPubkeyResponse::json{kHostPubkeyResponseFields};

constexpr JsonField<HostTrustResponse> kHostTrustResponseFields[] = {
    jsonMemberOr<&HostTrustResponse::trusted>("trusted"),
    jsonMember<&HostTrustResponse::fingerprint>("fingerprint"),
    jsonMember<&HostTrustResponse::confirmedAt>("confirmedAt"),
};

const JsonFields<HostTrustResponse> HostTrustResponse::json{kHostTrustResponseFields};

constexpr JsonField<TrustHostRequest> kTrustHostRequestFields[] = {
    jsonMember<&TrustHostRequest::fingerprint>("fingerprint"),
};

const JsonFields<TrustHostRequest> TrustHostRequest::json{kTrustHostRequestFields};

constexpr JsonField<TrustHostResponse> kTrustHostResponseFields[] = {
    jsonMemberOr<&TrustHostResponse::ok>("ok"),
    jsonMember<&TrustHostResponse::fingerprint>("fingerprint"),
    jsonMember<&TrustHostResponse::confirmedAt>("confirmedAt"),
};

const JsonFields<TrustHostResponse> TrustHostResponse::json{kTrustHostResponseFields};

QCoro::Task<HostPubkeyResponse> hostPubkey(APIClient& api, QString hostId) {
    QCoro::Task<HostPubkeyResponse> read = api.get<HostPubkeyResponse>(
        Endpoints::url(QStringList{"agent", "hosts", hostId, "pubkey"}));
    co_return co_await std::move(read);
}

QCoro::Task<HostTrustResponse> hostTrust(APIClient& api, QString hostId) {
    QCoro::Task<HostTrustResponse> read =
        api.get<HostTrustResponse>(Endpoints::url(QStringList{"me", "hosts", hostId, "trust"}));
    co_return co_await std::move(read);
}

QCoro::Task<QByteArray> sendHostTrust(APIClient& api, QString hostId, QString fingerprint) {
    // Lower-cased here and not in trustHost, so both ways of confirming send the same text: "AB12"
    // goes out as "ab12". The body is a local of the coroutine and lasts until the await is over.
    TrustHostRequest body{fingerprint.toLower()};
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"me", "hosts", hostId, "trust"}), body);
    co_return co_await std::move(send);
}

QCoro::Task<TrustHostResponse> trustHost(APIClient& api, QString hostId, QString fingerprint) {
    QCoro::Task<QByteArray> send = sendHostTrust(api, std::move(hostId), std::move(fingerprint));
    const QByteArray bytes = co_await std::move(send);
    // A confirmation counts only when the control plane says it stored it.
    TrustHostResponse answer = Wire::decode<TrustHostResponse>(bytes);
    // `ok` falls back to false when it is missing, so an answer without it is refused as well. The
    // code is 200 because the request itself went through.
    if (!answer.ok)
        throw APIError(200, QStringLiteral("trust_not_stored"),
                       QStringLiteral("the control plane did not store the confirmation"));
    co_return answer;
}

}  // namespace varnu
