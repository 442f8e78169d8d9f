#pragma once

#include <QString>
#include <optional>

#include "design/WorkspaceSignal.h"
#include "features/hosts/HostsNotice.h"
#include "wire/WireAgentHosts.h"

namespace varnu {

// What the sidebar row of one host shows: its name, one meta line (the build, then the most
// pressing state), the wash behind it, and at the right either how many people wait for
// access or a pip when the host otherwise needs the person.
struct HostRowModel {
    struct Meta {
        QString text;
        HostsTone tone = HostsTone::quiet;
        bool operator==(const Meta&) const = default;
    };
    enum class Trailing { none, waiting, pip };

    QString name;
    std::optional<Meta> meta;
    WorkspaceSignal signal = WorkspaceSignal::Still;
    Trailing trailing = Trailing::none;
    QString waitingText;     // "3 waiting"
    QString waitingToolTip;  // "3 people are waiting for access to this machine."

    static HostRowModel of(const AgentHost& host, std::optional<qint64> latestAgentBuild);
    // The most pressing state of the host, first match wins; none for a mapped, online host.
    static std::optional<Meta> statusPart(const AgentHost& host,
                                          std::optional<qint64> latestAgentBuild);
    static WorkspaceSignal signalOf(const AgentHost& host);
};

}  // namespace varnu
