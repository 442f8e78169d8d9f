// Sidebar and dashboard refresh with 10,000 workspaces: the model update (grouping,
// filtering, the recoverable rule, the dashboard's lenses, counts, cards and sort) and the
// layout of the sidebar's virtualised list. Each refresh must stay under 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>

#include "features/shell/OverviewModel.h"
#include "features/shell/SidebarList.h"
#include "features/shell/ui/OverviewDashboard.h"
#include "features/shell/ui/Sidebar.h"

namespace {

using namespace varnu;

constexpr int kWorkspaces = 10'000;
constexpr int kHosts = 40;

struct Org {
    QList<Workspace> workspaces;
    QList<AgentHost> hosts;
    QDateTime now = QDateTime::currentDateTimeUtc();

    Org() {
        const WorkspaceStatus statuses[] = {
            WorkspaceStatus::running,   WorkspaceStatus::idle,   WorkspaceStatus::awaitingInput,
            WorkspaceStatus::completed, WorkspaceStatus::failed, WorkspaceStatus::discarded,
            WorkspaceStatus::spawning};
        for (int h = 0; h < kHosts; ++h) {
            AgentHost host;
            host.id = QStringLiteral("host-%1").arg(h);
            host.hostname = QStringLiteral("machine-%1.lan").arg(h);
            host.status = h % 5 == 0 ? QStringLiteral("offline") : QStringLiteral("online");
            hosts << host;
        }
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

void BM_SidebarRefresh(benchmark::State& state) {
    const Org org;
    const QString filter = state.range(0) ? QStringLiteral("task-1") : QString();
    for (auto _ : state) {
        SidebarList::Inputs in;
        in.model = SidebarModel{&org.workspaces, &org.hosts, &org.hosts, true, filter, org.now};
        in.hasLoadedWorkspaces = true;
        const SidebarList list = SidebarList::workspaces(in);
        benchmark::DoNotOptimize(list.totalHeight());
        benchmark::DoNotOptimize(
            list.visible(list.totalHeight() / 2, list.totalHeight() / 2 + 800));
        benchmark::DoNotOptimize(in.model.agentAttention());
        benchmark::DoNotOptimize(in.model.onlineAgentCount());
    }
    state.SetLabel(filter.isEmpty() ? "10000 workspaces" : "10000 workspaces, filtered");
}
BENCHMARK(BM_SidebarRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DashboardRefresh(benchmark::State& state) {
    const Org org;
    for (auto _ : state) {
        const OverviewModel m{&org.workspaces, &org.hosts, true, org.now};
        const QList<OverviewModel::Row> rows = m.rows(OverviewModel::Lens::all, QString());
        benchmark::DoNotOptimize(rows.size());
        for (OverviewModel::Lens lens : OverviewModel::lenses())
            benchmark::DoNotOptimize(m.count(lens));
        benchmark::DoNotOptimize(m.statCards());
        benchmark::DoNotOptimize(m.panelSubtitle(rows.size()));
    }
    state.SetLabel("10000 workspaces");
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

void BM_SidebarView(benchmark::State& state) {
    const Org org;
    QTemporaryDir dir;
    QSettings settings(dir.filePath("bench.ini"), QSettings::IniFormat);
    TabsModel tabs(settings);
    Sidebar sidebar(tabs, {});
    sidebar.resize(Sidebar::kFullWidth, 900);
    NavigationData data = benchData(org);
    QImage canvas(Sidebar::kFullWidth, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        data.workspaces.detach();
        sidebar.setData(data);
        sidebar.render(&canvas);
    }
    state.SetLabel("10000 workspaces: update, layout and paint");
}
BENCHMARK(BM_SidebarView)->Unit(benchmark::kMillisecond);

void BM_DashboardView(benchmark::State& state) {
    const Org org;
    OverviewDashboard overview;
    overview.resize(1200, 900);
    NavigationData data = benchData(org);
    QImage canvas(1200, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        data.workspaces.detach();
        overview.setData(data);
        overview.render(&canvas);
    }
    state.SetLabel("10000 workspaces: update, layout and paint");
}
BENCHMARK(BM_DashboardView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
