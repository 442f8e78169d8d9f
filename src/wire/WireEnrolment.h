#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// Credentials for enrolling a machine or joining one: POST "agent/enrollment-token",
// POST "agent/hosts/<id>/join-token" (both with an empty JSON object), GET
// "agent/device/peek" (?code) and POST "agent/device/approve".

struct AgentTokenResponse {
    QString token;  // single use
    QDateTime expiresAt;
    QString command;                        // the agent command line that uses the token
    std::optional<QString> installCommand;  // enrolment: install, register and start

    static const JsonFields<AgentTokenResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

enum class DeviceCodeKind { enroll, join, unknown };
template <>
struct WireEnum<DeviceCodeKind> {
    static constexpr WireEnumCase<DeviceCodeKind> cases[] = {{DeviceCodeKind::enroll, "enroll"},
                                                             {DeviceCodeKind::join, "join"},
                                                             {DeviceCodeKind::unknown, "unknown"}};
    static constexpr DeviceCodeKind unknown = DeviceCodeKind::unknown;
};

struct DeviceCodeJoinHost {
    QString id;
    QString hostname;
    std::optional<QString> nickname;

    static const JsonFields<DeviceCodeJoinHost> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct DeviceCodeViewer {
    std::optional<QString> email;
    std::optional<QString> account;

    static const JsonFields<DeviceCodeViewer> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// What a device code stands for, looked up before approving it.
struct DeviceCodePeekResponse {
    QString hostname;
    QDateTime expiresAt;
    DeviceCodeKind kind = DeviceCodeKind::unknown;  // missing, null or unlisted: unknown
    std::optional<QString> unixUsername;
    std::optional<DeviceCodeJoinHost> joinHost;
    std::optional<DeviceCodeViewer> viewer;

    static const JsonFields<DeviceCodePeekResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct ApproveDeviceRequest {
    QString userCode;

    static const JsonFields<ApproveDeviceRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// `joined` not true: a machine was enrolled; true with `pendingApproval`: the person's
// identity waits for approval; true otherwise: already approved.
struct ApproveDeviceResponse {
    bool ok = false;
    std::optional<QString> agentHostId;
    std::optional<bool> joined;
    std::optional<QString> hostId;
    std::optional<QString> unixUsername;
    std::optional<QString> status;
    std::optional<bool> pendingApproval;

    static const JsonFields<ApproveDeviceResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// The calls. The look-up that does not decode is APIError 200 "decode_failed"; the token
// and approval answers that do not decode throw DecodeError (the device may be approved
// by then).
QCoro::Task<AgentTokenResponse> mintEnrollmentToken(APIClient& api);
QCoro::Task<AgentTokenResponse> mintJoinToken(APIClient& api, QString hostId);
QCoro::Task<DeviceCodePeekResponse> peekDeviceCode(APIClient& api, QString code);
QCoro::Task<ApproveDeviceResponse> approveDeviceCode(APIClient& api, QString userCode);

}  // namespace varnu
