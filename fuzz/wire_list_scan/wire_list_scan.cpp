// The workspace and host lists read straight from the bytes, against the tree decoder on
// the same body: whenever the scan reads a body, the tree decoder must read it too, to an
// equal record. The first input byte picks the list; the rest is the body.

#include <optional>

#include "common/FuzzCheck.h"
#include "wire/Wire.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireListScan.h"
#include "wire/WireWorkspaces.h"

namespace {

template <typename T, typename Scan>
void compare(const QByteArray& body, Scan scan) {
    const std::optional<T> scanned = scan(body);
    std::optional<T> tree;
    try {
        tree = varnu::Wire::decodeTree<T>(body);
    } catch (const varnu::DecodeError&) {
    }
    if (scanned) {
        FUZZ_CHECK(tree.has_value());
        FUZZ_CHECK(*tree == *scanned);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray body = varnu::fuzz::bytes(data + 1, size - 1);
    if (data[0] % 2)
        compare<varnu::AgentHostsResponse>(body, varnu::WireListScan::hosts);
    else
        compare<varnu::WorkspaceListResponse>(body, varnu::WireListScan::workspaces);
    return 0;
}
