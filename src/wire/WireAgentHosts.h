#pragma once

// Hosts: the organisation's machines running the agent, and a host's coding-agent scan.

#include <qcoro/qcorotask.h>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "platform/Worker.h"
#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

struct HostCapabilities {
    std::optional<QString> os;
    std::optional<QString> arch;
    std::optional<QString> agentVersion;
    std::optional<bool> managedUnixUsers;
    bool operator==(const HostCapabilities&) const = default;
    static const JsonFields<HostCapabilities> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// The signed-in user's UNIX mapping on a host; every key required.
struct YouAre {
    QString username;
    qint64 uid = 0;
    QString status;  // an AgentUserStatus raw value
    bool operator==(const YouAre&) const = default;
    static const JsonFields<YouAre> json;
    QJsonObject toJson() const { return json.write(*this); }
};

struct AgentHost {
    QString id;
    QString hostname = QStringLiteral("(unknown host)");
    std::optional<QString> nickname;
    QString status = QStringLiteral("offline");  // "online", "offline", "enrolling", ...
    std::optional<QDateTime> lastSeenAt;
    std::optional<HostCapabilities> capabilities;
    std::optional<QDateTime> createdAt;
    std::optional<qint64> agentBuild;
    std::optional<bool> updateAvailable;
    std::optional<bool> unsupported;
    std::optional<qint64> minSupportedBuild;
    std::optional<QString> lastUpgradePhase;
    std::optional<QString> lastUpgradeError;
    std::optional<QDateTime> lastUpgradeAt;
    std::optional<QDateTime> pendingUpgradeAt;
    std::optional<QString> pendingUpgradeReason;
    std::optional<bool> isOwner;
    std::optional<QString> ownerName;
    std::optional<YouAre> youAre;
    qint64 pendingUsers = 0;

    bool operator==(const AgentHost&) const = default;
    static const JsonFields<AgentHost> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// GET "agent/hosts". One bad host fails the whole list.
struct AgentHostsResponse {
    QList<AgentHost> hosts;  // implicitly shared, as the workspace list
    std::optional<qint64> latestAgentBuild;
    bool operator==(const AgentHostsResponse&) const = default;
    static const JsonFields<AgentHostsResponse> json;
    // Straight from the bytes when they allow it (see wire/WireListScan.h).
    static std::optional<AgentHostsResponse> scan(QByteArrayView bytes);
    QJsonObject toJson() const { return json.write(*this); }
};

struct HostCLIUser {
    QString username;
    qint64 uid = 0;
    bool operator==(const HostCLIUser&) const = default;
    static const JsonFields<HostCLIUser> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// One coding-agent program looked for on a host.
struct HostCLI {
    QString id;  // a CLIAgent raw value such as "claude-code"
    QString binary;
    bool found = false;
    std::optional<QString> path;
    QString source = QStringLiteral("not-found");
    bool onPath = false;
    bool spawnable = false;

    bool operator==(const HostCLI&) const = default;
    static const JsonFields<HostCLI> json;
    QJsonObject toJson() const { return json.write(*this); }
    // The agent's display name, or the id itself for an id that names no known agent.
    QString displayName() const;
};

// GET "agent/hosts/{id}/clis". `scannedAt` travels as milliseconds since 1970; 0 or less
// means never scanned.
struct HostCLIsResponse {
    std::optional<QDateTime> scannedAt;
    std::optional<HostCLIUser> forUser;
    bool stale = false;
    bool scanning = false;
    qint64 probeMs = 0;
    std::optional<QString> probeError;
    std::vector<HostCLI> clis;
    std::vector<QString> searchedIn;

    bool neverScanned() const { return !scannedAt.has_value(); }
    bool operator==(const HostCLIsResponse&) const = default;
    static const JsonFields<HostCLIsResponse> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// GET "agent/hosts": the hosts the signed-in user can reach, decoded as fetchWorkspaces does.
QCoro::Task<AgentHostsResponse> fetchAgentHosts(APIClient& api, WorkerRunner decoder = {});

}  // namespace varnu
