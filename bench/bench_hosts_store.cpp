// The hosts store with 2,000 hosts: sorting a fresh list by display name in the user's
// locale and turning the store into what the agents list shows. Goal: under 10 ms; the
// figure is the median of processor time of this thread. And how the sort grows: 200,000
// hosts may cost at most twelve times 20,000, beside the sort as it was (copying whole
// records in pairs of key and index), timed in the same run.
#include <benchmark/benchmark.h>

#include <QCollator>
#include <QCoreApplication>
#include <numeric>

#include "BenchFigure.h"

#include "features/hosts/HostsModel.h"
#include "state/NavigationFeed.h"

namespace {

using namespace varnu;

constexpr int kHosts = 2000;

QList<AgentHost> makeHosts(int count = kHosts) {
    QList<AgentHost> hosts;
    hosts.reserve(count);
    for (int i = 0; i < count; ++i) {
        AgentHost h;
        h.id = QStringLiteral("h-%1").arg(i);
        h.hostname = QStringLiteral("Machine-%1.lan").arg((i * 7919) % count);
        if (i % 3 == 0)
            h.nickname = QStringLiteral("desk %1").arg(i % 97);
        h.status = i % 5 ? QStringLiteral("online") : QStringLiteral("offline");
        h.agentBuild = 120 + i % 11;
        h.updateAvailable = i % 4 == 0;
        hosts << h;
    }
    return hosts;
}

// The sort before it moved indices: pairs of key and index sorted, every record copied.
QList<AgentHost> sortedCopying(QList<AgentHost> hosts) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(hosts.size()));
    for (qsizetype i = 0; i < hosts.size(); ++i)
        keys.emplace_back(collator.sortKey(hostDisplayName(hosts[i]).toCaseFolded()), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    QList<AgentHost> out;
    out.reserve(hosts.size());
    for (const auto& k : keys)
        out.append(hosts[k.second]);
    return out;
}

// Sorts of fresh lists of 20,000 and of 200,000 hosts, handed over as a load hands them,
// timed in alternation (medians). The sorted list of the run before is let go of untimed, as
// is the unsorted one's copy.
template <class Sorted>
std::pair<double, double> growthMs(Sorted (*sort)(QList<AgentHost>)) {
    struct Size {
        QList<AgentHost> hosts;
        QList<AgentHost> fresh;
        Sorted sorted;
        explicit Size(int count) : hosts(makeHosts(count)) {}
    };
    Size small(20'000), large(200'000);
    const auto stepper = [sort](Size& s) {
        return bench::Stepper{[&s, sort] { s.sorted = sort(std::move(s.fresh)); },
                              [&s] {
                                  s.sorted = Sorted();
                                  s.fresh = s.hosts;
                                  s.fresh.detach();
                              }};
    };
    return bench::alternating(5, stepper(small), stepper(large));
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
        const HostList sorted = HostsModel::sorted(hosts);
        qsizetype upgradable = 0;
        for (const AgentHost& h : sorted)
            upgradable += h.updateAvailable.value_or(false) && h.status == "online" ? 1 : 0;
        benchmark::DoNotOptimize(upgradable);
    });
    varnu::bench::figure("hosts store: sort and facts of 2,000 hosts", "< 10 ms", ms < 10.0,
                         "%.2f ms", ms);

    const auto [oldSmall, oldLarge] = growthMs(sortedCopying);
    const auto [small, large] = growthMs(HostsModel::sorted);
    std::printf("hosts sort: %.1f -> %.1f ms; copying records %.1f -> %.1f ms\n", small, large,
                oldSmall, oldLarge);
    varnu::bench::figure("growth, hosts sort 20,000 to 200,000", "<= 12x", large <= 12 * small,
                         "%.1fx (copying records: %.1fx)", large / small, oldLarge / oldSmall);
    return 0;
}
