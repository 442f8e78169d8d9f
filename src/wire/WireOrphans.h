#pragma once

// Orphan sessions: agent processes a host still runs for a workspace the control plane no
// longer has.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

struct OrphanSession {
    QString workspaceId;  // identity, and the segment of its close URL
    std::optional<QString> repositoryPath;
    std::optional<QString> worktreeDir;
    bool worktree = false;
    std::optional<QDateTime> firstSeenAt;
    bool operator==(const OrphanSession&) const = default;
    static const JsonFields<OrphanSession> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// GET "agent/hosts/{id}/orphans"
struct OrphansResponse {
    bool connected = false;
    std::vector<OrphanSession> orphans;
    bool operator==(const OrphansResponse&) const = default;
    static const JsonFields<OrphansResponse> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// POST "agent/hosts/{id}/orphans/{workspaceId}/close". Closed only when `closed` is true.
struct CloseOrphanResponse {
    std::optional<bool> ok;
    std::optional<bool> closed;
    std::optional<QString> hint;
    bool operator==(const CloseOrphanResponse&) const = default;
    static const JsonFields<CloseOrphanResponse> json;
    QJsonObject toJson() const { return json.write(*this); }
};

}  // namespace varnu
