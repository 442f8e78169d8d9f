/*
 * Turns the loaded workspaces and hosts into what the sidebar shows: host groups, recovered rows,
 * counts, notes and row texts. Nothing is cached here; each call reads the model's input pointers
 * again. The grouping calls share one walk, which sets recovered workspaces aside first, then
 * applies the filter, then collects the rest by host. A later refresh can carry such a grouping
 * over to a new list by position instead of walking it. Results point into the workspace list they
 * were built from, so they must not be used after that list changes or goes.
 */
#include "features/shell/SidebarModel.h"
#include "state/NavigationData.h"

#include <array>
#include <unordered_map>

#include "features/shell/FilterText.h"
#include "features/shell/WorkspaceOrder.h"
#include "features/shell/WorkspaceRowModel.h"
#include "platform/StringViewHash.h"

namespace varnu {
namespace {

// Where a host id is looked up: the hosts model's hosts first, then the app's; the first
// host with the id is that host.
std::array<const HostList*, 2> hostLists(const SidebarModel& model) {
    return {model.modelHosts, model.appHosts};
}

}  // namespace

// The filter, trimmed and lowered once a refresh, and whether each host's display name
// matches it: many workspaces share few hosts.
struct SidebarModel::Query {
    QString text;
    // The keys are views of the id strings inside the host lists, so a query must not outlive
    // those lists. It is built and dropped within one call.
    std::unordered_map<QStringView, bool, StringViewHash> hostMatches;

    explicit Query(const SidebarModel& model)
        : text(FilterText::trimSpaces(model.filter).toLower()) {
        // With no filter the map stays empty, which is fine because `matches` returns before it
        // looks there.
        if (text.isEmpty())
            return;
        // As `host` finds them: a later host with an id already seen is not that host.
        for (const HostList* list : hostLists(model)) {
            if (!list)
                continue;
            for (const AgentHost& h : *list)
                hostMatches.emplace(h.id, FilterText::lowerContains(hostDisplayName(h), text));
        }
    }
};

bool isRecoverable(const Workspace& workspace, const QDateTime& now) {
    if (workspace.status != WorkspaceStatus::failed &&
        workspace.status != WorkspaceStatus::discarded)
        return false;
    // With no known last activity there is nothing to count the week from, so the workspace stays
    // recoverable.
    if (!workspace.lastActivity)
        return true;
    // The limit is 604800 * 1000 = 604800000 ms and is exclusive: at exactly seven days the
    // workspace is no longer recoverable. A last activity later than `now` gives a negative span
    // and passes.
    return workspace.lastActivity->msecsTo(now) < kRecoverableSeconds * 1000;
}

// The pointer leads into one of the host lists and is valid only as long as that list is
// unchanged. Null means neither list has the id.
const AgentHost* SidebarModel::host(const QString& id) const {
    for (const HostList* list : hostLists(*this)) {
        if (!list)
            continue;
        for (const AgentHost& h : *list) {
            if (h.id == id)
                return &h;
        }
    }
    return nullptr;
}

bool SidebarModel::placedRecoverable(const Workspace& workspace) const {
    // The status and last activity come from the placement record, while the week is still
    // measured up to the model's `now`.
    return isRecoverable(WorkspaceOrder{settling, now, nullptr}.placement(workspace), now);
}

QList<const Workspace*> SidebarModel::recoverable() const {
    QList<const Workspace*> out;
    if (!workspaces)
        return out;
    for (const Workspace& w : *workspaces) {
        if (placedRecoverable(w))
            out << &w;
    }
    return out;
}

// Builds a whole query for one workspace, lowering the host names again each time. A loop over
// many should build one query and use the other overload, as `group` does.
bool SidebarModel::include(const Workspace& w) const {
    return include(w, Query(*this));
}

bool SidebarModel::include(const Workspace& w, const Query& query) const {
    return !placedRecoverable(w) && matches(w, query);
}

bool SidebarModel::matches(const Workspace& w, const Query& query) const {
    if (query.text.isEmpty())
        return true;
    auto has = [&query](const QString& text) {
        return FilterText::lowerContains(text, query.text);
    };
    // The workspace's own fields come first; the host's display name is tried last, through the
    // results prepared in the query.
    if (has(w.name) || has(w.cliAgent) || has(w.path) || has(w.agentHostHostname))
        return true;
    if ((w.branch && has(*w.branch)) || (w.repositoryName && has(*w.repositoryName)))
        return true;
    const auto found = query.hostMatches.find(w.agentHostId);
    // A host in neither list has no entry and counts as no match; the host name carried by the
    // workspace itself was already searched above.
    return found != query.hostMatches.end() && found->second;
}

QList<SidebarModel::HostGroup> SidebarModel::grouped() const {
    return group(nullptr);
}

std::pair<QList<SidebarModel::HostGroup>, QList<const Workspace*>>
SidebarModel::groupedAndRecoverable() const {
    QList<const Workspace*> recovered;
    QList<HostGroup> groups = group(&recovered);
    return {std::move(groups), std::move(recovered)};
}

// Groups appear in order of first sight: workspaces on hosts A, B, A give group A with the first
// and third rows, then group B with the second. With a null `recoverable`, recovered workspaces
// are still skipped, just not reported.
QList<SidebarModel::HostGroup> SidebarModel::group(QList<const Workspace*>* recoverable) const {
    QList<HostGroup> groups;
    if (!workspaces)
        return groups;
    // The list's own order, never sorted: groups stand where their first listed workspace
    // does. A workspace whose state changed lately stays listed where it was (see
    // placedRecoverable) until the list settles, so a Stop moves nothing at once.
    std::unordered_map<QStringView, qsizetype, StringViewHash> index;
    const Query query(*this);  // once, not once a workspace
    // Host lookups are memoised per refresh: large organisations list many workspaces
    // on few hosts.
    for (const Workspace& w : *workspaces) {
        // Tested before the filter, so typing a filter never hides a recovered row.
        if (placedRecoverable(w)) {
            if (recoverable)
                *recoverable << &w;
            continue;
        }
        if (!matches(w, query))
            continue;
        const auto found = index.find(w.agentHostId);
        if (found != index.end()) {
            groups[found->second].items << &w;
            continue;
        }
        HostGroup group;
        group.id = w.agentHostId;
        head(group, w);
        group.items << &w;
        // Must come before the append: the size at this moment is the position the new group is
        // about to take.
        index.emplace(w.agentHostId, groups.size());
        groups << std::move(group);
    }
    return groups;
}

void SidebarModel::head(HostGroup& group, const Workspace& first) const {
    if (const AgentHost* h = host(group.id)) {
        group.title = hostDisplayName(*h);
        group.hostname = h->hostname;
        group.status = h->status;
    } else {
        // The host is in neither list, so the only name left is the one its first workspace
        // carries, and the group reads as offline.
        group.title = first.agentHostHostname;
        group.hostname = first.agentHostHostname;
        group.status = QStringLiteral("offline");
    }
}

std::optional<SidebarModel::Grouping> SidebarModel::regrouped(
    const Grouping& grouping, const QList<Workspace>& earlier) const {
    // Rows are matched by position alone, so lists of different length cannot be mapped and the
    // caller has to group afresh.
    if (!workspaces || workspaces->size() != earlier.size())
        return std::nullopt;
    const Workspace* from = earlier.constData();
    const Workspace* to = workspaces->constData();
    // Works by offset: a row pointing at the sixth record of `earlier` becomes the sixth record of
    // the new list. The grouping's pointers must lead into the very storage of `earlier`,
    // otherwise the subtraction is undefined.
    const auto moved = [from, to](const Workspace* w) { return to + (w - from); };
    Grouping out;
    out.second.reserve(grouping.second.size());
    for (const Workspace* w : grouping.second) {
        const Workspace* now = moved(w);
        // Time moves a recovered row on to its group once its last activity is a week old.
        if (!placedRecoverable(*now))
            return std::nullopt;
        out.second << now;
    }
    out.first.reserve(grouping.first.size());
    for (const HostGroup& g : grouping.first) {
        HostGroup group;
        group.id = g.id;
        group.items.reserve(g.items.size());
        for (const Workspace* w : g.items)
            group.items << moved(w);
        // `constFirst` needs a non-empty list, which holds because `group` creates a group only
        // together with its first row.
        head(group, *group.items.constFirst());
        out.first << std::move(group);
    }
    return out;
}

const HostList& SidebarModel::agents() const {
    // Gives the returned reference something lasting to refer to when the chosen list is null.
    static const HostList none;
    // Once the hosts are loaded the app's list is not used as a fallback: a null `modelHosts` then
    // reads as no hosts.
    const HostList* list = hostsLoaded ? modelHosts : appHosts;
    return list ? *list : none;
}

bool SidebarModel::workspaceAttention() const {
    if (!workspaces)
        return false;
    for (const Workspace& w : *workspaces) {
        if (w.needsAttention)
            return true;
    }
    return false;
}

bool SidebarModel::agentAttention() const {
    for (const AgentHost& h : agents()) {
        // Flags and phases the host did not report count as no reason for attention.
        if (h.updateAvailable.value_or(false) || h.unsupported.value_or(false) ||
            h.lastUpgradePhase.value_or(QString()) == QLatin1String("failed"))
            return true;
    }
    return false;
}

int SidebarModel::onlineAgentCount() const {
    int n = 0;
    for (const AgentHost& h : agents()) {
        if (h.status == QLatin1String("online"))
            ++n;
    }
    return n;
}

// None means not known yet, which differs from a loaded count of zero.
std::optional<int> SidebarModel::agentCount() const {
    if (!hostsLoaded)
        return std::nullopt;
    return modelHosts ? int(modelHosts->size()) : 0;
}

bool SidebarModel::showsFilterField() const {
    // Counts the whole list, recovered workspaces included and before filtering, so typing a
    // filter cannot make its own field vanish.
    return workspaces && workspaces->size() >= 4;
}

std::optional<QString> SidebarModel::emptyNote(bool hasLoadedWorkspaces) const {
    if (hasLoadedWorkspaces && (!workspaces || workspaces->isEmpty()))
        return QStringLiteral("No workspaces yet. Spawn one to get going.");
    return std::nullopt;
}

std::optional<QString> SidebarModel::nothingMatchesNote(const QList<HostGroup>& groups,
                                                        qsizetype recoverableCount) const {
    // An empty workspace list is left to `emptyNote`, so the two notes never show together. The
    // filter is quoted as typed, not trimmed or lowered.
    if (groups.isEmpty() && !filter.isEmpty() && workspaces && !workspaces->isEmpty() &&
        recoverableCount == 0)
        return QStringLiteral("Nothing matches “") + filter + QStringLiteral("”.");
    return std::nullopt;
}

std::optional<QString> hostGroupTag(const QString& status) {
    if (status == QLatin1String("online"))
        return std::nullopt;
    if (status == QLatin1String("enrolling"))
        return QStringLiteral("ENROL");
    return QStringLiteral("OFF");
}

QString hostGroupHelp(const SidebarModel::HostGroup& group) {
    return group.hostname + QStringLiteral(" — ") + group.status;
}

bool showsCollapsedRail(bool collapsed, const VarnuTab& active) {
    return collapsed && active.kind() != VarnuTab::Kind::settings;
}

// The row is enabled only with an agent online; otherwise the shortcut is left out and the help
// says why.
NavRowText newWorkspaceRow(int onlineAgents) {
    if (onlineAgents > 0)
        return {QStringLiteral("New workspace"), QStringLiteral("Ctrl+Shift+N"),
                QStringLiteral("Start a new workspace (Ctrl+Shift+N)"), true};
    return {QStringLiteral("New workspace"), std::nullopt,
            QStringLiteral("No agent is online. Connect one before starting a workspace."), false};
}

QString agentsUpdatedText(const std::optional<QDateTime>& at, const QDateTime& now) {
    if (!at)
        return {};
    const std::optional<QString> ago = WorkspaceRowModel::shortAgo(at, now);
    // "now" needs its own wording, since the general form would read "Updated now ago".
    if (!ago || *ago == QLatin1String("now"))
        return QStringLiteral("Updated just now");
    return QStringLiteral("Updated ") + *ago + QStringLiteral(" ago");
}

NavRowText newsRow(int unreadNews, int pendingBroadcasts) {
    // Both kinds share one number: 2 unread and 1 pending show "3". At zero the row has no
    // trailing text.
    const int count = unreadNews + pendingBroadcasts;
    if (count <= 0)
        return {QStringLiteral("News"), std::nullopt, QStringLiteral("Product announcements"),
                true};
    return {QStringLiteral("News"), QString::number(count),
            QString::number(count) + QStringLiteral(" unread announcements"), true};
}

}  // namespace varnu
