// Sidebar and dashboard refresh with 100,000 workspaces: the model update (grouping,
// filtering, the recoverable rule, the dashboard's lenses, counts, cards and sort), the
// layout of the sidebar's virtualised list, and each view taking a new list and painting it.
// Each step must stay under 50 ms; the figures are medians of processor time of this thread.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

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

constexpr int kWorkspaces = 100'000;
constexpr int kHosts = 40;

struct Org {
    QList<Workspace> workspaces;
    HostList hosts;
    QDateTime now = QDateTime::currentDateTimeUtc();

    Org() {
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
        for (int i = 0; i < kWorkspaces; ++i) {
            Workspace w;
            w.id = QStringLiteral("ws-%1").arg(i);
            w.name = QStringLiteral("project-%1").arg(i % 997);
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

void sidebarRefresh(const Org& org, const QString& filter) {
    SidebarList::Inputs in;
    in.model = SidebarModel{&org.workspaces, &org.hosts, &org.hosts, true, filter, org.now};
    in.hasLoadedWorkspaces = true;
    const SidebarList list = SidebarList::workspaces(in);
    benchmark::DoNotOptimize(list.totalHeight());
    benchmark::DoNotOptimize(list.visible(list.totalHeight() / 2, list.totalHeight() / 2 + 800));
    benchmark::DoNotOptimize(in.model.agentAttention());
    benchmark::DoNotOptimize(in.model.onlineAgentCount());
}

void dashboardRefresh(const Org& org) {
    // The dashboard keeps its collation from one refresh to the next.
    static NameCollation kept;
    OverviewModel m{&org.workspaces, &org.hosts, true, org.now};
    m.collation = &kept;
    const QList<OverviewModel::Row> rows = m.rows(OverviewModel::Lens::all, QString());
    benchmark::DoNotOptimize(rows.size());
    for (OverviewModel::Lens lens : OverviewModel::lenses())
        benchmark::DoNotOptimize(m.count(lens));
    benchmark::DoNotOptimize(m.statCards());
    benchmark::DoNotOptimize(m.panelSubtitle(rows.size()));
}

// The dashboard's first sort: a collation nobody has used yet, as on the first refresh after
// start, so every name's sort key is made in the timed step.
void dashboardFirstSort(const Org& org) {
    NameCollation cold;
    OverviewModel m{&org.workspaces, &org.hosts, true, org.now};
    m.collation = &cold;
    benchmark::DoNotOptimize(m.rows(OverviewModel::Lens::all, QString()).size());
}

const Org& org() {
    static const Org o;
    return o;
}

void BM_SidebarRefresh(benchmark::State& state) {
    const QString filter = state.range(0) ? QStringLiteral("task-1") : QString();
    for (auto _ : state)
        sidebarRefresh(org(), filter);
    state.SetLabel(filter.isEmpty() ? "100000 workspaces" : "100000 workspaces, filtered");
}
BENCHMARK(BM_SidebarRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DashboardRefresh(benchmark::State& state) {
    for (auto _ : state)
        dashboardRefresh(org());
    state.SetLabel("100000 workspaces");
}
BENCHMARK(BM_DashboardRefresh)->Unit(benchmark::kMillisecond);

// The widgets themselves: a new list (as after a reload) handed to the view, laid out and
// painted offscreen.
NavigationData benchData(const Org& org) {
    NavigationData data;
    data.workspaces = org.workspaces;
    data.hosts = org.hosts;
    data.hasLoadedWorkspaces = true;
    return data;
}

struct SidebarStage {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("bench.ini"), QSettings::IniFormat};
    TabsModel tabs{settings};
    AttentionPulse pulse{ReduceMotion::current()};
    Sidebar sidebar{tabs, {}, pulse};
    NavigationData data = benchData(org());
    QImage canvas{Sidebar::kFullWidth, 900, QImage::Format_ARGB32_Premultiplied};
    SidebarStage() { sidebar.resize(Sidebar::kFullWidth, 900); }
    // The list a reload replaced: the app model frees it away from the UI thread, so the
    // view letting go of it frees nothing.
    QList<Workspace> retired;
    // A list the view has not seen, as a reload hands over (made outside the timing).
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
    NavigationData data = benchData(org());
    QImage canvas{1200, 900, QImage::Format_ARGB32_Premultiplied};
    DashboardStage() { overview.resize(1200, 900); }
    // The list a reload replaced: the app model frees it away from the UI thread, so the
    // view letting go of it frees nothing.
    QList<Workspace> retired;
    void prepare() {
        retired = data.workspaces;
        data.workspaces.detach();
    }
    void step() {
        overview.setData(data);
        overview.render(&canvas);
    }
};

void BM_SidebarView(benchmark::State& state) {
    SidebarStage stage;
    for (auto _ : state) {
        state.PauseTiming();
        stage.prepare();
        state.ResumeTiming();
        stage.step();
    }
    state.SetLabel("100000 workspaces: update, layout and paint");
}
BENCHMARK(BM_SidebarView)->Unit(benchmark::kMillisecond);

void BM_DashboardView(benchmark::State& state) {
    DashboardStage stage;
    for (auto _ : state) {
        state.PauseTiming();
        stage.prepare();
        state.ResumeTiming();
        stage.step();
    }
    state.SetLabel("100000 workspaces: update, layout and paint");
}
BENCHMARK(BM_DashboardView)->Unit(benchmark::kMillisecond);

// The median of several runs of one step, after one run that warms caches and fonts.
void stepFigure(const char* name, const std::function<void()>& step,
                const std::function<void()>& prepare = {}) {
    step();
    const double ms = varnu::bench::medianMsOf(7, step, prepare);
    varnu::bench::figure(name, "< 50 ms", ms < 50, "%.1f ms", ms);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    stepFigure("100,000 workspaces: sidebar model step", [] { sidebarRefresh(org(), {}); });
    stepFigure("100,000 workspaces: sidebar model step, filtered",
               [] { sidebarRefresh(org(), QStringLiteral("task-1")); });
    stepFigure("100,000 workspaces: dashboard model step", [] { dashboardRefresh(org()); });
    stepFigure("100,000 workspaces: dashboard first sort (cold collation)",
               [] { dashboardFirstSort(org()); });
    {
        SidebarStage stage;
        stepFigure(
            "100,000 workspaces: sidebar view step (new list, paint)", [&stage] { stage.step(); },
            [&stage] { stage.prepare(); });
    }
    {
        DashboardStage stage;
        stepFigure(
            "100,000 workspaces: dashboard view step (new list, paint)", [&stage] { stage.step(); },
            [&stage] { stage.prepare(); });
    }
    return 0;
}
