// Terminal figures (times are this thread's processor time: the machine may be shared):
//  0. the independent anchor: the full path (output frames -> screen) and the emulator alone
//     against libvterm's screen layer (which drops the lines scrolled off) on five
//     streams: a coloured `ls -l`, plain ASCII, an editor's full-screen redraws (cursor motion,
//     scroll regions, erases), a denser editor (a colour every few cells, inserts and deletes
//     inside rows, the region scrolled often) and CJK with emoji; the screens are checked
//     identical at the end;
//  1. bytes per second from attach output frames (read in place as the session reads them)
//     through the session's terminal buffer to a damaged screen (200x50, a coloured `ls -l`-style
//     stream), against the parser alone fed the same bytes in the same round (what splitting the
//     bytes costs, before any cell is written), and the median of the per-round ratios (both sides
//     run in every round, in alternating order); a memchr scan of the bytes for scale;
//  2. the longest single stall of the event loop while a 20 MB burst is parsed.
// `bench_terminal dense` runs only the anchors whose name holds "dense" (for profiling one).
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

#include <vterm.h>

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

// Plain ASCII prose, lines of varying length.
QByteArray asciiStream(qsizetype bytes) {
    static const char* words[] = {"the ",  "quick ", "brown ", "fox ",       "jumps ",   "over ",
                                  "lazy ", "dogs ",  "while ", "compiling ", "sources, "};
    QByteArray out;
    int i = 0;
    while (out.size() < bytes) {
        const int n = 4 + (i * 7) % 20;
        for (int w = 0; w < n; ++w)
            out += words[(i + w * 3) % 11];
        out += "\r\n";
        ++i;
    }
    return out;
}

// An editor redrawing the whole screen: a scroll region under a status line, cursor moves,
// erases to the end of the line, colour, lines scrolled in at the bottom and the top.
QByteArray editorStream(qsizetype bytes) {
    QByteArray out;
    int frame = 0;
    while (out.size() < bytes) {
        out += "\x1b[H\x1b[2J\x1b[1;49r";
        for (int row = 1; row <= 49; ++row) {
            out += "\x1b[" + QByteArray::number(row) + ";1H";
            out += "\x1b[33m" + QByteArray::number(frame * 49 + row).rightJustified(5, ' ');
            out += "\x1b[m  ";
            out += (row + frame) % 3 ? "    if (cursor->row < region.bottom) {"
                                     : "\x1b[1;34mreturn\x1b[m screen.scroll(region, 1);";
            out += "\x1b[K";
        }
        // Scroll the region up three lines with new text at the bottom, down one at the top.
        out += "\x1b[49;1H\n\n\n\x1b[47;1Hnew line a\x1b[K\x1b[48;1Hnew line b\x1b[K";
        out += "\x1b[1;1H\x1bM\x1b[1;1Hinserted at top\x1b[K";
        out += "\x1b[10;1H\x1b[2L\x1b[20;1H\x1b[1M\x1b[30;5H\x1b[3P\x1b[31;5H\x1b[4@";
        out += "\x1b[r\x1b[50;1H\x1b[7m -- INSERT -- " + QByteArray::number(frame) +
               "\x1b[m\x1b[K\x1b[12;30H";
        ++frame;
    }
    return out;
}

// A denser editor stream: syntax colours every few cells (16, 256 and true colour), scroll
// regions moved on every few lines, lines and characters inserted and deleted, erases
// inside rows and a status line in reverse video; few cells go by without a sequence.
QByteArray denseEditorStream(qsizetype bytes) {
    static const char* tokens[] = {"if", " (",  "cursor", "->", "row", " < ",  "bottom",
                                   ") ", "{",   "return", " x", ";",   " // ", "int",
                                   " i", " = ", "0",      "++", "&&",  " ok",  "end"};
    static const char* colours[] = {
        "\x1b[33m",   "\x1b[1;34m", "\x1b[38;5;208m", "\x1b[38;2;120;200;80m",
        "\x1b[m",     "\x1b[3;35m", "\x1b[4m",        "\x1b[48;5;236m",
        "\x1b[22;39m"};
    QByteArray out;
    int frame = 0;
    while (out.size() < bytes) {
        out += "\x1b[H\x1b[2;48r";
        for (int row = 2; row <= 48; ++row) {
            out += "\x1b[" + QByteArray::number(row) + ";1H";
            out += "\x1b[38;5;242m" + QByteArray::number(frame * 47 + row).rightJustified(5, ' ');
            out += "\x1b[m ";
            int col = 6;
            for (int t = 0; col < 180; ++t) {
                const int k = (row * 7 + t * 3 + frame) % 21;
                out += colours[(row + t + frame) % 9];
                out += tokens[k];
                col += int(std::strlen(tokens[k]));
            }
            out += "\x1b[m\x1b[K";
            if (row % 6 == 0)  // a line opened above, and one closed below
                out += "\x1b[" + QByteArray::number(row - 3) + ";1H\x1b[L\x1b[" +
                       QByteArray::number(row - 1) + ";1H\x1b[M";
            if (row % 4 == 0)  // characters inserted and deleted in the middle of a row
                out += "\x1b[" + QByteArray::number(row) + ";40H\x1b[3@\x1b[1;31mab\x1b[m" +
                       "\x1b[" + QByteArray::number(row) + ";90H\x1b[2P\x1b[5X";
            if (row % 8 == 0)  // the region scrolled a line up, then down
                out += "\x1b[48;1H\n\x1b[2;1H\x1bM";
        }
        out += "\x1b[r\x1b[1;1H\x1b[7m editor.cpp \x1b[27m\x1b[K\x1b[50;1H\x1b[7m -- INSERT -- " +
               QByteArray::number(frame) + "\x1b[m\x1b[K\x1b[20;33H";
        ++frame;
    }
    return out;
}

// CJK text and emoji (each two columns wide) with some ASCII between.
QByteArray cjkStream(qsizetype bytes) {
    static const char* pieces[] = {
        "漢字かな交じり文", " 终端仿真器 ", "한국어 텍스트 ", "🚀🎉", " ok ", "😀😃😄",
        "日本語のテキスト", " 表格 "};
    QByteArray out;
    int i = 0;
    while (out.size() < bytes) {
        const int n = 3 + i % 9;
        for (int w = 0; w < n; ++w)
            out += pieces[(i + w) % 8];
        out += "\r\n";
        ++i;
    }
    return out;
}

// The output frames the server would send for the stream, cut at character boundaries.
std::vector<QByteArray> outputFrames(const QByteArray& stream) {
    std::vector<QByteArray> frames;
    const QString text = QString::fromUtf8(stream);
    const qsizetype chunk = kFrameBytes / 2;  // UTF-16 units
    for (qsizetype at = 0, n = 0; at < text.size(); at += n) {
        n = std::min(chunk, text.size() - at);
        if (at + n < text.size() && text[at + n - 1].isHighSurrogate())
            --n;  // never between the halves of a surrogate pair
        const QString piece = text.mid(at, n);
        frames.push_back(QJsonDocument(QJsonObject{{"type", "output"}, {"content", piece}})
                             .toJson(QJsonDocument::Compact));
    }
    return frames;
}

QString ourScreen(const varnu::TerminalEmulator& emulator) {
    return emulator.screenText() +
           QStringLiteral("\ncursor %1,%2").arg(emulator.cursorRow()).arg(emulator.cursorCol());
}

double ourPathSeconds(const std::vector<QByteArray>& frames, QString* screen = nullptr) {
    varnu::TerminalBuffer buffer;
    varnu::TerminalEmulator& emulator = buffer.emulator();
    emulator.resize(kRows, kCols);
    const double t0 = varnu::bench::threadCpuSeconds();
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
    const double s = (varnu::bench::threadCpuSeconds() - t0);
    if (screen)
        *screen = ourScreen(emulator);
    return s;
}

// libvterm's screen layer as it comes: lines scrolled off are dropped (no scrollback
// callback), so it does less than ours, which keeps them; the stricter anchor.
struct LibVterm {
    VTerm* vt = vterm_new(kRows, kCols);
    VTermScreen* screen = nullptr;

    LibVterm() {
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }
    ~LibVterm() { vterm_free(vt); }
    LibVterm(const LibVterm&) = delete;
    LibVterm& operator=(const LibVterm&) = delete;

    void write(QByteArrayView bytes) {
        vterm_input_write(vt, bytes.data(), std::size_t(bytes.size()));
    }

    // The screen's rows as text, trailing blanks trimmed, joined by "\n"; then the cursor.
    QString screenText() const {
        QStringList rows;
        for (int r = 0; r < kRows; ++r) {
            QString row;
            for (int c = 0; c < kCols;) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
                if (cell.chars[0] == 0) {
                    row += u' ';
                } else {
                    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k]; ++k)
                        row +=
                            QString::fromUcs4(reinterpret_cast<const char32_t*>(&cell.chars[k]), 1);
                }
                c += std::max(1, int(cell.width));
            }
            while (row.endsWith(u' '))
                row.chop(1);
            rows << row;
        }
        VTermPos cursor{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
        return rows.join(u'\n') + QStringLiteral("\ncursor %1,%2").arg(cursor.row).arg(cursor.col);
    }
};

double libvtermSeconds(const QByteArray& stream, QString* screen = nullptr) {
    LibVterm term;
    const double t0 = varnu::bench::threadCpuSeconds();
    for (qsizetype at = 0; at < stream.size(); at += kFrameBytes)
        term.write(QByteArrayView(stream).sliced(at, std::min(kFrameBytes, stream.size() - at)));
    const double s = (varnu::bench::threadCpuSeconds() - t0);
    if (screen)
        *screen = term.screenText();
    return s;
}

double decodeOnlySeconds(const std::vector<QByteArray>& frames) {
    const double t0 = varnu::bench::threadCpuSeconds();
    qsizetype n = 0;
    for (const QByteArray& json : frames) {
        QByteArray message = json;
        message.detach();
        if (varnu::OutputFrameScan::takeContent(message))
            n += message.size();
    }
    benchmark::DoNotOptimize(n);
    return (varnu::bench::threadCpuSeconds() - t0);
}

double emulatorOnlySeconds(const QByteArray& stream, QString* screen = nullptr) {
    varnu::TerminalEmulator emulator(kRows, kCols);
    const double t0 = varnu::bench::threadCpuSeconds();
    for (qsizetype at = 0; at < stream.size(); at += kFrameBytes) {
        emulator.write(
            QByteArrayView(stream).sliced(at, std::min(kFrameBytes, stream.size() - at)));
        benchmark::DoNotOptimize(emulator.takeDamage());
    }
    const double s = (varnu::bench::threadCpuSeconds() - t0);
    if (screen)
        *screen = ourScreen(emulator);
    return s;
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
    const double t0 = varnu::bench::threadCpuSeconds();
    for (qsizetype at = 0; at < stream.size(); at += kFrameBytes)
        parser.write(QByteArrayView(stream).sliced(at, std::min(kFrameBytes, stream.size() - at)),
                     handler);
    const double s = (varnu::bench::threadCpuSeconds() - t0);
    benchmark::DoNotOptimize(handler.seen);
    return s;
}

double memchrSeconds(const QByteArray& stream) {
    const double t0 = varnu::bench::threadCpuSeconds();
    long escapes = 0;
    const char* p = stream.constData();
    const char* const end = p + stream.size();
    while (const void* hit = std::memchr(p, 0x1b, std::size_t(end - p))) {
        ++escapes;
        p = static_cast<const char*>(hit) + 1;
    }
    const double s = (varnu::bench::threadCpuSeconds() - t0);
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

// The full path and the emulator alone against libvterm on one stream, with the screens
// each leaves checked identical.
void anchorFigures(const char* name, const QByteArray& stream) {
    const std::vector<QByteArray> frames = outputFrames(stream);
    QString fullScreen, emulatorScreen, theirScreen;
    ourPathSeconds(frames, &fullScreen);
    emulatorOnlySeconds(stream, &emulatorScreen);
    libvtermSeconds(stream, &theirScreen);
    const bool same = fullScreen == theirScreen && emulatorScreen == theirScreen;
    if (!same) {
        std::fprintf(stderr, "%s: the screens differ\n--- ours\n%s\n--- libvterm\n%s\n", name,
                     qPrintable(fullScreen), qPrintable(theirScreen));
    }
    constexpr int kRounds = 7;
    std::vector<double> full, alone, theirs, fullRatio, aloneRatio;
    for (int round = 0; round < kRounds; ++round) {
        double f = 0, e = 0, v = 0;
        if (round % 2) {
            v = libvtermSeconds(stream);
            e = emulatorOnlySeconds(stream);
            f = ourPathSeconds(frames);
        } else {
            f = ourPathSeconds(frames);
            e = emulatorOnlySeconds(stream);
            v = libvtermSeconds(stream);
        }
        full.push_back(f);
        alone.push_back(e);
        theirs.push_back(v);
        fullRatio.push_back(f / v);
        aloneRatio.push_back(e / v);
    }
    const double mb = double(stream.size()) / (1024.0 * 1024.0);
    std::printf(
        "terminal vs libvterm, %s (%.1f MiB): full path %.1f MiB/s, emulator alone %.1f "
        "MiB/s, libvterm %.1f MiB/s; emulator alone %.2fx libvterm\n",
        name, mb, mb / median(full), mb / median(alone), mb / median(theirs), median(aloneRatio));
    char figureName[160];
    std::snprintf(figureName, sizeof figureName, "terminal full path vs libvterm, %s", name);
    varnu::bench::figure(figureName, "<= 0.5x", same && median(fullRatio) <= 0.5,
                         "%.2fx (alone %.2fx)%s", median(fullRatio), median(aloneRatio),
                         same ? "" : ", screens differ");
}

// The anchors whose name holds one of `only` (all when it is empty).
void printAnchors(const QStringList& only) {
    constexpr qsizetype kBytes = 4 * 1024 * 1024;
    const std::pair<const char*, QByteArray (*)(qsizetype)> streams[] = {
        {"coloured ls -l", lsStream},    {"plain ASCII", asciiStream},
        {"editor redraw", editorStream}, {"dense editor", denseEditorStream},
        {"CJK and emoji", cjkStream},
    };
    for (const auto& [name, make] : streams) {
        const QString n = QString::fromLatin1(name);
        if (only.isEmpty() ||
            std::any_of(only.begin(), only.end(), [&n](const QString& o) { return n.contains(o); }))
            anchorFigures(name, make(kBytes));
    }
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
    // `bench_terminal dense` (any words but flags) runs only the anchors whose name holds one.
    QStringList only;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            only << QString::fromLocal8Bit(argv[i]);
    printAnchors(only);
    if (!only.isEmpty())
        return 0;
    printThroughput();
    printStall();
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
