// Typed decoding of a 1,000-workspace list against parsing the same bytes alone; prints the
// median ratio of several rounds (goal: at most 1.5x).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchFigure.h"
#include "wire/Wire.h"
#include "wire/WireWorkspaces.h"

namespace {

// Times two ways of reading one block of JSON, a plain QJsonDocument parse and a decode into
// workspace records, first as registered benchmarks and then in main's own paired rounds. The list
// is built and encoded once, and every measurement reads those same bytes through body(). The
// values depend only on the index and a fixed base time, so the input is the same on each run:
// index 3 is idle, 4 and 5 are running, and index 5 was created 300 seconds before the base.
QByteArray workspaceList(int count) {
    varnu::WorkspaceListResponse list;
    const QDateTime base = QDateTime::fromMSecsSinceEpoch(1740832496789, Qt::UTC);
    for (int i = 0; i < count; ++i) {
        varnu::Workspace w;
        w.id = QStringLiteral("w_%1").arg(i);
        w.name = QStringLiteral("feature-%1@varnu-demo").arg(i);
        w.status = i % 3 ? varnu::WorkspaceStatus::running : varnu::WorkspaceStatus::idle;
        w.branch = QStringLiteral("feature-%1").arg(i);
        w.cliAgent = QStringLiteral("claude-code");
        w.path = QStringLiteral("/home/demo/projects/varnu-demo");
        w.isGit = true;
        w.hooksEnabled = true;
        w.mode = QStringLiteral("worktree");
        w.agentHostId = QStringLiteral("h_demo");
        w.agentHostHostname = QStringLiteral("devbox");
        w.projectId = QStringLiteral("p_1");
        w.projectName = QStringLiteral("varnu-demo");
        w.lastOutput = QStringLiteral("Compiling 42 files and running the test suite");
        w.createdAt = base.addSecs(-i * 60);
        w.lastActivity = base.addSecs(-i);
        w.lastOutputAt = base.addSecs(-i);
        w.dirOwnerUid = 1000;
        w.dirOwnerUsername = QStringLiteral("demo");
        w.transcriptWatchers = i % 4;
        list.workspaces.push_back(w);
    }
    return varnu::Wire::encode(list);
}

// The static is filled on the first call, so encoding happens once and later calls return a
// reference to the same bytes.
const QByteArray& body() {
    static const QByteArray bytes = workspaceList(1000);
    return bytes;
}

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body()));
    // Iterations times the body's size lets the library report bytes per second beside the time.
    state.SetBytesProcessed(state.iterations() * body().size());
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_TypedDecode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(varnu::Wire::decode<varnu::WorkspaceListResponse>(body()));
    state.SetBytesProcessed(state.iterations() * body().size());
}
BENCHMARK(BM_TypedDecode)->Unit(benchmark::kMillisecond);

// The typed step alone, from an already parsed document.
void BM_RecordsOnly(benchmark::State& state) {
    // Parsed before the loop starts, so the timing covers only the walk from JSON values to
    // records.
    const QJsonValue root = varnu::Wire::parse(body());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            varnu::JsonCodec<varnu::WorkspaceListResponse>::decode(root, varnu::JsonPath{}));
}
BENCHMARK(BM_RecordsOnly)->Unit(benchmark::kMillisecond);

// Averages over `runs` calls between two clock readings, so 0.1 s over 20 runs gives 0.005. `runs`
// is the divisor and must be above zero.
template <typename F>
double secondsPerRun(F f, int runs) {
    const double start = varnu::bench::threadCpuSeconds();
    for (int i = 0; i < runs; ++i)
        f();
    return (varnu::bench::threadCpuSeconds() - start) / runs;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The ratio of rounds that time both sides back to back, alternating which goes first;
    // the median of the rounds is the figure, the spread shows how steady the machine was.
    const int rounds = 21, runs = 20;
    const auto parse = [] { benchmark::DoNotOptimize(QJsonDocument::fromJson(body())); };
    const auto typed = [] {
        benchmark::DoNotOptimize(varnu::Wire::decode<varnu::WorkspaceListResponse>(body()));
    };
    std::vector<double> parseTimes, typedTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        // Even rounds parse first and odd rounds decode first, so an advantage from going second
        // does not always fall to the same side.
        double p = 0, t = 0;
        if (round % 2) {
            t = secondsPerRun(typed, runs);
            p = secondsPerRun(parse, runs);
        } else {
            p = secondsPerRun(parse, runs);
            t = secondsPerRun(typed, runs);
        }
        parseTimes.push_back(p);
        typedTimes.push_back(t);
        // Dividing within the round cancels a slowdown that hits both sides: 5 ms over 4 ms and 10
        // ms over 8 ms both give 1.25.
        ratios.push_back(t / p);
    }
    // These are iterators into `ratios`, valid to dereference because the rounds filled it.
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf(
        "1,000 workspaces (%lld bytes), median of %d rounds: parse %.3f ms, typed decode %.3f "
        "ms, ratio %.2fx (rounds %.2fx-%.2fx)\n",
        static_cast<long long>(body().size()), rounds, varnu::bench::median(parseTimes) * 1e3,
        varnu::bench::median(typedTimes) * 1e3, varnu::bench::median(ratios), *least, *most);
    // The verdict uses the median of the per-round ratios, which can differ slightly from the
    // quotient of the two median times printed beside it.
    varnu::bench::figure("typed decode of 1,000 workspaces vs QJsonDocument::fromJson", "<= 1.5x",
                         varnu::bench::median(ratios) <= 1.5, "%.2fx (%.2f vs %.2f ms)",
                         varnu::bench::median(ratios), varnu::bench::median(typedTimes) * 1e3,
                         varnu::bench::median(parseTimes) * 1e3);
    // The status is 0 whichever way the comparison with 1.5 went.
    return 0;
}
