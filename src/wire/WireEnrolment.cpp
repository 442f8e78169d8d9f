/*
 * Covers the enrolment of agents: creating tokens for a new host or for joining an existing one,
 * and looking up and approving a device code. Each call builds its address, awaits one request and
 * returns a decoded record. The GET call gets its record straight from the client, while the POST
 * calls receive raw bytes and decode them here. The calls share no state, so looking a code up
 * before approving it is left to the caller, as is keeping the APIClient alive until a task ends.
 */
#include "wire/WireEnrolment.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<AgentTokenResponse> kAgentTokenResponseFields[] = {
    jsonMember<&AgentTokenResponse::token>("token"),
    jsonMember<&AgentTokenResponse::expiresAt>("expiresAt"),
    jsonMember<&AgentTokenResponse::command>("command"),
    jsonMember<&AgentTokenResponse::installCommand>("installCommand"),
};

const JsonFields<AgentTokenResponse> AgentTokenResponse::json{kAgentTokenResponseFields};

constexpr JsonField<DeviceCodeJoinHost> kDeviceCodeJoinHostFields[] = {
    jsonMember<&DeviceCodeJoinHost::id>("id"),
    jsonMember<&DeviceCodeJoinHost::hostname>("hostname"),
    jsonMember<&DeviceCodeJoinHost::nickname>("nickname"),
};

const JsonFields<DeviceCodeJoinHost> DeviceCodeJoinHost::json{kDeviceCodeJoinHostFields};

constexpr JsonField<DeviceCodeViewer> kDeviceCodeViewerFields[] = {
    jsonMember<&DeviceCodeViewer::email>("email"),
    jsonMember<&DeviceCodeViewer::account>("account"),
};

const JsonFields<DeviceCodeViewer> DeviceCodeViewer::json{kDeviceCodeViewerFields};

// Only "kind" is bound with jsonMemberOr; the other rows use jsonMember. "joinHost" and "viewer"
// are objects with tables of their own above.
constexpr JsonField<DeviceCodePeekResponse> kDeviceCodePeekResponseFields[] = {
    jsonMember<&DeviceCodePeekResponse::hostname>("hostname"),
    jsonMember<&DeviceCodePeekResponse::expiresAt>("expiresAt"),
    jsonMemberOr<&DeviceCodePeekResponse::kind>("kind"),
    jsonMember<&DeviceCodePeekResponse::unixUsername>("unixUsername"),
    jsonMember<&DeviceCodePeekResponse::joinHost>("joinHost"),
    jsonMember<&DeviceCodePeekResponse::viewer>("viewer"),
};

const JsonFields<DeviceCodePeekResponse> DeviceCodePeekResponse::json{
    kDeviceCodePeekResponseFields};

constexpr JsonField<ApproveDeviceRequest> kApproveDeviceRequestFields[] = {
    jsonMember<&ApproveDeviceRequest::userCode>("userCode"),
};

const JsonFields<ApproveDeviceRequest> ApproveDeviceRequest::json{kApproveDeviceRequestFields};

// One record holds the fields for every outcome of an approval, so a reader has to look at
// "joined", "status" and "pendingApproval" and not at "ok" alone.
constexpr JsonField<ApproveDeviceResponse> kApproveDeviceResponseFields[] = {
    jsonMember<&ApproveDeviceResponse::ok>("ok"),
    jsonMember<&ApproveDeviceResponse::agentHostId>("agentHostId"),
    jsonMember<&ApproveDeviceResponse::joined>("joined"),
    jsonMember<&ApproveDeviceResponse::hostId>("hostId"),
    jsonMember<&ApproveDeviceResponse::unixUsername>("unixUsername"),
    jsonMember<&ApproveDeviceResponse::status>("status"),
    jsonMember<&ApproveDeviceResponse::pendingApproval>("pendingApproval"),
};

const JsonFields<ApproveDeviceResponse> ApproveDeviceResponse::json{kApproveDeviceResponseFields};

QCoro::Task<AgentTokenResponse> mintEnrollmentToken(APIClient& api) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url("agent/enrollment-token"), QJsonObject{});
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<AgentTokenResponse>(bytes);
}

// Differs from mintEnrollmentToken only in the address, which names the host; the answer has the
// same shape and is decoded in the same way.
QCoro::Task<AgentTokenResponse> mintJoinToken(APIClient& api, QString hostId) {
    QCoro::Task<QByteArray> send = api.post(
        Endpoints::url(QStringList{"agent", "hosts", hostId, "join-token"}), QJsonObject{});
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<AgentTokenResponse>(bytes);
}

// Sends the code as the query value "code", while approveDeviceCode sends it in the body as
// "userCode". Being a GET, it is the call for showing what a code stands for before anything is
// approved.
QCoro::Task<DeviceCodePeekResponse> peekDeviceCode(APIClient& api, QString code) {
    QCoro::Task<DeviceCodePeekResponse> read = api.get<DeviceCodePeekResponse>(
        Endpoints::url("agent/device/peek", Endpoints::Query{{"code", code}}));
    co_return co_await std::move(read);
}

QCoro::Task<ApproveDeviceResponse> approveDeviceCode(APIClient& api, QString userCode) {
    // A named local stays alive in the coroutine until the answer has arrived, which a temporary
    // inside the post call would not.
    ApproveDeviceRequest body{userCode};
    QCoro::Task<QByteArray> send = api.post(Endpoints::url("agent/device/approve"), body);
    const QByteArray bytes = co_await std::move(send);
    // The record is returned as decoded, without a look at its fields, so a call that ends
    // normally does not by itself mean that the device was approved.
    co_return Wire::decodeStrict<ApproveDeviceResponse>(bytes);
}

}  // namespace varnu
