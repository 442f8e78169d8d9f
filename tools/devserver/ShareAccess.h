#pragma once

#include <QString>
#include <optional>

namespace varnu::dev {

class DevServer;

// Whether a user may read a workspace's transcript on the watch socket: the owner may, and
// so may a reader whose share is accepted. Otherwise the close reason: "pending" for an
// invitation not accepted yet, "not_found" for no share at all.
std::optional<QString> watchRefusal(DevServer& server, const QString& userId,
                                    const QString& workspaceId);

}  // namespace varnu::dev
