#include <gtest/gtest.h>

#include "features/shell/OverviewModel.h"
#include "features/shell/SidebarModel.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

using test::kNow;
using test::workspace;

// The sidebar's rows as it lists them: each group's rows, then the recovered ones.
struct SidebarRows {
    QList<QStringList> groups;
    QStringList groupIds;
    QStringList recovered;
};

SidebarRows sidebarRows(const SidebarModel& m) {
    SidebarRows out;
    for (const SidebarModel::HostGroup& g : m.grouped()) {
        out.groupIds << g.id;
        QStringList ids;
        for (const Workspace* w : g.items)
            ids << w->id;
        out.groups << ids;
    }
    for (const Workspace* w : m.recoverable())
        out.recovered << w->id;
    return out;
}

QStringList dashboardRows(const OverviewModel& m) {
    QStringList ids;
    for (const OverviewModel::Row& row : m.rows(OverviewModel::Lens::all, {}))
        ids << row.workspace->id;
    return ids;
}

// Both views list the same workspaces from the same snapshot: the sidebar keeps the list's
// own order and the dashboard sorts, so only the sets are compared.
void expectViewsAgree(const SidebarRows& sidebar, const QStringList& dashboard) {
    QStringList all;
    for (const QStringList& group : sidebar.groups)
        all << group;
    all << sidebar.recovered;
    all.sort();
    QStringList shown = dashboard;
    shown.sort();
    EXPECT_EQ(all, shown);
}

Workspace named(const QString& id, const QString& name, const QString& hostId) {
    Workspace w = workspace(id, WorkspaceStatus::running, hostId);
    w.name = name;
    w.lastActivity = test::ago(60);
    return w;
}

// A stop on the first workspace of host A: while the change settles the row keeps its group
// and its place, nothing else moves in either view, and a row that now needs the person does
// not jump up the dashboard yet. Once settled the stopped row goes to "Recovered" and the
// groups stand where their first listed workspace does; the sidebar is never sorted.
TEST(WorkspaceOrder, AStoppedRowKeepsItsPlaceUntilTheListSettlesAndBothViewsAgree) {
    QList<Workspace> ws{named("a1", "zeta", "A"), named("b1", "beta", "B"),
                        named("a2", "alpha", "A"), named("b2", "delta", "B")};
    HostList hosts{test::host("A"), test::host("B")};
    SettlingRecords settling;
    SidebarModel side{&ws, &hosts, nullptr, false, {}, kNow, &settling};
    OverviewModel dash{&ws, &hosts, true, kNow};
    dash.settling = &settling;

    const SidebarRows before = sidebarRows(side);
    EXPECT_EQ(before.groupIds, (QStringList{"A", "B"}));
    EXPECT_EQ(before.groups, (QList<QStringList>{{"a1", "a2"}, {"b1", "b2"}}));
    const QStringList dashboardBefore = dashboardRows(dash);
    EXPECT_EQ(dashboardBefore, (QStringList{"a2", "b1", "b2", "a1"}));
    expectViewsAgree(before, dashboardBefore);

    // Stopped: the new record arrives, the old one settles.
    settling.insert("a1", ws[0]);
    ws[0].status = WorkspaceStatus::discarded;
    ws[0].lastActivity = kNow;
    // And another row asks for the person meanwhile: it does not jump to the top yet.
    settling.insert("b2", ws[3]);
    ws[3].status = WorkspaceStatus::awaitingInput;
    ws[3].needsAttention = true;
    const SidebarRows held = sidebarRows(side);
    EXPECT_EQ(held.groupIds, before.groupIds);
    EXPECT_EQ(held.groups, before.groups);
    EXPECT_TRUE(held.recovered.isEmpty());
    EXPECT_EQ(dashboardRows(dash), dashboardBefore);
    expectViewsAgree(held, dashboardRows(dash));

    // Settled: the stopped row is under "Recovered", so B's first listed workspace now comes
    // before A's; the dashboard puts the row that needs the person first.
    settling.clear();
    const SidebarRows settled = sidebarRows(side);
    EXPECT_EQ(settled.groupIds, (QStringList{"B", "A"}));
    EXPECT_EQ(settled.groups, (QList<QStringList>{{"b1", "b2"}, {"a2"}}));
    EXPECT_EQ(settled.recovered, QStringList{"a1"});
    EXPECT_EQ(dashboardRows(dash), (QStringList{"b2", "a2", "b1", "a1"}));
    expectViewsAgree(settled, dashboardRows(dash));
}

// Groups stand where their first listed workspace does, in the list's own order, whichever
// workspaces the filter or the recovered section takes out.
TEST(WorkspaceOrder, GroupsStandWhereTheirFirstListedWorkspaceDoes) {
    QList<Workspace> ws{named("a1", "one", "A"), named("b1", "two", "B"), named("a2", "three", "A"),
                        named("c1", "four", "C")};
    ws[0].status = WorkspaceStatus::failed;
    ws[0].lastActivity = kNow;
    HostList hosts{test::host("A"), test::host("B"), test::host("C")};
    SidebarModel side{&ws, &hosts, nullptr, false, {}, kNow};
    struct Case {
        QString filter;
        QStringList groups;
    };
    const Case cases[] = {
        {"", {"B", "A", "C"}},  // a1 is under "Recovered": two comes first
        {"t", {"B", "A"}},      // two and three
        {"four", {"C"}},
    };
    for (const Case& c : cases) {
        side.filter = c.filter;
        QStringList ids;
        for (const SidebarModel::HostGroup& g : side.grouped())
            ids << g.id;
        EXPECT_EQ(ids, c.groups) << c.filter.toStdString();
    }
}

}  // namespace
}  // namespace varnu
