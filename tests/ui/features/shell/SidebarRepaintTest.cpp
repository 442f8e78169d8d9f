/*
 * Checks that a reload repaints just the rows that look different and that no stale pixels stay
 * behind. The two repaint tests show a widget, let it settle, attach a paint recorder to the
 * viewport, feed in changed data, and compare the recorded region with row rectangles. They then
 * show a second widget built from the same new data and compare both windows pixel by pixel. The
 * test in the middle needs no window: it draws one row into images and checks that whatever alters
 * the picture alters the row's look too, which is the comparison that skipping a repaint rests on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "design/Theme.h"
#include "features/shell/TabsModel.h"
#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/OverviewDashboard.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/SidebarListView.h"
#include "features/shell/ui/SidebarRowLook.h"
#include "features/shell/ui/WorkspaceRow.h"
#include "platform/ReduceMotion.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

using test::host;
using test::workspace;

// Every region the viewport was asked to paint, joined.
class PaintedRegion final : public QObject {
public:
    // Recording starts here, so build it after the widget has settled; paints from the first show
    // would otherwise count as paints of the reload.
    explicit PaintedRegion(QWidget* target) { target->installEventFilter(this); }
    QRegion painted;

protected:
    // Returning false lets the event go on to the viewport, which still paints as usual while its
    // region is added to the total.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// Handling one event can post another, such as a layout request that leads to an update and then a
// paint, so a single pass could return before the last paint has come.
void settleSidebar() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// What the window shows now, as the screen has it (not painted afresh as `grab` would).
QImage shown(QWidget& window) {
    // Pixels left over from before a skipped repaint are still in this image, which is what lets
    // the comparisons with a fresh window catch them. The window must already be shown.
    return window.screen()->grabWindow(window.winId()).toImage();
}

// Both sidebars of a test share this fixture's tabs and pulse, so a difference between their
// pictures comes from the data or from how it was applied.
class SidebarRepaint : public ::testing::Test {
protected:
    SidebarRepaint() : settings(dir.filePath("varnu.ini"), QSettings::IniFormat), tabs(settings) {
        data.hasLoadedWorkspaces = true;
        data.hosts = {host("h1"), host("h2")};
        // Order matters: "docs" is at index 2, and the first test renames it by that index. The
        // fifth workspace sits on the other host, which gives the list a second group.
        for (const char* id : {"api", "web", "docs", "ops"})
            data.workspaces << workspace(id, WorkspaceStatus::running, "h1");
        data.workspaces << workspace("site", WorkspaceStatus::running, "h2");
    }

    // The data goes in before the show, so the first paint already has the rows. By the return the
    // pending paints are handled, and later ones belong to what the test does next.
    std::unique_ptr<Sidebar> shownSidebar(const NavigationData& with) {
        auto sidebar = std::make_unique<Sidebar>(tabs, SidebarActions{}, pulse);
        sidebar->resize(Sidebar::kFullWidth, 600);
        sidebar->setData(with);
        sidebar->show();
        settleSidebar();
        return sidebar;
    }

    // The position in the flat item list is also the index that itemRect takes, so items of other
    // kinds are stepped over but still counted.
    QRect rowRect(SidebarListView* list, const QString& id) {
        for (qsizetype i = 0; i < list->list().items.size(); ++i) {
            const SidebarItem& item = list->list().items[i];
            // The kind is tested first because an item of another kind may have no workspace to
            // read an id from.
            if (item.kind == SidebarItem::Kind::workspaceRow && item.workspace->id == id)
                return list->itemRect(i);
        }
        // The failure is reported here because an empty rectangle intersects nothing, so a missing
        // row would otherwise pass as "not painted again".
        ADD_FAILURE() << "no row of " << id.toStdString();
        return {};
    }

    // Members are built in this order: the settings file needs the directory's path, and the tabs
    // need the settings.
    QTemporaryDir dir;
    QSettings settings;
    TabsModel tabs;
    AttentionPulse pulse{ReduceMotion::current()};
    NavigationData data;
};

// A reload brings every record afresh; the rows that look the same are not painted again, the
// one that changed is, and the window then shows what a sidebar shown afresh with the new
// lists shows.
TEST_F(SidebarRepaint, AReloadRepaintsOnlyTheRowsWhoseLookChanged) {
    const std::unique_ptr<Sidebar> sidebar = shownSidebar(data);
    SidebarListView* list = sidebar->list();
    ASSERT_TRUE(list->isVisible());
    ASSERT_FALSE(list->viewport()->size().isEmpty());
    PaintedRegion paints(list->viewport());

    NavigationData reloaded = data;
    // Every record differs from its old one after this, so comparing whole records would repaint
    // all the rows; only a comparison of what is drawn leaves them alone.
    for (Workspace& w : reloaded.workspaces)
        w.lastOutput = QStringLiteral("Compiling 12 files");
    reloaded.workspaces[2].name = QStringLiteral("docs-renamed");
    sidebar->setData(reloaded);
    settleSidebar();

    // One repainted pixel inside an unchanged row is enough to fail, while the renamed row must be
    // covered completely. The rectangles are read after the reload, so they are the places the
    // rows have now.
    for (const char* same : {"api", "web", "ops", "site"})
        EXPECT_FALSE(paints.painted.intersects(rowRect(list, same)))
            << same << " was painted again though it looks the same";
    EXPECT_TRUE(paints.painted.contains(rowRect(list, "docs")));

    const std::unique_ptr<Sidebar> fresh = shownSidebar(reloaded);
    EXPECT_EQ(shown(*sidebar), shown(*fresh));
}

// A reload whose rows all stand where they stood (the feed's placement is the same) keeps the
// groups made before: the window then shows what a sidebar shown afresh with the new lists
// shows, every row its new record and each group its host as it is now.
TEST_F(SidebarRepaint, AReloadOfRowsThatStayShowsWhatGroupingAfreshShows) {
    // The copy made below carries the same number, so both setData calls report one placement and
    // the list may keep its groups.
    data.placement = 1;
    const std::unique_ptr<Sidebar> sidebar = shownSidebar(data);
    SidebarListView* list = sidebar->list();
    ASSERT_TRUE(list->isVisible());

    NavigationData reloaded = data;
    // The same ending on every name keeps their order, so the rows have no reason to move.
    for (Workspace& w : reloaded.workspaces)
        w.name += QStringLiteral("-again");
    // Only host details change here: h1 gets a nickname and h2 goes offline. Groups that are kept
    // must still take these over, or their headers would show the old host.
    AgentHost renamed = host("h1");
    renamed.nickname = QStringLiteral("Primary");
    reloaded.hosts = {renamed, host("h2", "offline")};
    sidebar->setData(reloaded);
    settleSidebar();
    // Stops the test if a group is missing, since the next two lines index both.
    ASSERT_EQ(list->list().groups.size(), 2);
    EXPECT_EQ(list->list().groups[0].title, QStringLiteral("Primary"));
    EXPECT_EQ(list->list().groups[1].status, QStringLiteral("offline"));
    // Items without a workspace are skipped. The others must point at the new records, even though
    // their places were kept.
    for (const SidebarItem& item : list->list().items)
        if (item.workspace)
            EXPECT_TRUE(item.workspace->name.endsWith(QStringLiteral("-again")))
                << item.workspace->id.toStdString() << " reads its old record";

    // With no placement given, the fresh sidebar has nothing to match against and its picture
    // stands for grouping from scratch.
    reloaded.placement.reset();
    const std::unique_ptr<Sidebar> fresh = shownSidebar(reloaded);
    EXPECT_EQ(shown(*sidebar), shown(*fresh));
}

// What a row shows when one thing about it changes (a field of its record or of its input):
// the look must tell every change that changes the picture, or a refresh would leave the old
// picture on screen.
TEST(SidebarRowLookTest, EveryChangeOfThePictureChangesTheLook) {
    // One fixed time serves the records, the painting and the look, so ages such as "five seconds
    // ago" cannot drift between two pictures.
    const QDateTime now = test::kNow;
    Workspace base = workspace("api");
    base.branch = QStringLiteral("feature/api");
    base.lastOutputAt = now.addSecs(-5);
    WorkspaceRow::Input baseInput;
    // The identity starts out present and ready, so that removing it and setting it to pending are
    // both real changes from the base.
    baseInput.youAre = YouAre{};
    baseInput.youAre->status = QStringLiteral("ready");

    struct Change {
        const char* name;
        std::function<void(Workspace&, WorkspaceRow::Input&)> apply;
    };
    using In = WorkspaceRow::Input;
    // Each entry is applied to its own copy of the base, so entries do not build on one another.
    // An entry that sets two things covers a state that could differ from either change alone. The
    // name "feature/api@api" begins with the base's branch, a case apart from a plain rename.
    const std::vector<Change> changes = {
        {"id", [](Workspace& w, In&) { w.id = "other"; }},
        {"name", [](Workspace& w, In&) { w.name = "renamed"; }},
        {"name after its branch", [](Workspace& w, In&) { w.name = "feature/api@api"; }},
        {"status ended", [](Workspace& w, In&) { w.status = WorkspaceStatus::completed; }},
        {"status failed", [](Workspace& w, In&) { w.status = WorkspaceStatus::failed; }},
        {"status spawning", [](Workspace& w, In&) { w.status = WorkspaceStatus::spawning; }},
        {"branch", [](Workspace& w, In&) { w.branch = "main"; }},
        {"no branch", [](Workspace& w, In&) { w.branch.reset(); }},
        {"agent", [](Workspace& w, In&) { w.cliAgent = "codex"; }},
        {"path", [](Workspace& w, In&) { w.path = "/elsewhere"; }},
        {"not git", [](Workspace& w, In&) { w.isGit = false; }},
        {"hooks", [](Workspace& w, In&) { w.hooksEnabled = true; }},
        {"encrypted", [](Workspace& w, In&) { w.e2eEnabled = true; }},
        {"mode", [](Workspace& w, In&) { w.mode = "worktree"; }},
        {"host id", [](Workspace& w, In&) { w.agentHostId = "h9"; }},
        {"host name", [](Workspace& w, In&) { w.agentHostHostname = "elsewhere.local"; }},
        {"project", [](Workspace& w, In&) { w.projectId = "p1"; }},
        {"project name", [](Workspace& w, In&) { w.projectName = "Project"; }},
        {"repository", [](Workspace& w, In&) { w.repositoryId = "r1"; }},
        {"repository name", [](Workspace& w, In&) { w.repositoryName = "repo"; }},
        {"failure", [](Workspace& w, In&) { w.failureReason = "cli_not_found"; }},
        {"last output", [](Workspace& w, In&) { w.lastOutput = "Compiling"; }},
        {"created", [](Workspace& w, In&) { w.createdAt = test::ago(600); }},
        {"last activity", [](Workspace& w, In&) { w.lastActivity = test::ago(60); }},
        {"owner uid", [](Workspace& w, In&) { w.dirOwnerUid = 1000; }},
        {"owner name", [](Workspace& w, In&) { w.dirOwnerUsername = "dev"; }},
        {"needs attention", [](Workspace& w, In&) { w.needsAttention = true; }},
        {"output a little later", [](Workspace& w, In&) { w.lastOutputAt = test::ago(2); }},
        {"output long ago", [](Workspace& w, In&) { w.lastOutputAt = test::ago(3600); }},
        {"no output yet", [](Workspace& w, In&) { w.lastOutputAt.reset(); }},
        {"watchers", [](Workspace& w, In&) { w.transcriptWatchers = 2; }},
        {"more watchers", [](Workspace& w, In&) { w.transcriptWatchers = 12; }},
        {"identity not set", [](Workspace&, In& in) { in.youAre.reset(); }},
        {"identity pending", [](Workspace&, In& in) { in.youAre->status = "pending"; }},
        {"selected", [](Workspace&, In& in) { in.selected = true; }},
        {"hovering", [](Workspace&, In& in) { in.hovering = true; }},
        {"selected and hovering",
         [](Workspace&, In& in) {
             in.selected = true;
             in.hovering = true;
         }},
        {"notifications on", [](Workspace&, In& in) { in.notificationsOn = true; }},
        {"no actions",
         [](Workspace&, In& in) {
             in.hasActions = false;
             in.hovering = true;
         }},
        {"lonely host", [](Workspace&, In& in) { in.lonelyHost = true; }},
    };

    const QRect rect(0, 0, Sidebar::kFullWidth, SidebarList::kWorkspaceRowHeight);
    const auto picture = [&](const In& in) {
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; without the fill, parts the row leaves unpainted
        // could differ by chance from one picture to the next.
        image.fill(Theme::current().palette().bgDeep);
        QPainter p(&image);
        WorkspaceRow::paint(p, rect, in, Theme::current().palette(), now);
        return image;
    };
    // The shared input has no workspace set, so each copy has to be pointed at its own record
    // before it is painted or turned into a look.
    In baseIn = baseInput;
    baseIn.workspace = &base;
    const QImage basePicture = picture(baseIn);
    const SidebarRowLook baseLook = SidebarRowLook::of(baseIn, now);
    int unseen = 0;
    for (const Change& change : changes) {
        Workspace w = base;
        In in = baseInput;
        change.apply(w, in);
        // Set after the change is applied, and to the local copy, which lives until the end of
        // this round.
        in.workspace = &w;
        const bool drawnAlike = picture(in) == basePicture;
        const bool lookAlike = SidebarRowLook::of(in, now) == baseLook;
        // The check runs one way. A look that differs while the picture is the same costs a
        // needless repaint; a look that stays while the picture differs would leave the old row on
        // screen.
        if (!drawnAlike)
            EXPECT_FALSE(lookAlike) << change.name << " changes the picture, not the look";
        unseen += drawnAlike ? 1 : 0;
    }
    // What a reload changes most (the last output) is not drawn, so the look stays.
    Workspace reloaded = base;
    reloaded.lastOutput = QStringLiteral("Compiling 12 files");
    In reloadedIn = baseInput;
    reloadedIn.workspace = &reloaded;
    EXPECT_EQ(SidebarRowLook::of(reloadedIn, now), baseLook);
    // At least one change must leave the picture as it was. If pictures differed on every drawing,
    // for instance through undefined pixels, this count would be 0 and the comparisons above would
    // mean nothing.
    EXPECT_GT(unseen, 0);
}

// The dashboard's table as the sidebar: a reload repaints the rows in view whose look changed
// and those only, and the table then shows what a dashboard shown afresh with the new lists
// shows.
TEST(DashboardRepaint, AReloadRepaintsOnlyTheTableRowsWhoseLookChanged) {
    NavigationData data;
    data.hasLoadedWorkspaces = true;
    data.hosts = {host("h1")};
    // "docs" is at index 1 here, the record that gets the lock below.
    for (const char* id : {"api", "docs", "ops", "web"})
        data.workspaces << workspace(id, WorkspaceStatus::running, "h1");
    auto shownDashboard = [](const NavigationData& with) {
        auto dashboard = std::make_unique<OverviewDashboard>();
        dashboard->resize(1200, 800);
        dashboard->setData(with);
        dashboard->show();
        settleSidebar();
        return dashboard;
    };
    const std::unique_ptr<OverviewDashboard> dashboard = shownDashboard(data);
    OverviewTable* table = dashboard->table();
    ASSERT_TRUE(table->isVisible());
    ASSERT_FALSE(table->viewport()->size().isEmpty());
    PaintedRegion paints(table->viewport());

    NavigationData reloaded = data;
    for (Workspace& w : reloaded.workspaces)
        w.lastOutput = QStringLiteral("Compiling 12 files");
    reloaded.workspaces[1].e2eEnabled = true;  // a lock after its name; it keeps its place
    dashboard->setData(reloaded);
    settleSidebar();

    // Looks the row up in the table's present order rather than by its index in the data. A
    // missing row fails at once, since its empty rectangle would satisfy the "not painted" checks.
    auto rowOf = [table](const QString& id) {
        for (qsizetype i = 0; i < table->rows().size(); ++i)
            if (table->rows()[i].workspace->id == id)
                return table->rowRect(i);
        ADD_FAILURE() << "no row of " << id.toStdString();
        return QRect();
    };
    for (const char* same : {"api", "ops", "web"})
        EXPECT_FALSE(paints.painted.intersects(rowOf(same)))
            << same << " was painted again though it looks the same";
    EXPECT_TRUE(paints.painted.contains(rowOf("docs")));

    // The table as it is on screen (the filter field's caret blinks on its own time).
    const std::unique_ptr<OverviewDashboard> fresh = shownDashboard(reloaded);
    // The table's place is worked out in the first dashboard and used for both, which holds
    // because both windows have the same size and layout.
    const QRect area(table->mapTo(dashboard.get(), QPoint(0, 0)), table->size());
    EXPECT_EQ(shown(*dashboard).copy(area), shown(*fresh).copy(area));
}

}  // namespace
}  // namespace varnu
