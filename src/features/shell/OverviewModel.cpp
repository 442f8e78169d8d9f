/*
 * Derives the dashboard's counts, cards and table rows from lists it only points to, as they stand
 * at `now`. tally() or rows(), whichever walks the workspaces first, stores the counts that
 * count() and statCards() then read, so the lists must not change while the model is in use.
 * rows() filters the workspaces into parallel arrays, has WorkspaceOrder work out a permutation
 * and only then makes the rows. Rows and workspace lists returned here hold pointers into the
 * workspace list and are valid only as long as it is.
 */
#include "features/shell/OverviewModel.h"

#include <utility>
#include <vector>

#include "features/shell/FilterText.h"
#include "features/shell/NameCollation.h"
#include "features/shell/WorkspaceOrder.h"
#include "features/shell/WorkspaceRowModel.h"

namespace varnu {
namespace {

bool isLive(const Workspace& w) {
    return sessionExists(w.status);
}

// Quiet takes more than a minute of silence: output 61 s ago counts, exactly 60 s ago does not. A
// workspace without an output time is not quiet. The session is not checked here, so callers test
// isLive first.
bool isQuiet(const Workspace& w, const QDateTime& now) {
    return !w.needsAttention && w.lastOutputAt && w.lastOutputAt->msecsTo(now) > 60'000;
}

// Attention is counted before the live test, so an ended workspace that needs the user still
// counts, while quiet and sealed count live ones only. These conditions must stay in step with
// live(), attention(), quiet() and sealed().
void addTo(OverviewModel::Tally& t, const Workspace& w, const QDateTime& now) {
    if (w.needsAttention)
        ++t.attention;
    if (!isLive(w))
        return;
    ++t.live;
    if (isQuiet(w, now))
        ++t.quiet;
    if (w.e2eEnabled)
        ++t.sealed;
}

// What a refresh gathers before it makes the rows, kept on the thread between refreshes: a
// million workspaces' pointers, names and order are 30 MB, and pages asked afresh each time
// cost more than the walk that fills them.
struct Gathered {
    QList<const Workspace*> listed;
    std::vector<WorkspaceSignal> signalOf;
    std::vector<QStringView> names;
    std::vector<quint32> order;

    // `order` is left out: it holds plain numbers, which cannot dangle, while the pointers and
    // views in the others can.
    void clear() {
        listed.clear();
        signalOf.clear();
        names.clear();
    }
};

// Each thread has its own buffers, but a second use on the same thread must not begin before the
// first is done.
Gathered& gathered() {
    thread_local Gathered kept;
    return kept;
}

}  // namespace

const OverviewModel::Tally& OverviewModel::tally() const {
    if (tallied)
        return *tallied;
    Tally t;
    if (workspaces) {
        for (const Workspace& w : *workspaces)
            addTo(t, w, now);
    }
    return tallied.emplace(t);
}

QString OverviewModel::lensLabel(Lens lens) {
    switch (lens) {
        case Lens::all:
            return QStringLiteral("All");
        case Lens::attention:
            return QStringLiteral("Needs you");
        case Lens::live:
            return QStringLiteral("Live");
        case Lens::ended:
            return QStringLiteral("Ended");
    }
    return {};
}

int OverviewModel::rank(WorkspaceSignal signal) {
    return WorkspaceOrder::rank(signal);
}

QList<const Workspace*> OverviewModel::live() const {
    QList<const Workspace*> out;
    if (workspaces) {
        for (const Workspace& w : *workspaces) {
            if (isLive(w))
                out << &w;
        }
    }
    return out;
}

QList<const Workspace*> OverviewModel::attention() const {
    QList<const Workspace*> out;
    if (workspaces) {
        for (const Workspace& w : *workspaces) {
            if (w.needsAttention)
                out << &w;
        }
    }
    return out;
}

// Starts from live(), so an ended workspace is left out however long it has been silent.
QList<const Workspace*> OverviewModel::quiet() const {
    QList<const Workspace*> out;
    for (const Workspace* w : live()) {
        if (isQuiet(*w, now))
            out << w;
    }
    return out;
}

QList<const Workspace*> OverviewModel::sealed() const {
    QList<const Workspace*> out;
    for (const Workspace* w : live()) {
        if (w->e2eEnabled)
            out << w;
    }
    return out;
}

// None until the workspaces have loaded, even if hosts are known; after that a missing host list
// counts as 0. totalHosts() follows the same rule, so the two are present or absent together.
std::optional<int> OverviewModel::onlineCount() const {
    if (!hasLoadedWorkspaces)
        return std::nullopt;
    int n = 0;
    if (hosts) {
        for (const AgentHost& h : *hosts) {
            if (h.status == QLatin1String("online"))
                ++n;
        }
    }
    return n;
}

std::optional<int> OverviewModel::totalHosts() const {
    if (!hasLoadedWorkspaces)
        return std::nullopt;
    return hosts ? int(hosts->size()) : 0;
}

QList<OverviewModel::Row> OverviewModel::rows(Lens lens, const QString& filter,
                                              QList<Row> reuse) const {
    QList<Row> out = std::move(reuse);
    out.clear();
    if (!workspaces)
        return out;
    const QString query = FilterText::trimSpaces(filter).toLower();
    auto has = [&query](const QString& text) { return FilterText::lowerContains(text, query); };
    // The workspaces shown, their signals and their names, side by side, read in one walk
    // of the records; the rows are made once, in their order: a million rows are not
    // written twice.
    Gathered& g = gathered();
    g.clear();
    QList<const Workspace*>& listed = g.listed;
    std::vector<WorkspaceSignal>& signalOf = g.signalOf;
    std::vector<QStringView>& names = g.names;
    listed.reserve(workspaces->size());
    signalOf.reserve(std::size_t(workspaces->size()));
    names.reserve(std::size_t(workspaces->size()));
    // The counts come from the same walk when nothing has counted them yet.
    std::optional<Tally> counting;
    if (!tallied)
        counting = Tally{};
    for (const Workspace& w : *workspaces) {
        // Counted before the lens or the filter can skip the workspace, so the tally covers the
        // whole list.
        if (counting)
            addTo(*counting, w, now);
        const WorkspaceSignal signal = WorkspaceRowModel::signal(w, now);
        switch (lens) {
            case Lens::all:
                break;
            case Lens::attention:
                if (signal != WorkspaceSignal::Attention)
                    continue;
                break;
            case Lens::live:
                if (!isLive(w))
                    continue;
                break;
            case Lens::ended:
                if (isLive(w))
                    continue;
                break;
        }
        if (!query.isEmpty() && !has(w.name) && !has(w.agentHostHostname) && !has(w.cliAgent) &&
            !has(w.branch.value_or(QString())) && !has(w.path))
            continue;
        // The three lists grow together, so one index means the same workspace in all of them.
        listed << &w;
        signalOf.push_back(signal);
        names.push_back(w.displayNameView());
    }
    // Stored before the early return, so a filter that matches nothing still leaves the counts for
    // count() and statCards().
    if (counting)
        tallied = counting;
    if (listed.isEmpty())
        return out;
    // Rows follow the one workspace order (rank, then name, equal names keeping the list's
    // order); a row whose state changed lately keeps its place until the list settles.
    out.reserve(listed.size());
    // The result is a list of indices: an order of 2, 0, 1 puts listed[2] first, with its signal
    // from signalOf[2].
    WorkspaceOrder{settling, now, collation}.permutation(listed, names, signalOf, g.order);
    for (quint32 i : g.order)
        out << Row{listed[i], signalOf[i]};
    // The room stays; what it pointed at does not.
    g.clear();
    return out;
}

int OverviewModel::count(Lens lens) const {
    const int all = workspaces ? int(workspaces->size()) : 0;
    switch (lens) {
        case Lens::all:
            return all;
        case Lens::attention:
            return int(tally().attention);
        case Lens::live:
            return int(tally().live);
        case Lens::ended:
            // What is not live has ended: 10 workspaces with 7 live give 3.
            return all - int(tally().live);
    }
    return 0;
}

QList<OverviewModel::StatCard> OverviewModel::statCards() const {
    const Tally& t = tally();
    const qsizetype L = t.live, Q = t.quiet, S = t.sealed, A = t.attention;

    // With 5 live, 2 of them quiet, the card shows 5 and "3 live · 2 quiet". The dot needs at
    // least one live workspace that is not quiet, so with none live (0 < 0) it is off.
    StatCard active{QStringLiteral("Active workspaces"),
                    QString::number(L),
                    std::nullopt,
                    L > 0 ? QString::number(L - Q) + QStringLiteral(" live · ") +
                                QString::number(Q) + QStringLiteral(" quiet")
                          : QStringLiteral("nothing running"),
                    Q < L,
                    false};

    const std::optional<int> online = onlineCount();
    const std::optional<int> total = totalHosts();
    // Before the first load both numbers are absent, which gives a dash, "still asking" and the
    // hero card; with no hosts it reads "of 0 registered" on the plain card.
    StatCard agents{QStringLiteral("Agents online"),
                    online ? QString::number(*online) : QStringLiteral("—"),
                    total ? std::optional(QString::number(*total)) : std::nullopt,
                    online ? QStringLiteral("of ") + QString::number(total.value_or(0)) +
                                 QStringLiteral(" registered")
                           : QStringLiteral("still asking"),
                    online && *online > 0,
                    // The gradient celebrates agents that are there: an organisation
                    // without any gets the plain card.
                    !total || *total > 0};

    QString needsSub = QStringLiteral("nothing waiting on you");
    // A is counted from the list, so above 0 there is a list to read. The first two names in list
    // order are shown: 2 waiting give "a, b", 3 give "a, b…".
    if (A > 0) {
        QStringList names;
        for (const Workspace& w : *workspaces) {
            if (names.size() == 2)
                break;
            if (w.needsAttention)
                names << w.displayName();
        }
        needsSub = names.join(QStringLiteral(", "));
        if (A >= 3)
            needsSub += QStringLiteral("…");
    }
    StatCard needsYou{
        QStringLiteral("Needs you"), QString::number(A), std::nullopt, needsSub, false, false};

    StatCard zk{QStringLiteral("Zero-knowledge"),
                QString::number(S),
                std::nullopt,
                S > 0 ? QStringLiteral("sessions encrypted end to end")
                      : QStringLiteral("no sealed session open"),
                false,
                false};
    return {active, agents, needsYou, zk};
}

// 3 rows out of 10 give "3 shown of 10"; when all 10 are there it is just "10 shown".
QString OverviewModel::panelSubtitle(qsizetype rowCount) const {
    if (!hasLoadedWorkspaces)
        return QStringLiteral("loading…");
    const qsizetype all = workspaces ? workspaces->size() : 0;
    if (rowCount == all)
        return QString::number(rowCount) + QStringLiteral(" shown");
    return QString::number(rowCount) + QStringLiteral(" shown of ") + QString::number(all);
}

// Empty before the first load, so the table does not claim there are no workspaces while
// panelSubtitle() still says it is loading.
QString OverviewModel::emptyTable() const {
    if (!hasLoadedWorkspaces)
        return {};
    if (!workspaces || workspaces->isEmpty())
        return QStringLiteral("No workspaces yet.");
    return QStringLiteral("Nothing matches this filter.");
}

// A missing host list gives none as well; otherwise the first host with the id answers.
std::optional<QString> OverviewModel::hostStatus(const Workspace& workspace) const {
    if (hosts) {
        for (const AgentHost& h : *hosts) {
            if (h.id == workspace.agentHostId)
                return h.status;
        }
    }
    return std::nullopt;
}

}  // namespace varnu
