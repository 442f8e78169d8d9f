/*
 * Sends the calls that end access to a host and reads its command-line tools and orphan sessions.
 * The answers to changes are treated in three ways: deleteHost and revokeHost drop the body,
 * leaveHost turns an unreadable one into none, and closeHostOrphan lets the DecodeError reach its
 * caller.
 */
#include "wire/WireHostLifecycle.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"
#include "wire/Wire.h"

namespace varnu {

// As the keys are required, a body lacking one count makes readLeaveAnswer() return none instead
// of reporting a misleading zero.
constexpr JsonField<LeaveHostResponse> kLeaveHostResponseFields[] = {
    jsonMember<&LeaveHostResponse::workspacesStopped>("workspacesStopped"),
    jsonMember<&LeaveHostResponse::workspacesLeftRunning>("workspacesLeftRunning"),
    jsonMember<&LeaveHostResponse::agentReachable>("agentReachable"),
};

const JsonFields<LeaveHostResponse> LeaveHostResponse::json{kLeaveHostResponseFields};

std::optional<LeaveHostResponse> readLeaveAnswer(const QByteArray& bytes) {
    try {
        return Wire::decodeStrict<LeaveHostResponse>(bytes);
    } catch (const DecodeError&) {
        // Only decoding errors are swallowed; any other exception passes through.
        return std::nullopt;
    }
}

QCoro::Task<> deleteHost(APIClient& api, QString hostId) {
    QCoro::Task<QByteArray> send = api.del(Endpoints::url(QStringList{"agent", "hosts", hostId}));
    // The answer bytes are discarded, so finishing without an exception is the only sign of
    // success.
    co_await std::move(send);
}

QCoro::Task<> revokeHost(APIClient& api, QString hostId) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "hosts", hostId, "revoke"}), QJsonObject{});
    co_await std::move(send);
}

QCoro::Task<std::optional<LeaveHostResponse>> leaveHost(APIClient& api, QString hostId) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "hosts", hostId, "leave"}), QJsonObject{});
    // A failed request throws here and never becomes none, so none tells the caller that the leave
    // was answered but its counts are unknown.
    const QByteArray bytes = co_await std::move(send);
    co_return readLeaveAnswer(bytes);
}

QCoro::Task<HostCLIsResponse> hostCLIs(APIClient& api, QString hostId, bool refresh) {
    QCoro::Task<HostCLIsResponse> read =
        api.get<HostCLIsResponse>(Endpoints::agentHostCLIs(hostId, refresh));
    co_return co_await std::move(read);
}

QCoro::Task<OrphansResponse> hostOrphans(APIClient& api, QString hostId) {
    QCoro::Task<OrphansResponse> read =
        api.get<OrphansResponse>(Endpoints::url(QStringList{"agent", "hosts", hostId, "orphans"}));
    co_return co_await std::move(read);
}

QCoro::Task<CloseOrphanResponse> closeHostOrphan(APIClient& api, QString hostId,
                                                 QString workspaceId) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::closeHostOrphan(hostId, workspaceId), QJsonObject{});
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<CloseOrphanResponse>(bytes);
}

}  // namespace varnu
