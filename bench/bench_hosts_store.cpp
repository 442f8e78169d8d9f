// The hosts store with 2,000 hosts: sorting a fresh list by display name in the user's
// locale and turning the store into what the agents list shows. Goal: under 10 ms; the
// figure is the median of processor time of this thread.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "BenchFigure.h"

#include "features/hosts/HostsModel.h"
#include "state/NavigationFeed.h"

namespace {

using namespace varnu;

constexpr int kHosts = 2000;

QList<AgentHost> makeHosts() {
    QList<AgentHost> hosts;
    for (int i = 0; i < kHosts; ++i) {
        AgentHost h;
        h.id = QStringLiteral("h-%1").arg(i);
        h.hostname = QStringLiteral("Machine-%1.lan").arg((i * 7919) % kHosts);
        if (i % 3 == 0)
            h.nickname = QStringLiteral("desk %1").arg(i % 97);
        h.status = i % 5 ? QStringLiteral("online") : QStringLiteral("offline");
        h.agentBuild = 120 + i % 11;
        h.updateAvailable = i % 4 == 0;
        hosts << h;
    }
    return hosts;
}

void BM_SortHosts(benchmark::State& state) {
    const QList<AgentHost> hosts = makeHosts();
    for (auto _ : state)
        benchmark::DoNotOptimize(HostsModel::sorted(hosts));
}
BENCHMARK(BM_SortHosts);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const QList<AgentHost> hosts = makeHosts();
    const double ms = bench::medianMsOf(15, [&hosts] {
        const QList<AgentHost> sorted = HostsModel::sorted(hosts);
        qsizetype upgradable = 0;
        for (const AgentHost& h : sorted)
            upgradable += h.updateAvailable.value_or(false) && h.status == "online" ? 1 : 0;
        benchmark::DoNotOptimize(upgradable);
    });
    varnu::bench::figure("hosts store: sort and facts of 2,000 hosts", "< 10 ms", ms < 10.0,
                         "%.2f ms", ms);
    return 0;
}
