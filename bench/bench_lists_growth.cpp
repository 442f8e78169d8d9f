// How the lists' costs grow with the organisation: each sidebar and dashboard step (model and
// view) with 100,000 and with 1,000,000 workspaces (the hosts sort's growth is in
// bench_hosts_store). Ten times the records may cost at most twelve times the time: sorting on keys
// or indices, never copying records, keeps a step close to linear. Both sizes are timed in the same
// run, round by round in alternation (medians of this thread's processor time), so a busy
// machine slows both alike.
#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "BenchFigure.h"

#include "features/shell/NameCollation.h"
#include "features/shell/OverviewModel.h"
#include "features/shell/SidebarList.h"
#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/OverviewDashboard.h"
#include "features/shell/ui/Sidebar.h"
#include "platform/ReduceMotion.h"
#include "state/AppModel.h"

namespace {

using namespace varnu;
using bench::alternating;
using bench::Stepper;

constexpr int kHosts = 40;
constexpr double kGoal = 12;

struct Org {
    QList<Workspace> workspaces;
    HostList hosts;
    QDateTime now = QDateTime::currentDateTimeUtc();

    explicit Org(int count) {
        const WorkspaceStatus statuses[] = {
            WorkspaceStatus::running,   WorkspaceStatus::idle,   WorkspaceStatus::awaitingInput,
            WorkspaceStatus::completed, WorkspaceStatus::failed, WorkspaceStatus::discarded,
            WorkspaceStatus::spawning};
        QList<AgentHost> agents;
        for (int h = 0; h < kHosts; ++h) {
            AgentHost host;
            host.id = QStringLiteral("host-%1").arg(h);
            host.hostname = QStringLiteral("machine-%1.lan").arg(h);
            host.status = h % 5 == 0 ? QStringLiteral("offline") : QStringLiteral("online");
            agents << host;
        }
        // As the app holds them: in order of name.
        hosts = AppModel::sortedHosts(std::move(agents));
        workspaces.reserve(count);
        for (int i = 0; i < count; ++i) {
            Workspace w;
            w.id = QStringLiteral("ws-%1").arg(i);
            // Names as an organisation has them: mostly its own, some shared by a project.
            w.name = i % 3 ? QStringLiteral("task-%1").arg((i * 7919) % count)
                           : QStringLiteral("project-%1").arg(i % 997);
            w.status = statuses[i % 7];
            w.branch = QStringLiteral("feature/task-%1").arg(i);
            w.cliAgent = i % 3 ? QStringLiteral("claude-code") : QStringLiteral("codex");
            w.path = QStringLiteral("/home/dev/src/project-%1").arg(i);
            w.agentHostId = hosts[i % kHosts].id;
            w.agentHostHostname = hosts[i % kHosts].hostname;
            w.needsAttention = i % 50 == 0;
            w.e2eEnabled = i % 4 == 0;
            w.lastActivity = now.addSecs(-(i % 20) * 86400 / 2);
            w.lastOutputAt = now.addSecs(-(i % 120));
            workspaces << w;
        }
    }
};

void sidebarModelStep(const Org& org) {
    SidebarList::Inputs in;
    in.model = SidebarModel{&org.workspaces, &org.hosts, &org.hosts, true, QString(), org.now};
    in.hasLoadedWorkspaces = true;
    const SidebarList list = SidebarList::workspaces(in);
    volatile int sink = list.totalHeight();
    (void)sink;
}

// As the dashboard refreshes: the names' places and the last rows' room are kept.
struct DashboardKept {
    NameCollation collation;
    QList<OverviewModel::Row> rows;
};

void dashboardModelStep(const Org& org, DashboardKept& kept) {
    OverviewModel m{&org.workspaces, &org.hosts, true, org.now};
    m.collation = &kept.collation;
    kept.rows = m.rows(OverviewModel::Lens::all, QString(), std::move(kept.rows));
    volatile qsizetype sink = kept.rows.size();
    for (OverviewModel::Lens lens : OverviewModel::lenses())
        sink = sink + m.count(lens);
    (void)m.statCards();
}

NavigationData dataOf(const Org& org) {
    NavigationData data;
    data.workspaces = org.workspaces;
    data.hosts = org.hosts;
    data.hasLoadedWorkspaces = true;
    return data;
}

// A view handed a list it has not seen, as after a reload, then painted.
struct SidebarStage {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("bench.ini"), QSettings::IniFormat};
    TabsModel tabs{settings};
    AttentionPulse pulse{ReduceMotion::current()};
    Sidebar sidebar{tabs, {}, pulse};
    NavigationData data;
    QList<Workspace> retired;
    QImage canvas{Sidebar::kFullWidth, 900, QImage::Format_ARGB32_Premultiplied};
    explicit SidebarStage(const Org& org) : data(dataOf(org)) {
        sidebar.resize(Sidebar::kFullWidth, 900);
    }
    void prepare() {
        retired = data.workspaces;
        data.workspaces.detach();
    }
    void step() {
        sidebar.setData(data);
        sidebar.render(&canvas);
    }
};

struct DashboardStage {
    OverviewDashboard overview;
    NavigationData data;
    QList<Workspace> retired;
    QImage canvas{1200, 900, QImage::Format_ARGB32_Premultiplied};
    explicit DashboardStage(const Org& org) : data(dataOf(org)) { overview.resize(1200, 900); }
    void prepare() {
        retired = data.workspaces;
        data.workspaces.detach();
    }
    void step() {
        overview.setData(data);
        overview.render(&canvas);
    }
};

void growthFigure(const char* name, std::pair<double, double> times) {
    const auto [small, large] = times;
    const double ratio = large / std::max(small, 1e-3);
    std::printf("%s: %.2f ms, then %.2f ms\n", name, small, large);
    bench::figure(name, "<= 12x", ratio <= kGoal, "%.1fx (%.1f ms, %.1f ms)", ratio, small, large);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    constexpr int kRounds = 5;
    const auto small = std::make_unique<Org>(100'000);
    const auto large = std::make_unique<Org>(1'000'000);

    const auto sidebarModel = alternating(kRounds, {[&] { sidebarModelStep(*small); }},
                                          {[&] { sidebarModelStep(*large); }});
    // The first sort of a list, with no name placed yet: each run starts from an empty
    // collation, so every name is turned into a key and ordered.
    std::unique_ptr<DashboardKept> coldSmall, coldLarge;
    const auto dashboardCold =
        alternating(kRounds,
                    {[&] { dashboardModelStep(*small, *coldSmall); },
                     [&] { coldSmall = std::make_unique<DashboardKept>(); }},
                    {[&] { dashboardModelStep(*large, *coldLarge); },
                     [&] { coldLarge = std::make_unique<DashboardKept>(); }});
    coldSmall.reset();
    coldLarge.reset();
    DashboardKept keptSmall, keptLarge;
    const auto dashboardModel =
        alternating(kRounds, {[&] { dashboardModelStep(*small, keptSmall); }},
                    {[&] { dashboardModelStep(*large, keptLarge); }});
    std::pair<double, double> sidebarView, dashboardView;
    {
        SidebarStage a(*small), b(*large);
        sidebarView = alternating(kRounds, {[&a] { a.step(); }, [&a] { a.prepare(); }},
                                  {[&b] { b.step(); }, [&b] { b.prepare(); }});
    }
    {
        DashboardStage a(*small), b(*large);
        dashboardView = alternating(kRounds, {[&a] { a.step(); }, [&a] { a.prepare(); }},
                                    {[&b] { b.step(); }, [&b] { b.prepare(); }});
    }
    growthFigure("growth, 100,000 to 1,000,000 workspaces: sidebar model step", sidebarModel);
    growthFigure("growth, 100,000 to 1,000,000 workspaces: dashboard model step", dashboardModel);
    growthFigure("growth, 100,000 to 1,000,000 workspaces: dashboard first sort (cold collation)",
                 dashboardCold);
    growthFigure("growth, 100,000 to 1,000,000 workspaces: sidebar view step", sidebarView);
    growthFigure("growth, 100,000 to 1,000,000 workspaces: dashboard view step", dashboardView);
    return 0;
}
