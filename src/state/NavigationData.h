#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "platform/Tone.h"
#include "state/HostList.h"
#include "state/SettlingRecords.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireMe.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

// The display name of a host: its nickname when present (even empty), else its host name.
// A reference into the host: copy it to keep it past the host.
const QString& hostDisplayName(const AgentHost& host);

// What the navigation views read of the app model, handed over as one value whenever it
// changes (the lists are implicitly shared, so handing them over copies nothing).
struct NavigationData {
    QList<Workspace> workspaces;
    bool hasLoadedWorkspaces = false;
    HostList hosts;
    std::optional<MeResponse> me;
    // Workspaces whose state (status, attention) changed in a recent snapshot, by id, as
    // they were before the change. The lists place such a workspace by this record (its
    // group, its rank) and draw it by its current one, so a row that changes state stays
    // where it was until the list settles; then this empties.
    SettlingRecords settling;
    // Where the rows stand: two snapshots of one feed with the same number list the same
    // workspaces in the same order, each placed alike (`placesAlike`) and settling alike, so a
    // list that placed the rows of one can keep where it put them. None: not known.
    std::optional<quint64> placement;

    const Workspace* workspace(const QString& id) const;
    const AgentHost* host(const QString& id) const;
};

// Lets go of `data`, its list of workspaces on a worker when no one else holds it: a view
// that takes the feed's data later than the feed itself may be the last to hold a list.
void releaseOnWorker(NavigationData data);

// One conversation shared with the user, as the sidebar and the tab bar show it.
struct SharedConversation {
    QString id;           // the share's own id
    QString workspaceId;  // the shared workspace: the payload of its tab
    QString title;
    QString sharedBy;
    bool pending = false;
    bool openable = false;
    bool busy = false;
    // How the row reads, worded by the sharing feature: the agent's mark, the second line
    // (who shared, or why it cannot be read: `blocked`), the row's and the buttons' help.
    QString cliAgent = QStringLiteral("claude-code");
    QString line;
    bool blocked = false;
    QString help;
    QString acceptHelp;
    QString leaveHelp;
    bool operator==(const SharedConversation&) const = default;
};

// An invitation to work on another person's machine.
struct HostInvitation {
    QString token;
    QString invitedBy;
    QString hostName;
    QString unixUsername;
    bool accepting = false;  // its acceptance is in flight
    bool operator==(const HostInvitation&) const = default;
};

// An outcome of the hosts store that belongs to no machine (an accepted or refused host
// invitation, a removed machine): no host's page shows it, the agents list does.
struct HostsMessage {
    QString text;
    std::optional<QString> detail;
    Tone tone = Tone::done;
    bool operator==(const HostsMessage&) const = default;
};

// The hosts store as the agents list reads it.
struct HostsState {
    HostList hosts;
    bool hasLoaded = false;
    std::optional<QString> loadFailure;
    QList<HostInvitation> invites;
    std::optional<qint64> latestAgentBuild;
    std::optional<QDateTime> lastLoadedAt;
    bool listing = false;  // a list request is in flight
    std::optional<HostsMessage> notice;
};

}  // namespace varnu
