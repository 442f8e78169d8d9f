#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "design/ui/VarnuStatCard.h"
#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/OverviewDashboard.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/SidebarListView.h"
#include "features/shell/ui/SidebarRailMarks.h"
#include "features/shell/ui/SidebarTabs.h"
#include "features/shell/ui/TabBar.h"
#include "platform/ReduceMotion.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

using test::host;
using test::workspace;

void settleNavigation() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class NavigationViews : public ::testing::Test {
protected:
    NavigationViews() : settings(dir.filePath("varnu.ini"), QSettings::IniFormat), tabs(settings) {
        data.hasLoadedWorkspaces = true;
        data.hosts = {host("h1"), host("h2", "enrolling")};
        Workspace a = workspace("api");
        a.branch = "feature/api";
        Workspace b = workspace("web", WorkspaceStatus::idle, "h2");
        Workspace c = workspace("gone", WorkspaceStatus::running, "h1");
        Workspace f = workspace("crashed", WorkspaceStatus::failed, "h1");
        data.workspaces = {a, b, c, f};
    }

    // The click point of the first list item of a kind (and workspace id).
    QPoint pointOf(SidebarListView* list, SidebarItem::Kind kind, const QString& id = {}) {
        for (qsizetype i = 0; i < list->list().items.size(); ++i) {
            const SidebarItem& item = list->list().items[i];
            if (item.kind == kind && (id.isEmpty() || (item.workspace && item.workspace->id == id)))
                return list->itemRect(i).center() + QPoint(-30, 0);
        }
        ADD_FAILURE() << "no such item";
        return {};
    }

    // Enough rows that the sidebar's list scrolls, shown.
    void showScrolling(Sidebar& sidebar) {
        for (int i = 0; i < 30; ++i)
            data.workspaces.push_back(workspace(QStringLiteral("more%1").arg(i)));
        sidebar.resize(248, 400);
        sidebar.setData(data);
        sidebar.show();
    }

    QTemporaryDir dir;
    QSettings settings;
    TabsModel tabs;
    NavigationData data;
};

TEST_F(NavigationViews, TabBarIsEmptyUntilLoadedThenKeepsTabsInStep) {
    tabs.openWorkspace("api");
    tabs.openWorkspace("gone");
    tabs.openHost("h2");
    TabBar bar(tabs);
    bar.resize(900, 38);
    NavigationData loading;
    bar.setData(loading);
    settleNavigation();
    EXPECT_EQ(bar.findChild<QWidget*>("tab:overview"), nullptr);
    EXPECT_EQ(tabs.open().size(), 3);  // nothing dropped before the first load

    NavigationData loaded = data;
    loaded.workspaces.removeAt(2);  // "gone" left the organisation
    bar.setData(loaded);
    settleNavigation();
    EXPECT_EQ(tabs.open(), (QList<VarnuTab>{VarnuTab::host("h2"), VarnuTab::workspace("api")}));
    ASSERT_NE(bar.findChild<QWidget*>("tab:overview"), nullptr);
    QWidget* host = bar.findChild<QWidget*>("tab:host:h2");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->toolTip(), "h2.local — agent settings · enrolling");
    QWidget* api = bar.findChild<QWidget*>("tab:api");
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->toolTip(), "api — feature/api");

    // A click selects; the close button closes and ends the live session.
    QTest::mouseClick(api, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_EQ(tabs.active(), VarnuTab::workspace("api"));
    settleNavigation();
    QSignalSpy closed(&bar, &TabBar::workspaceTabClosed);
    auto* close = bar.findChild<QWidget*>("tab:api")->findChild<QAbstractButton*>("close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), "Close tab — the session keeps running on the host");
    close->click();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed[0][0].toString(), "api");
    EXPECT_EQ(tabs.active(), VarnuTab::host("h2"));
    settleNavigation();
    EXPECT_EQ(bar.findChild<QWidget*>("tab:api"), nullptr);
}

TEST_F(NavigationViews, SidebarRowsOpenTabsAndGroupsFold) {
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, {}, pulse);
    sidebar.resize(248, 700);
    sidebar.setData(data);
    sidebar.show();
    settleNavigation();
    SidebarListView* list = sidebar.list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      pointOf(list, SidebarItem::Kind::workspaceRow, "web"));
    EXPECT_EQ(tabs.active(), VarnuTab::workspace("web"));
    EXPECT_EQ(tabs.open().size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      pointOf(list, SidebarItem::Kind::workspaceRow, "web"));
    EXPECT_EQ(tabs.open().size(), 1);

    // Folding the first group hides its rows, and the fold survives a data refresh.
    auto rows = [&] {
        int n = 0;
        for (const SidebarItem& item : list->list().items)
            n += item.kind == SidebarItem::Kind::workspaceRow;
        return n;
    };
    EXPECT_EQ(rows(), 3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      pointOf(list, SidebarItem::Kind::groupHeader));
    EXPECT_EQ(rows(), 1);
    sidebar.setData(data);
    EXPECT_EQ(rows(), 1);

    // The filter field shows from four workspaces on.
    auto* filter = sidebar.findChild<QLineEdit*>("filter");
    EXPECT_TRUE(filter->isVisible());
    NavigationData three = data;
    three.workspaces.removeLast();
    sidebar.setData(three);
    EXPECT_FALSE(filter->isVisible());
}

TEST_F(NavigationViews, SidebarRecoveredButtonsFollowTheRunningCommand) {
    QStringList resumed;
    SidebarActions actions;
    actions.resume = [&](const Workspace& w) { resumed << w.id; };
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, actions, pulse);
    sidebar.resize(248, 700);
    sidebar.setData(data);
    sidebar.show();
    settleNavigation();
    SidebarListView* list = sidebar.list();
    const QRect row = list->itemRect([&] {
        for (qsizetype i = 0; i < list->list().items.size(); ++i) {
            if (list->list().items[i].kind == SidebarItem::Kind::recoveredRow)
                return i;
        }
        return qsizetype(-1);
    }());
    ASSERT_TRUE(row.isValid());
    // The Resume button sits left of the dismiss button at the row's right end.
    const QPoint resume(row.right() - 8 - 4 - 20 - 4 - 26, row.center().y());
    sidebar.setCommandState(true, {});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, resume);
    EXPECT_TRUE(resumed.isEmpty());
    sidebar.setCommandState(false, {});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, resume);
    EXPECT_EQ(resumed, QStringList{"crashed"});
}

// A click on a row of a scrolled list that did not have the focus acts on the row under the
// pointer, and the keyboard carries on from that row: so a popover opened from it gives the
// focus back to it when it closes.
TEST_F(NavigationViews, AClickIntoTheScrolledListActsOnTheRowUnderThePointer) {
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, {}, pulse);
    showScrolling(sidebar);
    QApplication::setActiveWindow(&sidebar);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sidebar));
    settleNavigation();
    SidebarListView* list = sidebar.list();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    sidebar.findChild<QLineEdit*>("filter")->setFocus();
    ASSERT_FALSE(list->hasFocus());
    qsizetype target = -1;
    for (qsizetype i = list->list().items.size() - 1; i >= 0 && target < 0; --i)
        if (list->list().items[i].kind == SidebarItem::Kind::workspaceRow &&
            list->viewport()->rect().contains(list->itemRect(i)))
            target = i;
    ASSERT_GE(target, 0);
    const QString id = list->list().items[target].workspace->id;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->itemRect(target).center() + QPoint(-30, 0));
    EXPECT_EQ(tabs.active(), VarnuTab::workspace(id));
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->current(), target);
}

// A press on a row cut off at the list's top or bottom edge acts on what was under the
// pointer: the row's actions button opens the menu, the rest of the row opens the workspace,
// however the row then comes into view.
TEST_F(NavigationViews, APressOnAClippedRowActsOnThePartUnderThePointer) {
    QStringList menus;
    SidebarActions actions;
    actions.workspaceMenu = [&](const Workspace& w, QPoint) { menus << w.id; };
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, actions, pulse);
    showScrolling(sidebar);
    settleNavigation();
    SidebarListView* list = sidebar.list();
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(0);
    qsizetype row = -1;
    for (qsizetype i = list->list().items.size() / 2; i < list->list().items.size() && row < 0; ++i)
        if (list->list().items[i].kind == SidebarItem::Kind::workspaceRow)
            row = i;
    ASSERT_GE(row, 0);
    const QString id = list->list().items[row].workspace->id;
    // Where the row and its actions button sit with the list scrolled to its top.
    const int top = list->list().tops[row];
    const QRect button =
        list->partRect(row, SidebarListView::Action::workspaceMenu).translated(0, -top);
    const int height = list->list().items[row].height;
    ASSERT_GT(button.top(), 4);
    ASSERT_LT(button.bottom(), height - 5);

    struct Case {
        const char* name;
        bool clipAtTop;  // else at the bottom
        QPoint at;       // relative to the row's top left
        bool menu;
    };
    const QList<Case> cases = {
        {"on the button, row cut at the bottom",
         false,
         {button.center().x(), button.bottom() - 1},
         true},
        {"above the button, row cut at the bottom",
         false,
         {button.center().x(), button.top() - 2},
         false},
        {"on the button, row cut at the top", true, {button.center().x(), button.top() + 1}, true},
        {"below the button, row cut at the top",
         true,
         {button.center().x(), button.bottom() + 2},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edge runs just beyond the button, so the button shows whole and the row does not.
        const int value = c.clipAtTop ? top + button.top() - 2
                                      : top + button.bottom() + 3 - list->viewport()->height();
        bar->setValue(value);
        ASSERT_EQ(bar->value(), value);
        const QRect rect = list->itemRect(row);
        ASSERT_FALSE(list->viewport()->rect().contains(rect));
        ASSERT_TRUE(list->viewport()->rect().contains(
            list->partRect(row, SidebarListView::Action::workspaceMenu)));
        menus.clear();
        tabs.setActive(VarnuTab::overview());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.topLeft() + c.at);
        if (c.menu) {
            EXPECT_EQ(menus, QStringList{id});
            EXPECT_EQ(tabs.active(), VarnuTab::overview());
        } else {
            EXPECT_TRUE(menus.isEmpty());
            EXPECT_EQ(tabs.active(), VarnuTab::workspace(id));
        }
        EXPECT_EQ(list->current(), row);
    }
}

TEST_F(NavigationViews, ACommandsStatusLineFollowsItsRowIntoView) {
    // The list scrolls; the person acts on the first row.
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, {}, pulse);
    showScrolling(sidebar);
    settleNavigation();
    SidebarListView* list = sidebar.list();
    auto lineIndex = [&] {
        for (qsizetype i = 0; i < list->list().items.size(); ++i) {
            if (list->list().items[i].kind == SidebarItem::Kind::statusLine)
                return i;
        }
        return qsizetype(-1);
    };
    auto statusFor = [](const QString& text) {
        return [text](const QString& id) {
            SessionStatusPresentation status;
            if (id == QLatin1String("api")) {
                status.kind = SessionStatusPresentation::Kind::running;
                status.text = text;
            }
            return status;
        };
    };
    sidebar.setCommandState(true, statusFor(QStringLiteral("Stop sent…")));
    qsizetype line = lineIndex();
    ASSERT_GE(line, 0);
    EXPECT_TRUE(list->viewport()->rect().contains(list->itemRect(line)));

    // The stopped workspace moves down to the recovered rows at the end of the list: its
    // line goes with it and is scrolled into view.
    data.workspaces[0].status = WorkspaceStatus::failed;
    sidebar.setData(data);
    settleNavigation();
    line = lineIndex();
    ASSERT_GE(line, 0);
    EXPECT_EQ(list->list().items[line - 1].workspace->id, "api");
    EXPECT_TRUE(list->viewport()->rect().contains(list->itemRect(line)))
        << list->itemRect(line).y() << " in " << list->viewport()->height();
}

// A command whose workspace left the list (a kill, a delete) still shows its outcome: the
// line stands under the New workspace row, whichever surface started the command, until
// the notice goes; while the workspace is listed its own row's line is the only one.
TEST_F(NavigationViews, TheOutcomeOfAKillShowsWhenItsRowIsGone) {
    bool dismissed = false;
    SidebarActions actions;
    actions.dismissNotice = [&dismissed] { dismissed = true; };
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, actions, pulse);
    sidebar.resize(248, 600);
    sidebar.setData(data);
    sidebar.show();
    SidebarListView* list = sidebar.list();
    SessionStatusPresentation killed;
    killed.kind = SessionStatusPresentation::Kind::notice;
    killed.text = QStringLiteral("Killed and removed.");
    auto lines = [&] {
        QList<qsizetype> out;
        for (qsizetype i = 0; i < list->list().items.size(); ++i)
            if (list->list().items[i].kind == SidebarItem::Kind::statusLine)
                out << i;
        return out;
    };

    // Listed still: the top of the list says nothing.
    sidebar.setCommandState(false, {}, QStringLiteral("gone"), killed);
    settleNavigation();
    EXPECT_TRUE(lines().isEmpty());

    // Gone from the list: the line comes first, below the New workspace row.
    data.workspaces.removeAt(2);
    sidebar.setData(data);
    settleNavigation();
    ASSERT_EQ(lines().size(), 1);
    const qsizetype line = lines().first();
    EXPECT_EQ(list->list().items[line - 1].kind, SidebarItem::Kind::newWorkspace);
    EXPECT_EQ(list->list().items[line].text(), "Killed and removed.");
    EXPECT_TRUE(list->viewport()->rect().contains(list->itemRect(line)));
    ASSERT_TRUE(list->press(line, SidebarListView::Action::dismissNotice));
    EXPECT_TRUE(dismissed);

    sidebar.setCommandState(false, {});
    settleNavigation();
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(NavigationViews, SidebarRailsFollowTheTabs) {
    SidebarActions actions;
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, actions, pulse);
    QSignalSpy collapse(&sidebar, &Sidebar::collapsedChanged);
    sidebar.setData(data);
    sidebar.show();
    sidebar.findChild<QAbstractButton*>("hideSidebar")->click();
    ASSERT_EQ(collapse.count(), 1);
    EXPECT_TRUE(collapse[0][0].toBool());
    sidebar.setCollapsed(true);
    EXPECT_EQ(sidebar.width(), Sidebar::kCollapsedWidth);
    EXPECT_TRUE(sidebar.findChild<QWidget*>("attention")->isHidden());
    NavigationData waiting = data;
    waiting.workspaces[1].needsAttention = true;
    sidebar.setData(waiting);
    EXPECT_FALSE(sidebar.findChild<QWidget*>("attention")->isHidden());

    tabs.setActive(VarnuTab::settings());
    EXPECT_EQ(sidebar.width(), Sidebar::kFullWidth);
    EXPECT_TRUE(sidebar.findChild<QWidget*>("hideSidebar")->isHidden());
    tabs.setActive(VarnuTab::overview());
    EXPECT_EQ(sidebar.width(), Sidebar::kCollapsedWidth);
}

// The collapsed rail shows every workspace, in the sidebar's order, as a button named for
// the workspace and what it needs; a click opens it. (The rail held only a chevron and a
// dot.)
TEST_F(NavigationViews, TheCollapsedRailShowsEachWorkspaceAndWhatItNeeds) {
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, {}, pulse);
    data.workspaces[1].needsAttention = true;
    data.workspaces[2].lastOutputAt = QDateTime::currentDateTimeUtc();
    sidebar.setData(data);
    QStringList listed;
    for (const SidebarItem& item : sidebar.findChild<SidebarListView*>()->list().items) {
        if (item.kind == SidebarItem::Kind::workspaceRow && item.workspace)
            listed << item.workspace->id;
    }
    sidebar.setCollapsed(true);
    sidebar.resize(Sidebar::kCollapsedWidth, 600);
    sidebar.show();
    settleNavigation();
    auto* rail = sidebar.findChild<SidebarRailMarks*>("railMarks");
    ASSERT_NE(rail, nullptr);
    QStringList names;
    for (QAbstractButton* b : rail->buttons()) {
        names << b->accessibleName();
        EXPECT_TRUE(b->isVisibleTo(&sidebar)) << b->accessibleName().toStdString();
        EXPECT_LE(b->mapTo(&sidebar, QPoint(b->width(), 0)).x(), Sidebar::kCollapsedWidth);
    }
    ASSERT_EQ(names.size(), listed.size()) << names.join('|').toStdString();
    for (qsizetype i = 0; i < listed.size(); ++i)
        EXPECT_TRUE(names[i].startsWith(listed[i])) << names[i].toStdString();
    EXPECT_TRUE(names.contains("web — needs you")) << names.join('|').toStdString();
    // A running workspace says it is working.
    EXPECT_TRUE(names.contains("gone — working")) << names.join('|').toStdString();

    rail->buttons()[names.indexOf("web — needs you")]->click();
    EXPECT_EQ(tabs.active(), VarnuTab::workspace("web"));
    settleNavigation();
    // The rail follows the data: a workspace that stops needing the person says so.
    data.workspaces[1].needsAttention = false;
    sidebar.setData(data);
    settleNavigation();
    QStringList after;
    for (QAbstractButton* b : rail->buttons())
        after << b->accessibleName();
    EXPECT_FALSE(after.contains("web — needs you")) << after.join('|').toStdString();
}

TEST_F(NavigationViews, SidebarSwitchCountsAndOrganisationFooter) {
    AttentionPulse pulse(ReduceMotion::current());
    Sidebar sidebar(tabs, {}, pulse);
    sidebar.setData(data);
    auto* sw = sidebar.findChild<SidebarTabs*>("sidebarTabs");
    EXPECT_EQ(sw->state().workspaceCount, 4);
    EXPECT_EQ(sw->state().agentCount, std::nullopt);
    HostsState hosts;
    hosts.hasLoaded = true;
    sidebar.setHosts(hosts);
    EXPECT_EQ(sw->state().agentCount, 0);

    MeResponse me;
    AccountSummary acme;
    acme.id = "a";
    acme.name = "Acme";
    me.currentAccount = acme;
    me.accounts = {*me.currentAccount};
    NavigationData withMe = data;
    withMe.me = me;
    sidebar.setData(withMe);
    auto* org = sidebar.findChild<QAbstractButton*>("organisation");
    EXPECT_EQ(org->toolTip(), "Acme");
    AccountSummary beta;
    beta.id = "b";
    beta.name = "Beta";
    me.accounts.push_back(beta);
    me.accounts.back().needsAttention = true;
    withMe.me = me;
    sidebar.setData(withMe);
    EXPECT_EQ(org->toolTip(), "Acme — switch organisation");
}

// The agents card is plain in an organisation without agents, and takes the gradient (a
// card of its own) once one is enrolled, and gives it back when the last one goes.
TEST_F(NavigationViews, TheAgentsCardGlowsOnlyWhileAgentsAreThere) {
    OverviewDashboard overview;
    overview.resize(1100, 800);
    NavigationData empty = data;
    empty.hosts = HostList();
    overview.setData(empty);
    overview.show();
    settleNavigation();
    auto card = [&] { return overview.findChild<VarnuStatCard*>("statCard1"); };
    ASSERT_NE(card(), nullptr);
    EXPECT_FALSE(card()->isHero());
    overview.setData(data);
    settleNavigation();
    EXPECT_TRUE(card()->isHero());
    overview.setData(empty);
    settleNavigation();
    EXPECT_FALSE(card()->isHero());
}

// The dashboard's table takes the room the window gives it: a taller window shows more rows.
TEST_F(NavigationViews, TheDashboardTableGrowsWithTheWindow) {
    for (int i = 0; i < 30; ++i)
        data.workspaces.push_back(workspace(QStringLiteral("more%1").arg(i)));
    OverviewDashboard overview;
    overview.setData(data);
    overview.show();
    const auto tableHeight = [&](QSize size) {
        overview.resize(size);
        settleNavigation();
        return overview.table()->viewport()->height();
    };
    const int atDefault = tableHeight({852, 662});
    const int maximised = tableHeight({1672, 1042});
    EXPECT_GE(atDefault, OverviewTable::kHeaderHeight + 3 * OverviewTable::kRowHeight);
    EXPECT_GE(maximised - atDefault, 300);
    EXPECT_GE(overview.table()->width(), 1500);
}

TEST_F(NavigationViews, DashboardRowsOpenWorkspacesAndLensesFilter) {
    OverviewDashboard overview;
    overview.resize(1100, 800);
    overview.setData(data);
    overview.show();
    settleNavigation();
    QSignalSpy chosen(&overview, &OverviewDashboard::workspaceChosen);
    OverviewTable* table = overview.table();
    ASSERT_EQ(table->rows().size(), 4);
    const QPoint second(200, OverviewTable::kHeaderHeight + OverviewTable::kRowHeight + 10);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), table->rows()[1].workspace->id);

    overview.setLens(OverviewModel::Lens::ended);
    EXPECT_EQ(table->rows().size(), 1);
    QTest::keyClicks(overview.filterField(), "zzz");
    EXPECT_TRUE(table->rows().isEmpty());
}

}  // namespace
}  // namespace varnu
