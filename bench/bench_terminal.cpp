// Terminal figures:
//  1. bytes per second from attach output frames (read in place as the session reads them)
//     through the session's terminal buffer to a damaged screen (200x50, a coloured `ls -l`-style
//     stream), against the parser alone fed the same bytes in the same round (what splitting the
//     bytes costs, before any cell is written), and the median of the per-round ratios (both sides
//     run in every round, in alternating order); a memchr scan of the bytes for scale;
//  2. the longest single stall of the event loop while a 20 MB burst is parsed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchFigure.h"
#include "attach/OutputFrameScan.h"
#include "attach/TerminalBuffer.h"
#include "platform/TerminalEmulator.h"
#include "platform/TerminalParser.h"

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

double ourPathSeconds(const std::vector<QByteArray>& frames) {
    varnu::TerminalBuffer buffer;
    varnu::TerminalEmulator& emulator = buffer.emulator();
    emulator.resize(kRows, kCols);
    QElapsedTimer t;
    t.start();
    for (const QByteArray& json : frames) {
        // As the session takes a received message: read in place, handed on as bytes.
        QByteArray message = json;
        message.detach();
        if (!varnu::OutputFrameScan::takeContent(message))
            std::abort();
        buffer.writeBytes(message);
        emulator.drainQueue();
        benchmark::DoNotOptimize(emulator.takeDamage());
    }
    return double(t.nsecsElapsed()) / 1e9;
}

double decodeOnlySeconds(const std::vector<QByteArray>& frames) {
    QElapsedTimer t;
    t.start();
    qsizetype n = 0;
    for (const QByteArray& json : frames) {
        QByteArray message = json;
        message.detach();
        if (varnu::OutputFrameScan::takeContent(message))
            n += message.size();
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

// Counts what the parser hands on and does nothing with it.
struct CountingHandler final : varnu::TerminalParser::Handler {
    void text(const char32_t*, int count) override { seen += count; }
    void control(char32_t) override { ++seen; }
    void escape(const varnu::TerminalParser::Sequence&) override { ++seen; }
    void csi(const varnu::TerminalParser::Sequence&) override { ++seen; }
    void osc(QByteArrayView) override { ++seen; }
    void dcs(QByteArrayView) override { ++seen; }
    long seen = 0;
};

double parseOnlySeconds(const QByteArray& stream) {
    varnu::TerminalParser parser;
    CountingHandler handler;
    QElapsedTimer t;
    t.start();
    for (qsizetype at = 0; at < stream.size(); at += kFrameBytes)
        parser.write(QByteArrayView(stream).sliced(at, std::min(kFrameBytes, stream.size() - at)),
                     handler);
    const double s = double(t.nsecsElapsed()) / 1e9;
    benchmark::DoNotOptimize(handler.seen);
    return s;
}

double memchrSeconds(const QByteArray& stream) {
    QElapsedTimer t;
    t.start();
    long escapes = 0;
    const char* p = stream.constData();
    const char* const end = p + stream.size();
    while (const void* hit = std::memchr(p, 0x1b, std::size_t(end - p))) {
        ++escapes;
        p = static_cast<const char*>(hit) + 1;
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    benchmark::DoNotOptimize(escapes);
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
    std::vector<double> ours, raw, ratio, decode, emulator, scan;
    // Both sides run in every round, alternating which goes first, so a burst of load on the
    // shared machine lands on both; the ratio is taken per round and its median printed.
    for (int round = 0; round < kRounds; ++round) {
        double o = 0;
        double r = 0;
        if (round % 2 == 0) {
            o = ourPathSeconds(frames);
            r = parseOnlySeconds(stream);
        } else {
            r = parseOnlySeconds(stream);
            o = ourPathSeconds(frames);
        }
        ours.push_back(o);
        raw.push_back(r);
        ratio.push_back(o / r);
        decode.push_back(decodeOnlySeconds(frames));
        emulator.push_back(emulatorOnlySeconds(stream));
        scan.push_back(memchrSeconds(stream));
    }
    const double mb = double(stream.size()) / (1024.0 * 1024.0);
    const auto [lo, hi] = std::minmax_element(ratio.begin(), ratio.end());
    std::printf("terminal throughput (200x50, coloured ls -l, %.1f MiB, median of %d rounds):\n",
                mb, kRounds);
    std::printf("  output frames -> TerminalBuffer.write -> damaged screen: %.1f MiB/s\n",
                mb / median(ours));
    std::printf("  parser alone, same bytes, nothing written:               %.1f MiB/s\n",
                mb / median(raw));
    std::printf("  memchr scan for ESC, same bytes:                         %.1f MiB/s\n",
                mb / median(scan));
    std::printf("  cost ratio (ours / parser alone): %.2fx (rounds %.2f-%.2f)\n", median(ratio),
                *lo, *hi);
    std::printf("  of which: frame decoding %.0f%%, emulator with scrollback %.0f%%\n",
                100 * median(decode) / median(ours), 100 * median(emulator) / median(ours));
    // The parser alone is the floor; the emulator alone (parser, state and screen, what a
    // third-party emulator library was measured as before ours) is what the path from the
    // socket to the screen may add to, at most a quarter.
    varnu::bench::figure("terminal ingest, full path vs parser alone, same bytes", "record", true,
                         "%.2fx (%.1f MiB/s)", median(ratio), mb / median(ours));
    const double overEmulator = median(ours) / median(emulator);
    varnu::bench::figure("terminal ingest, full path vs emulator alone, same bytes", "<= 1.25x",
                         overEmulator <= 1.25, "%.2fx", overEmulator);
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

void BM_ParserAlone(benchmark::State& state) {
    const QByteArray stream = lsStream(1024 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseOnlySeconds(stream));
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_ParserAlone)->Unit(benchmark::kMillisecond);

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
