#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "features/shell/VarnuTab.h"
#include "state/NavigationData.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

enum class SidebarMode { workspaces, agents };

// A failed or discarded workspace stays offered for resume (in the sidebar's recovered
// section, not its host group) while its last activity is unknown or under seven days old.
constexpr qint64 kRecoverableSeconds = 604800;
bool isRecoverable(const Workspace& workspace, const QDateTime& now);

// Everything the sidebar derives from the loaded data, computed afresh from plain inputs.
struct SidebarModel {
    struct HostGroup {
        QString id;
        QString title;
        QString hostname;
        QString status;
        QList<const Workspace*> items;
    };

    // Inputs: the app's workspaces and hosts, the hosts model's hosts and load flag, the
    // filter text and the time the rules are evaluated at.
    const QList<Workspace>* workspaces = nullptr;
    const HostList* appHosts = nullptr;
    const HostList* modelHosts = nullptr;
    bool hostsLoaded = false;
    QString filter;
    QDateTime now;
    // Workspaces whose state changed lately, as they were before: a row keeps its group (or
    // its place under "Recovered") until the list settles.
    const SettlingRecords* settling = nullptr;

    const AgentHost* host(const QString& id) const;
    // Whether the workspace is placed under "Recovered": by its record from before a
    // recent change while that change settles.
    bool placedRecoverable(const Workspace& workspace) const;
    QList<const Workspace*> recoverable() const;
    bool include(const Workspace& workspace) const;
    QList<HostGroup> grouped() const;
    // Both in one walk through the list.
    using Grouping = std::pair<QList<HostGroup>, QList<const Workspace*>>;
    Grouping groupedAndRecoverable() const;
    // What `groupedAndRecoverable` made of `earlier`, moved onto these workspaces, which
    // place their rows as `earlier` did (`placesAlike`; no filter, nothing settling, and the
    // time no earlier than then): the same groups of the same rows, their titles read again
    // from the hosts. None when a recovered row's time ran out since: it goes to its group.
    // Reads the records of the first row of each group and of the recovered rows only.
    std::optional<Grouping> regrouped(const Grouping& grouping,
                                      const QList<Workspace>& earlier) const;

    // The hosts the online count and agent attention read: the hosts model's once it has
    // loaded, the app's before.
    const HostList& agents() const;
    bool workspaceAttention() const;
    bool agentAttention() const;
    int onlineAgentCount() const;
    std::optional<int> agentCount() const;

    bool showsFilterField() const;
    // "No workspaces yet..." once the first empty list arrived; none otherwise.
    std::optional<QString> emptyNote(bool hasLoadedWorkspaces) const;
    // "Nothing matches ..." when the filter hides every group and nothing is recoverable.
    std::optional<QString> nothingMatchesNote(const QList<HostGroup>& groups,
                                              qsizetype recoverableCount) const;

private:
    struct Query;
    // `include` with the filter already trimmed and lowered.
    bool include(const Workspace& workspace, const Query& query) const;
    // Whether the workspace matches the filter.
    bool matches(const Workspace& workspace, const Query& query) const;
    // The groups; the workspaces placed under "Recovered" go to `recoverable` when given.
    QList<HostGroup> group(QList<const Workspace*>* recoverable) const;
    // A group's title, host name and status: its host's, else what its first row names.
    void head(HostGroup& group, const Workspace& first) const;
};

// The tag beside a host group's title: none for "online", "ENROL" for "enrolling", else
// "OFF".
std::optional<QString> hostGroupTag(const QString& status);
QString hostGroupHelp(const SidebarModel::HostGroup& group);

// The sidebar rail: collapsed only while the settings tab is not active.
bool showsCollapsedRail(bool collapsed, const VarnuTab& active);

// Texts of the navigation rows.
struct NavRowText {
    QString title;
    std::optional<QString> trailing;
    QString help;
    bool enabled = true;
    bool operator==(const NavRowText&) const = default;
};
NavRowText newWorkspaceRow(int onlineAgents);
// When the agents list was last loaded, beside its Refresh button; empty before.
QString agentsUpdatedText(const std::optional<QDateTime>& at, const QDateTime& now);
NavRowText newsRow(int unreadNews, int pendingBroadcasts);

}  // namespace varnu
