#pragma once

// The workspace and host lists read straight from the answer's bytes into the records, for
// the long lists the app reloads: no document tree and no QJsonValue per field.
//
// A scan answers the very record the tree decoder (Wire::decodeTree) gives for the same
// bytes, or nullopt when the body holds anything it does not handle: any failure, escaped
// or non-ASCII member names, a member named twice, numbers as text, fractions, exponents,
// deep nesting, NUL and noncharacters. The caller then decodes the body the long way, which
// gives the value or the exact error.

#include <QByteArrayView>
#include <optional>

namespace varnu {

struct WorkspaceListResponse;
struct AgentHostsResponse;

class WireListScan {
public:
    static std::optional<WorkspaceListResponse> workspaces(QByteArrayView bytes);
    static std::optional<AgentHostsResponse> hosts(QByteArrayView bytes);
};

}  // namespace varnu
