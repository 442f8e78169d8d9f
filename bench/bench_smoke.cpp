// A home for the project's figures: each benchmark prints what an issue asks to measure.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

static void BM_JsonRoundTrip(benchmark::State& state) {
    const QByteArray body = R"({"id":"w1","name":"demo","status":"running","git":true})";
    for (auto _ : state) {
        QJsonObject o = QJsonDocument::fromJson(body).object();
        benchmark::DoNotOptimize(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
}
BENCHMARK(BM_JsonRoundTrip);

BENCHMARK_MAIN();
