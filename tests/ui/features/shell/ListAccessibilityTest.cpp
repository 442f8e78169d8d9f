/*
 * Checks that the sidebar list, the dashboard table and the sidebar switch expose what they paint
 * to assistive tools, and that pressing through that interface does what a click does. Tests fill
 * a view from shared navigation data, show it, let events settle, then read roles, names, geometry
 * and states from the view's accessible and its children. Presses go through the action interface,
 * and their effect is read from recorded callbacks, signals or the tabs model. Children are
 * addressed by index and belong to the current data, so after a change the tests fetch them again
 * instead of keeping pointers.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "design/ui/ItemViewAccessible.h"
#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/OverviewDashboard.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/SidebarListView.h"
#include "features/shell/ui/SidebarTabs.h"
#include "platform/ReduceMotion.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

using test::host;
using test::workspace;

// Deferred deletions are sent explicitly because processEvents() alone does not run a
// deleteLater() posted outside a running event loop. They go first, so the layout and paint work
// that follows no longer sees widgets about to die.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The children of an accessible, by name (the first of each name).
QHash<QString, int> childrenByName(QAccessibleInterface* iface) {
    // The values are child indexes, not interfaces, so a map holds only until rows are added,
    // removed or moved. Building one asks for each child, which creates an item per row; the test
    // that counts cached items therefore does without it.
    QHash<QString, int> out;
    for (int i = 0; i < iface->childCount(); ++i) {
        const QString name = iface->child(i)->text(QAccessible::Name);
        if (!out.contains(name))
            out.insert(name, i);
    }
    return out;
}

// Item rectangles are in viewport coordinates, while accessibility uses screen coordinates.
// Mapping goes through the viewport rather than the view, so a frame or margin around it is
// counted. Only the corner is mapped; the size stays the same.
QRect globalRect(QAbstractScrollArea* view, const QRect& viewportRect) {
    return QRect(view->viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
}

class ListAccessibility : public ::testing::Test {
protected:
    // The four workspaces cover different rows: api is end-to-end encrypted with a branch, web
    // sits alone under h2, gone waits for input, and crashed has failed, which puts it under
    // Recovered instead of its machine. Counts in the tests, such as the header value 2 for h1,
    // follow from this mix.
    ListAccessibility()
        : settings(dir.filePath("varnu.ini"), QSettings::IniFormat), tabs(settings) {
        data.hasLoadedWorkspaces = true;
        data.hosts = {host("h1"), host("h2", "enrolling")};
        Workspace a = workspace("api");
        a.branch = "feature/api";
        a.e2eEnabled = true;
        Workspace b = workspace("web", WorkspaceStatus::idle, "h2");
        Workspace c = workspace("gone", WorkspaceStatus::awaitingInput, "h1");
        Workspace f = workspace("crashed", WorkspaceStatus::failed, "h1");
        data.workspaces = {a, b, c, f};
    }

    // The order of these members matters: settings takes its path from dir, and tabs is built on
    // settings. Destruction runs the other way, so the directory is removed only after the
    // settings object that writes into it is gone.
    QTemporaryDir dir;
    QSettings settings;
    TabsModel tabs;
    NavigationData data;
};

TEST_F(ListAccessibility, SidebarItemsReadAndPressLikeTheRows) {
    // The callbacks below capture these lists by reference. They are declared ahead of the
    // sidebar, so they outlive it.
    QStringList resumed, dismissed;
    QList<QPair<QString, QPoint>> menus;
    SidebarActions actions;
    actions.resume = [&](const Workspace& w) { resumed << w.id; };
    actions.dismiss = [&](const Workspace& w) { dismissed << w.id; };
    actions.workspaceMenu = [&](const Workspace& w, QPoint at) { menus << qMakePair(w.id, at); };
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, actions, pulse);
    sidebar.resize(248, 700);
    sidebar.setData(data);
    sidebar.show();
    settle();
    SidebarListView* list = sidebar.list();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    EXPECT_EQ(iface->text(QAccessible::Name), "Sidebar list");
    // The list's items and the accessible's children share one index, which lets the test pass a
    // child index straight to itemRect() below. Headers and headings count as children too, not
    // just workspace rows.
    ASSERT_EQ(iface->childCount(), list->list().items.size());

    // What each kind of item reads: role, name, help and the buttons inside it.
    struct Case {
        QString name;
        QAccessible::Role role;
        QString description;
        QStringList parts;
        QStringList actions;
    };
    // Both the row's own actions and its inner buttons are listed, as they differ by kind. A
    // workspace row can be pressed and has a menu, a heading has neither, and the crashed row
    // offers no action itself, only its two buttons in painted order.
    const QList<Case> cases = {
        {"New workspace",
         QAccessible::ListItem,
         "Start a new workspace (Ctrl+Shift+N)",
         {},
         {"Press"}},
        {"h1.local", QAccessible::ListItem, "h1.local — online", {}, {"Press"}},
        {"api, feature/api · identity not set",
         QAccessible::ListItem,
         "Zero-knowledge workspace — encrypted end to end between this computer and the agent.",
         {"Workspace actions"},
         {"Press", "ShowMenu"}},
        {"gone, needs you · identity not set",
         QAccessible::ListItem,
         "",
         {"Workspace actions"},
         {"Press", "ShowMenu"}},
        {"Recovered", QAccessible::Heading, "", {}, {}},
        {"crashed", QAccessible::ListItem, "", {"Resume", "Remove from list"}, {}},
    };
    const QHash<QString, int> byName = childrenByName(iface);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A const QHash gives 0 for a missing key, so without this check a wrong name would
        // quietly test the first child.
        ASSERT_TRUE(byName.contains(c.name));
        QAccessibleInterface* item = iface->child(byName[c.name]);
        EXPECT_EQ(item->role(), c.role);
        EXPECT_EQ(item->text(QAccessible::Description), c.description);
        EXPECT_EQ(item->parent(), iface);
        // Comparing pointers works because a child is cached: asking for the same index again
        // gives the same interface while the data stands still.
        EXPECT_EQ(iface->indexOfChild(item), byName[c.name]);
        EXPECT_EQ(item->rect(), globalRect(list, list->itemRect(byName[c.name])));
        // The point is 40 pixels left of the centre, away from the buttons at the right end of the
        // row. The list answers with the row itself; finding a button takes a second childAt() on
        // the row, as done for dismiss below.
        EXPECT_EQ(iface->childAt(item->rect().center().x() - 40, item->rect().center().y()), item);
        QStringList parts;
        for (int p = 0; p < item->childCount(); ++p)
            parts << item->child(p)->text(QAccessible::Name);
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(item->actionInterface()->actionNames(), c.actions);
    }
    QAccessibleInterface* header = iface->child(byName["h1.local"]);
    // The two are api and gone. The crashed workspace is also on h1 but is listed under Recovered,
    // so the header does not count it.
    EXPECT_EQ(header->text(QAccessible::Value), "2");
    EXPECT_TRUE(header->state().expanded);

    // The recovered row's buttons carry their help, sit where they are painted, and are
    // disabled while a session command runs.
    QAccessibleInterface* crashed = iface->child(byName["crashed"]);
    QAccessibleInterface* dismiss = crashed->child(1);
    EXPECT_EQ(dismiss->role(), QAccessible::PushButton);
    EXPECT_EQ(dismiss->text(QAccessible::Description),
              "Remove this row from Varnu. The folder on h1.local is left untouched.");
    EXPECT_EQ(crashed->childAt(dismiss->rect().center().x(), dismiss->rect().center().y()),
              dismiss);
    sidebar.setCommandState(true, {});
    iface = QAccessible::queryAccessibleInterface(list);
    // Looked up again by name after each state change, since a refresh may drop the items made
    // before and leave the old pointer dangling.
    crashed = iface->child(childrenByName(iface)["crashed"]);
    EXPECT_TRUE(crashed->child(0)->state().disabled);
    // A tool can invoke the action even though the state says disabled, so the press itself must
    // be refused, not only marked as unavailable.
    crashed->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(resumed.isEmpty());
    sidebar.setCommandState(false, {});
    crashed = iface->child(childrenByName(iface)["crashed"]);
    EXPECT_FALSE(crashed->child(0)->state().disabled);
    crashed->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(resumed, QStringList{"crashed"});
    crashed = iface->child(childrenByName(iface)["crashed"]);
    crashed->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(dismissed, QStringList{"crashed"});

    // Pressing a workspace row opens its tab and the row then reads as selected; its
    // actions button opens the menu at the button.
    const QString web = "web, identity not set";
    // Without a branch the name has no middle part: this row reads "web, identity not set", where
    // api reads "api, feature/api · identity not set".
    QAccessibleInterface* row = iface->child(childrenByName(iface)[web]);
    EXPECT_FALSE(row->state().selected);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tabs.active(), VarnuTab::workspace("web"));
    row = iface->child(childrenByName(iface)[web]);
    EXPECT_TRUE(row->state().selected);
    // The rectangle is read before the press, because opening the menu may change the list and
    // with it the item. Both it and the point given to the callback are in screen coordinates, so
    // they can be compared directly.
    const QRect button = row->child(0)->rect();
    row->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0].first, "web");
    EXPECT_TRUE(button.contains(menus[0].second));
    row = iface->child(childrenByName(iface)[web]);
    row->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    // The row's own ShowMenu reaches the same callback as the button inside it, so the count goes
    // from 1 to 2.
    EXPECT_EQ(menus.size(), 2);

    // Pressing a group header folds it: its rows leave the children, and it reads collapsed.
    const int before = iface->childCount();
    iface->child(childrenByName(iface)["h1.local"])
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // The rows of api and gone leave. The header stays so that it can be unfolded, and crashed
    // stays because it belongs to the Recovered section.
    EXPECT_EQ(iface->childCount(), before - 2);
    header = iface->child(childrenByName(iface)["h1.local"]);
    EXPECT_TRUE(header->state().collapsed);
    EXPECT_FALSE(childrenByName(iface).contains("api, feature/api · identity not set"));
}

TEST_F(ListAccessibility, SidebarSharesAndAgentsReadTheirButtons) {
    QStringList enrolled;
    SidebarActions actions;
    actions.enrol = [&] { enrolled << "enrol"; };
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, actions, pulse);
    sidebar.resize(248, 700);
    sidebar.setData(data);
    SharedConversation pending;
    pending.id = "s1";
    pending.workspaceId = "w9";
    pending.title = "Fix login";
    pending.sharedBy = "ana@example.com";
    // Pending and openable are set on different shares to get both shapes of row: an invitation
    // with two buttons and no press, and a readable share with one button and a press.
    pending.pending = true;
    SharedConversation open;
    open.id = "s2";
    open.workspaceId = "w8";
    open.title = "Refactor";
    open.sharedBy = "bo@example.com";
    open.openable = true;
    open.busy = true;
    sidebar.setShares({pending, open});
    sidebar.show();
    settle();
    SidebarListView* list = sidebar.list();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    QHash<QString, int> byName = childrenByName(iface);
    ASSERT_TRUE(byName.contains("Fix login, ana@example.com"));
    QAccessibleInterface* invite = iface->child(byName["Fix login, ana@example.com"]);
    EXPECT_EQ(invite->text(QAccessible::Description),
              "ana@example.com shared «Fix login» with you, to read.");
    // A pending share cannot be opened: the row offers no press, only its two buttons.
    EXPECT_TRUE(invite->actionInterface()->actionNames().isEmpty());
    ASSERT_EQ(invite->childCount(), 2);
    EXPECT_EQ(invite->child(0)->text(QAccessible::Name), "Accept");
    EXPECT_EQ(invite->child(1)->text(QAccessible::Name), "Turn down");
    QAccessibleInterface* reading = iface->child(byName["Refactor, bo@example.com"]);
    ASSERT_EQ(reading->childCount(), 1);
    EXPECT_EQ(reading->child(0)->text(QAccessible::Name), "Stop reading");
    EXPECT_TRUE(reading->child(0)->state().disabled);  // busy
    // Busy disables the button only; the row can still be opened. The tab is keyed by the
    // workspace id "w8", not by the share id "s2".
    reading->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tabs.active(), VarnuTab::shared("w8"));

    // The keyboard presses what a click presses: walking the whole list never rests on the
    // share that cannot be opened yet.
    const int pendingIndex = byName["Fix login, ana@example.com"];
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    // One Down per item is enough to pass the end of the list even if no row were skipped. The
    // current row is checked before each key, so the row that Home lands on is covered as well.
    for (int i = 0; i < iface->childCount(); ++i) {
        EXPECT_NE(list->current(), pendingIndex);
        QTest::keyClick(list, Qt::Key_Down);
    }

    // Agents mode: the add-agent row enrols, each machine reads its name, status and host.
    HostsState hosts;
    hosts.hasLoaded = true;
    AgentHost buildBox = host("h1");
    // The nickname takes the place of the host name, so the row below is looked up as "Build box"
    // and not as "h1.local".
    buildBox.nickname = "Build box";
    hosts.hosts = {buildBox};
    // A failure is set alongside a loaded list, so the machine and the error must both show: the
    // error is an item of its own with a retry button inside.
    hosts.loadFailure = "The machines could not be loaded.";
    sidebar.setHosts(hosts);
    sidebar.setMode(SidebarMode::agents);
    // Switching mode replaces the items, so the indexes gathered in workspaces mode no longer
    // apply and the map is built anew.
    iface = QAccessible::queryAccessibleInterface(list);
    byName = childrenByName(iface);
    ASSERT_TRUE(byName.contains("Add agent"));
    EXPECT_EQ(iface->child(byName["Add agent"])->text(QAccessible::Description),
              "Enrol a new machine so workspaces can run on it");
    // A machine reads its name, then what its row says of it (here: no identity on it).
    EXPECT_TRUE(byName.contains("Build box, no UNIX identity"));
    QAccessibleInterface* rule = iface->child(byName["The machines could not be loaded."]);
    ASSERT_EQ(rule->childCount(), 1);
    EXPECT_EQ(rule->child(0)->text(QAccessible::Name), "Try again");
    iface->child(byName["Add agent"])
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(enrolled, QStringList{"enrol"});
}

TEST_F(ListAccessibility, DashboardRowsReadTheirCellsAndOpenOnPress) {
    OverviewDashboard overview;
    overview.resize(1100, 800);
    overview.setData(data);
    overview.show();
    settle();
    QSignalSpy chosen(&overview, &OverviewDashboard::workspaceChosen);
    OverviewTable* table = overview.table();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(iface, nullptr);
    ASSERT_EQ(iface->childCount(), table->rows().size());
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* row = iface->child(i);
        const Workspace& w = *table->rows()[i].workspace;
        // Checks the leading cells against the row's own workspace, so it holds whatever the sort
        // order. For api the prefix is "api, …/dev/api, h1.local, "; the remaining cells are
        // checked in full for that row below.
        EXPECT_TRUE(row->text(QAccessible::Name)
                        .startsWith(w.displayName() + ", …/dev/" + w.id + ", " +
                                    w.agentHostHostname + ", "));
        EXPECT_EQ(row->rect(), globalRect(table, table->rowRect(i)));
        EXPECT_EQ(iface->childAt(row->rect().left() + 20, row->rect().center().y()), row);
    }
    // Finds the row by id because the table's order is its own, not that of the data. A result of
    // -1 is stopped by the assertion before it is used as an index.
    const int api = [&] {
        for (int i = 0; i < table->rows().size(); ++i) {
            if (table->rows()[i].workspace->id == "api")
                return i;
        }
        return -1;
    }();
    ASSERT_GE(api, 0);
    EXPECT_EQ(iface->child(api)->text(QAccessible::Name).toStdString(),
              "api, …/dev/api, h1.local, direct, claude-code, feature/api, live");
    EXPECT_TRUE(iface->child(api)->text(QAccessible::Description).startsWith("Zero-knowledge"));
    iface->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), table->rows()[1].workspace->id);

    // Nothing matches: the only child is the note the table shows.
    overview.filterField()->setText("zzz");
    // The interface obtained before filtering is still used: only its children change. With no
    // rows left the count is 1, not 0, so a tool hears why the table is empty.
    ASSERT_EQ(iface->childCount(), 1);
    EXPECT_EQ(iface->child(0)->role(), QAccessible::StaticText);
    EXPECT_FALSE(iface->child(0)->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(iface->child(0)->actionInterface()->actionNames().isEmpty());
}

TEST_F(ListAccessibility, ItemsAreMadeOnDemandAndDroppedWhenTheDataChanges) {
    // A few thousand workspaces over a handful of machines.
    SidebarViewState state;
    state.data.hasLoadedWorkspaces = true;
    QList<AgentHost> hosts;
    for (int h = 0; h < 4; ++h)
        hosts << host(QStringLiteral("h%1").arg(h));
    state.data.hosts = hosts;
    // Ids run from w0 to w4999 and machines repeat every four, so w4999 lands on h3 (4999 % 4 =
    // 3). That makes it the last row of the last group, which the check on the last child relies
    // on.
    for (int i = 0; i < 5000; ++i)
        state.data.workspaces << workspace(QStringLiteral("w%1").arg(i), WorkspaceStatus::running,
                                           QStringLiteral("h%1").arg(i % 4));
    SidebarListView list;
    list.resize(248, 700);
    list.refresh(state, test::kNow);
    list.show();
    settle();

    QElapsedTimer timer;
    timer.start();
    // The cast to the concrete class is needed for cachedItems(), which the general accessibility
    // interface does not have.
    auto* iface = dynamic_cast<ItemViewAccessible*>(QAccessible::queryAccessibleInterface(&list));
    ASSERT_NE(iface, nullptr);
    const int count = iface->childCount();
    ASSERT_EQ(count, list.list().items.size());
    EXPECT_GT(count, 5000);
    // Reading the first, the last and whatever lies under a point makes just those items.
    EXPECT_FALSE(iface->child(0)->text(QAccessible::Name).isEmpty());
    QAccessibleInterface* last = iface->child(count - 1);
    EXPECT_TRUE(last->text(QAccessible::Name).startsWith("w4999"));
    EXPECT_TRUE(last->state().offscreen);
    const QRect under = iface->rect();
    // A point 300 pixels down a 700 pixel list falls on a visible row, far from both the first and
    // the last item, so it adds a third item to the cache.
    QAccessibleInterface* hit = iface->childAt(under.left() + 40, under.top() + 300);
    ASSERT_NE(hit, nullptr);
    EXPECT_FALSE(hit->state().offscreen);
    // The three are the first, the last and the one under the point. Counting the children or
    // searching for the point must not create items, or this number would grow with the list.
    EXPECT_EQ(iface->cachedItems(), 3);
    EXPECT_EQ(iface->child(count - 1), last);  // cached, not made again

    // New data drops them: a tool holding one finds its id gone.
    const QAccessible::Id lastId = QAccessible::uniqueId(last);
    state.data.workspaces.removeLast();
    list.refresh(state, test::kNow);
    EXPECT_EQ(iface->cachedItems(), 0);
    EXPECT_EQ(QAccessible::accessibleInterface(lastId), nullptr);
    EXPECT_EQ(iface->childCount(), count - 1);
    // Staying cheap: all of the above, a refresh included, takes well under a second even
    // under the sanitizers on a small shared machine; making every item up front would not.
    EXPECT_LT(timer.elapsed(), 2000);

    // A tool walking the whole list reads every item at a small constant cost each.
    timer.restart();
    int named = 0;
    // From here each child is created and stays cached, the opposite of the sparse access above.
    // The time limit guards against a per-item cost that grows with the length of the list.
    for (int i = 0; i < iface->childCount(); ++i)
        named += !iface->child(i)->text(QAccessible::Name).isEmpty();
    EXPECT_EQ(named, iface->childCount());
    EXPECT_LT(timer.elapsed(), 2000);
}

// The Workspaces / Agents switch reads as two page tabs with their counts, the shown one
// selected; pressing the other through the accessibility interface asks for it.
TEST_F(ListAccessibility, TheSidebarSwitchReadsAsTwoPageTabs) {
    AttentionPulse pulse(ReduceMotion::current());
    // This local hides the fixture's tabs model of the same name; in this test tabs means the
    // switch widget.
    SidebarTabs tabs(pulse);
    tabs.setState({SidebarMode::workspaces, 12, 5, false, true});
    tabs.resize(248, tabs.sizeHint().height());
    tabs.show();
    settle();
    QList<SidebarMode> chosen;
    QObject::connect(&tabs, &SidebarTabs::modeChosen, [&](SidebarMode m) { chosen << m; });
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&tabs);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::PageTabList);
    ASSERT_EQ(face->childCount(), 2);
    QAccessibleInterface* workspaces = face->child(0);
    QAccessibleInterface* agents = face->child(1);
    ASSERT_TRUE(workspaces && agents);
    EXPECT_EQ(workspaces->role(), QAccessible::PageTab);
    EXPECT_EQ(workspaces->text(QAccessible::Name), "Workspaces 12");
    EXPECT_EQ(agents->text(QAccessible::Name), "Agents 5");
    EXPECT_FALSE(agents->text(QAccessible::Description).isEmpty());
    EXPECT_TRUE(workspaces->state().selected);
    EXPECT_FALSE(agents->state().selected);
    EXPECT_EQ(face->indexOfChild(agents), 1);
    EXPECT_EQ(agents->parent(), face);
    const QRect agentsRect = agents->rect();
    // Goes from the tab's screen rectangle back to the tab, so the painted halves and the reported
    // ones must agree.
    EXPECT_EQ(face->childAt(agentsRect.center().x(), agentsRect.center().y()), agents);
    ASSERT_TRUE(agents->actionInterface());
    agents->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, QList<SidebarMode>{SidebarMode::agents});
}

}  // namespace
}  // namespace varnu
