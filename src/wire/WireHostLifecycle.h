#pragma once

// The calls that end a relationship with a host (remove, disconnect, leave) and the reads of
// a host's coding-agent scan and orphan sessions.

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "wire/JsonReader.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireOrphans.h"

namespace varnu {

class APIClient;

// The answer of leaving a host; every key required.
struct LeaveHostResponse {
    qint64 workspacesStopped = 0;
    qint64 workspacesLeftRunning = 0;
    bool agentReachable = false;

    bool operator==(const LeaveHostResponse&) const = default;
    static const JsonFields<LeaveHostResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// The answer body of a leave, read leniently: a body that is not a whole LeaveHostResponse
// gives none (the host was left all the same; only the counts are unknown).
std::optional<LeaveHostResponse> readLeaveAnswer(const QByteArray& bytes);

// DELETE "agent/hosts/<id>": the host leaves the organisation.
QCoro::Task<> deleteHost(APIClient& api, QString hostId);
// POST "agent/hosts/<id>/revoke": the agent's token is revoked.
QCoro::Task<> revokeHost(APIClient& api, QString hostId);
// POST "agent/hosts/<id>/leave": the signed-in user's own access ends. Answers the counts,
// none when the answer body does not read as LeaveHostResponse.
QCoro::Task<std::optional<LeaveHostResponse>> leaveHost(APIClient& api, QString hostId);
// GET "agent/hosts/<id>/clis" (with refresh=1 when `refresh`); APIError 200 "decode_failed"
// when the answer does not decode.
QCoro::Task<HostCLIsResponse> hostCLIs(APIClient& api, QString hostId, bool refresh);
// GET "agent/hosts/<id>/orphans".
QCoro::Task<OrphansResponse> hostOrphans(APIClient& api, QString hostId);
// POST "agent/hosts/<id>/orphans/<workspaceId>/close"; DecodeError when the answer does not
// decode.
QCoro::Task<CloseOrphanResponse> closeHostOrphan(APIClient& api, QString hostId,
                                                 QString workspaceId);

}  // namespace varnu
