// Terminal figures:
//  1. bytes per second from attach output frames through the session's terminal bridge to a
//     damaged screen (200x50, a coloured `ls -l`-style stream), against raw libvterm's
//     screen layer fed the same bytes in the same round, and the median of the per-round
//     ratios (both sides run in every round, in alternating order);
//  2. the longest single stall of the event loop while a 20 MB burst is parsed.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "BenchFigure.h"
#include "attach/ServerFrame.h"
#include "attach/TerminalBridge.h"
#include "platform/TerminalEmulator.h"

namespace {

constexpr int kRows = 50;
constexpr int kCols = 200;
constexpr qsizetype kFrameBytes = 16 * 1024;

// A coloured `ls -l` listing, about `bytes` long.
QByteArray lsStream(qsizetype bytes) {
    static const char* kinds[] = {"\x1b[01;34m", "\x1b[01;32m", "\x1b[0m", "\x1b[01;36m"};
    QByteArray out;
    int i = 0;
    while (out.size() < bytes) {
        out += "drwxr-xr-x  2 developer staff  ";
        out += QByteArray::number(4096 + (i * 37) % 90000).rightJustified(6, ' ');
        out += " Dec 13 12:";
        out += QByteArray::number(10 + i % 50);
        out += ' ';
        out += kinds[i % 4];
        out += "entry_" + QByteArray::number(i) + "_файл.txt";
        out += "\x1b[0m\r\n";
        ++i;
    }
    return out;
}

// The output frames the server would send for the stream, cut at character boundaries.
std::vector<QByteArray> outputFrames(const QByteArray& stream) {
    std::vector<QByteArray> frames;
    const QString text = QString::fromUtf8(stream);
    const qsizetype chunk = kFrameBytes / 2;  // UTF-16 units
    for (qsizetype at = 0; at < text.size(); at += chunk) {
        const QString piece = text.mid(at, chunk);
        frames.push_back(QJsonDocument(QJsonObject{{"type", "output"}, {"content", piece}})
                             .toJson(QJsonDocument::Compact));
    }
    return frames;
}

// What the terminal surface does with a bridge write: UTF-8 into the emulator.
class EmulatorBridge final : public varnu::TerminalBridge {
public:
    EmulatorBridge() : emulator(kRows, kCols) {}
    void write(const QString& text) override {
        emulator.feed(text.toUtf8());
        emulator.drainQueue();
        damage = emulator.takeDamage();
    }
    varnu::TerminalEmulator emulator;
    std::pair<int, int> damage{1, 0};
};

double ourPathSeconds(const std::vector<QByteArray>& frames) {
    EmulatorBridge bridge;
    QElapsedTimer t;
    t.start();
    for (const QByteArray& json : frames) {
        const auto raw = varnu::RawServerFrame::decode(json);
        const varnu::ServerFrame frame(*raw);
        bridge.write(std::get<varnu::ServerFrame::Output>(frame.value).text);
    }
    return double(t.nsecsElapsed()) / 1e9;
}

double decodeOnlySeconds(const std::vector<QByteArray>& frames) {
    QElapsedTimer t;
    t.start();
    qsizetype n = 0;
    for (const QByteArray& json : frames) {
        const auto raw = varnu::RawServerFrame::decode(json);
        const varnu::ServerFrame frame(*raw);
        n += std::get<varnu::ServerFrame::Output>(frame.value).text.toUtf8().size();
    }
    benchmark::DoNotOptimize(n);
    return double(t.nsecsElapsed()) / 1e9;
}

double emulatorOnlySeconds(const QByteArray& stream) {
    varnu::TerminalEmulator emulator(kRows, kCols);
    QElapsedTimer t;
    t.start();
    for (qsizetype at = 0; at < stream.size(); at += kFrameBytes) {
        emulator.write(
            QByteArrayView(stream).sliced(at, std::min(kFrameBytes, stream.size() - at)));
        benchmark::DoNotOptimize(emulator.takeDamage());
    }
    return double(t.nsecsElapsed()) / 1e9;
}

int rawDamage(VTermRect, void* user) {
    ++*static_cast<long*>(user);
    return 1;
}

double rawSeconds(const QByteArray& stream) {
    VTerm* vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    VTermScreenCallbacks callbacks{};
    callbacks.damage = &rawDamage;
    long damaged = 0;
    vterm_screen_set_callbacks(screen, &callbacks, &damaged);
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(screen, 1);
    QElapsedTimer t;
    t.start();
    for (qsizetype at = 0; at < stream.size(); at += kFrameBytes) {
        const qsizetype n = std::min(kFrameBytes, stream.size() - at);
        vterm_input_write(vt, stream.constData() + at, size_t(n));
        vterm_screen_flush_damage(screen);
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    benchmark::DoNotOptimize(damaged);
    vterm_free(vt);
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printThroughput() {
    const QByteArray stream = lsStream(8 * 1024 * 1024);
    const std::vector<QByteArray> frames = outputFrames(stream);
    constexpr int kRounds = 9;
    std::vector<double> ours, raw, ratio, decode, emulator;
    // Both sides run in every round, alternating which goes first, so a burst of load on the
    // shared machine lands on both; the ratio is taken per round and its median printed.
    for (int round = 0; round < kRounds; ++round) {
        double o = 0;
        double r = 0;
        if (round % 2 == 0) {
            o = ourPathSeconds(frames);
            r = rawSeconds(stream);
        } else {
            r = rawSeconds(stream);
            o = ourPathSeconds(frames);
        }
        ours.push_back(o);
        raw.push_back(r);
        ratio.push_back(o / r);
        decode.push_back(decodeOnlySeconds(frames));
        emulator.push_back(emulatorOnlySeconds(stream));
    }
    const double mb = double(stream.size()) / (1024.0 * 1024.0);
    const auto [lo, hi] = std::minmax_element(ratio.begin(), ratio.end());
    std::printf("terminal throughput (200x50, coloured ls -l, %.1f MiB, median of %d rounds):\n",
                mb, kRounds);
    std::printf("  output frames -> TerminalBridge.write -> damaged screen: %.1f MiB/s\n",
                mb / median(ours));
    std::printf("  raw libvterm screen layer, same bytes:                   %.1f MiB/s\n",
                mb / median(raw));
    std::printf("  cost ratio (ours / raw): %.2fx (rounds %.2f-%.2f; target <= 1.25x)\n",
                median(ratio), *lo, *hi);
    std::printf("  of which: frame decoding %.0f%%, emulator with scrollback %.0f%%\n",
                100 * median(decode) / median(ours), 100 * median(emulator) / median(ours));
    varnu::bench::figure("terminal ingest, full bridge vs raw libvterm, same bytes", "<= 1.25x",
                         median(ratio) <= 1.25, "%.2fx", median(ratio));
}

void printStall() {
    const QByteArray burst = lsStream(20 * 1024 * 1024);
    varnu::TerminalEmulator emulator(kRows, kCols);
    QElapsedTimer gap;
    qint64 longestNs = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestNs = std::max(longestNs, gap.nsecsElapsed());
        gap.restart();
    });
    QElapsedTimer total;
    total.start();
    gap.start();
    emulator.feed(burst);  // the first slice runs before the loop: measured from here
    ticker.start();
    while (emulator.hasQueuedInput())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    ticker.stop();
    std::printf(
        "20 MB burst: parsed in %.0f ms, longest UI-thread stall %.1f ms "
        "(target < 50 ms)\n",
        double(total.elapsed()), double(longestNs) / 1e6);
    varnu::bench::figure("20 MB burst through the bridge (no socket): longest UI stall", "< 16 ms",
                         double(longestNs) / 1e6 < 16.0, "%.1f ms", double(longestNs) / 1e6);
}

void BM_OurPath(benchmark::State& state) {
    const QByteArray stream = lsStream(1024 * 1024);
    const std::vector<QByteArray> frames = outputFrames(stream);
    for (auto _ : state)
        benchmark::DoNotOptimize(ourPathSeconds(frames));
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_OurPath)->Unit(benchmark::kMillisecond);

void BM_RawLibvterm(benchmark::State& state) {
    const QByteArray stream = lsStream(1024 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawSeconds(stream));
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_RawLibvterm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    printThroughput();
    printStall();
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
