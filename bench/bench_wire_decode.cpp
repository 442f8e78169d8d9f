// Typed decoding of a 1,000-workspace list against parsing the same bytes alone; prints the
// ratio (target: at most 2x).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>
#include <chrono>
#include <cstdio>

#include "wire/Wire.h"
#include "wire/WireWorkspaces.h"

namespace {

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

const QByteArray& body() {
    static const QByteArray bytes = workspaceList(1000);
    return bytes;
}

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body()));
    state.SetBytesProcessed(state.iterations() * body().size());
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_TypedDecode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(varnu::Wire::decode<varnu::WorkspaceListResponse>(body()));
    state.SetBytesProcessed(state.iterations() * body().size());
}
BENCHMARK(BM_TypedDecode)->Unit(benchmark::kMillisecond);

template <typename F>
double secondsPerRun(F f, int runs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int runs = 50;
    const double parse =
        secondsPerRun([] { benchmark::DoNotOptimize(QJsonDocument::fromJson(body())); }, runs);
    const double typed = secondsPerRun(
        [] { benchmark::DoNotOptimize(varnu::Wire::decode<varnu::WorkspaceListResponse>(body())); },
        runs);
    std::printf("1,000 workspaces (%lld bytes): parse %.3f ms, typed decode %.3f ms, ratio %.2fx\n",
                static_cast<long long>(body().size()), parse * 1e3, typed * 1e3, typed / parse);
    return 0;
}
