#pragma once

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// Per-host operations: nickname (PATCH "agent/hosts/<id>"), agent update (POST ".../upgrade"),
// ping (POST ".../ping") and browse roots (GET and PUT ".../browse-roots").

// Sets or clears a nickname; an absent nickname is written as JSON null, which clears it.
struct RenameHostRequest {
    std::optional<QString> nickname;

    bool operator==(const RenameHostRequest&) const = default;
    QJsonObject toJson() const;
    static const JsonFields<RenameHostRequest> json;  // for the devserver
};

// `force`: update even while workspaces run (the agent restarts and ends them).
struct UpgradeHostRequest {
    bool force = false;

    bool operator==(const UpgradeHostRequest&) const = default;
    static const JsonFields<UpgradeHostRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

struct HostPingResponse {
    bool ok = false;
    qint64 rttMs = 0;
    std::optional<double> agentTs;
    std::optional<qint64> clockSkewMs;  // positive: the host's clock is behind

    bool operator==(const HostPingResponse&) const = default;
    static const JsonFields<HostPingResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct BrowseRootsResponse {
    std::vector<QString> roots;  // empty: the home directory only

    bool operator==(const BrowseRootsResponse&) const = default;
    static const JsonFields<BrowseRootsResponse> json;
};

struct SetBrowseRootsRequest {
    std::vector<QString> roots;  // the complete new list

    bool operator==(const SetBrowseRootsRequest&) const = default;
    static const JsonFields<SetBrowseRootsRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// The calls. Failures are APIError; a ping answer that does not decode throws DecodeError,
// the browse roots that do not decode APIError 200 "decode_failed".
QCoro::Task<> renameHost(APIClient& api, QString hostId, std::optional<QString> nickname);
QCoro::Task<> upgradeHost(APIClient& api, QString hostId, bool force);
QCoro::Task<HostPingResponse> pingHost(APIClient& api, QString hostId);
QCoro::Task<BrowseRootsResponse> browseRoots(APIClient& api, QString hostId);
QCoro::Task<> setBrowseRoots(APIClient& api, QString hostId, std::vector<QString> roots);

}  // namespace varnu
