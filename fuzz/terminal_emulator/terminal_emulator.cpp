// Program output into the terminal emulator, with the grid resized between pieces and the
// person's side (pastes, the mouse, selections) mixed in.
//
// Input: bytes as a program would print them, cut into writes by these bytes, none of
// which appears in UTF-8 text:
//   0xFD            ends one write and starts the next, so sequences are cut across writes
//   0xFE r c        resizes the grid (rows up to 200, columns up to 400, never both: at
//                   most 4,096 cells; a byte below 0xF0 gives at most 24 rows or 80 columns)
//   0xFC n ...      pastes the next n & 0x7F bytes: as UTF-8, or as Latin-1 when n & 0x80
//                   (C1 controls then come as they are)
//   0xFB a b r c    a mouse event at a cell, on or off the grid
//   0xFA a b c d    reads the text between two points, on or off the lines
//   0xF9            the next write is replayed output
// Past the first few resizes and reads of an input those bytes are output like any other: a
// grid of 80,000 cells reshaped thousands of times made a long input take seconds, and the
// campaign spent its time there instead of on new inputs. For the same reason most grids are
// small: under the sanitizers every write and read of a grid of 80,000 cells costs as much
// as a hundred to one of 800. Many columns or many rows are still reached by one byte in
// sixteen.
//
// Checked: the cursor stays on the grid; every line reads as wide as the grid; the whole
// screen reads back as its rows; a paste carries no control character but tab and CR, and
// when bracketed exactly one end marker, at its end; answers to queries take only the fixed
// forms of a report (never bytes of the output), and replayed output gets none; what a program
// puts on the clipboard holds no bracketed-paste marker.
#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/TerminalEmulator.h"
#include "platform/TerminalParser.h"

namespace {
constexpr std::uint8_t kReplay = 0xF9;
constexpr std::uint8_t kSelect = 0xFA;
constexpr std::uint8_t kMouse = 0xFB;
constexpr std::uint8_t kPaste = 0xFC;
constexpr std::uint8_t kCut = 0xFD;
constexpr std::uint8_t kResize = 0xFE;
constexpr int kMaxResizes = 4;
constexpr int kMaxSelections = 3;

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void checkCursor(const varnu::TerminalEmulator& t) {
    check(t.cursorRow() >= 0 && t.cursorRow() < t.rows());
    check(t.cursorCol() >= 0 && t.cursorCol() < t.cols());
}

// 1 to `max`: every size up to `small` for a byte below 0xF0, the top sixteen bytes spread
// over the larger ones up to `max`.
int gridSize(std::uint8_t b, int small, int max) {
    if (b < 0xF0)
        return 1 + b % small;
    return small + 1 + (b - 0xF0) * (max - small - 1) / 15;
}

// The grid of two size bytes: at most kMaxCells cells, fewer rows giving way to many columns
// and the other way round. Every read and reshape costs in step with the cells; while the
// largest grid (80,000 cells) could be asked for, the campaign kept and mutated the inputs
// that did (they reach new counts of every loop over the grid) and ran a few dozen inputs a
// second instead of thousands.
constexpr int kMaxCells = 4096;
std::pair<int, int> gridOf(std::uint8_t rowsByte, std::uint8_t colsByte) {
    int rows = gridSize(rowsByte, 24, 200);
    int cols = gridSize(colsByte, 80, 400);
    if (rows * cols > kMaxCells) {
        if (rowsByte >= colsByte)
            cols = std::max(1, kMaxCells / rows);
        else
            rows = std::max(1, kMaxCells / cols);
    }
    return {rows, cols};
}

// Reads a decimal number of one to four digits in [1, max].
bool number(QByteArrayView& in, int max) {
    qsizetype n = 0;
    int value = 0;
    while (n < in.size() && n < 5 && in[n] >= '0' && in[n] <= '9')
        value = value * 10 + (in[n++] - '0');
    in = in.sliced(n);
    return n > 0 && n <= 4 && value >= 1 && value <= max;
}

bool take(QByteArrayView& in, QByteArrayView prefix) {
    if (!in.startsWith(prefix))
        return false;
    in = in.sliced(prefix.size());
    return true;
}

// Answers, one after another: device attributes, status, cursor position (on the grid) and
// settings, whose bodies hold only digits and separators.
bool answersWellFormed(QByteArrayView in, int rows, int cols) {
    while (!in.isEmpty()) {
        if (take(in, "\x1b[?1;2c") || take(in, "\x1b[>0;100;0c") || take(in, "\x1b[0n") ||
            take(in, "\x1bP0$r\x1b\\"))
            continue;
        if (take(in, "\x1bP1$r")) {
            while (!in.isEmpty() &&
                   ((in[0] >= '0' && in[0] <= '9') || in[0] == ';' || in[0] == ':'))
                in = in.sliced(1);
            if (!(take(in, "m") || take(in, "r") || take(in, "s") || take(in, " q") ||
                  take(in, "\"q")) ||
                !take(in, "\x1b\\"))
                return false;
            continue;
        }
        if (!take(in, "\x1b["))
            return false;
        take(in, "?");
        if (!number(in, rows) || !take(in, ";") || !number(in, cols) || !take(in, "R"))
            return false;
    }
    return true;
}

// What a paste sent: the text, bracketed or not, with no control character in it but tab
// and carriage return, and no C1 control (UTF-8 C2 80 to C2 9F).
void checkPaste(const QByteArray& sent) {
    QByteArrayView text(sent);
    if (text.startsWith("\x1b[200~")) {
        check(text.endsWith("\x1b[201~"));
        text = text.sliced(6, text.size() - 12);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b = std::uint8_t(text[i]);
        check(b >= 0x20 || b == '\t' || b == '\r');
        check(!(b == 0xC2 && i + 1 < text.size() && std::uint8_t(text[i + 1]) < 0xA0));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "terminal_emulator";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    varnu::TerminalEmulator t(12, 40, 32);
    QByteArray typed;
    int replies = 0;
    QObject::connect(&t, &varnu::TerminalEmulator::bytesOut,
                     [&](const QByteArray& bytes) { typed += bytes; });
    QObject::connect(&t, &varnu::TerminalEmulator::replyOut, [&](const QByteArray& bytes) {
        check(!bytes.isEmpty() && answersWellFormed(bytes, t.rows(), t.cols()));
        ++replies;
    });
    // A program may set the clipboard, with what its request held: never more than the
    // request's cap decodes to, always whole UTF-8, and never from replayed output.
    int clipboardSets = 0;
    QObject::connect(&t, &varnu::TerminalEmulator::clipboardSet, [&](const QString& text) {
        check(text.toUtf8().size() <= varnu::TerminalParser::kMaxClipboardBytes * 3 / 4);
        check(!text.contains(QLatin1String("\x1b[200~")) &&
              !text.contains(QLatin1String("\x1b[201~")));
        ++clipboardSets;
    });

    const auto* bytes = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    std::size_t i = 0;
    bool replay = false;
    int resizes = 0;
    int selections = 0;
    auto flush = [&](std::size_t end) {
        if (end > start) {
            const QByteArrayView piece(bytes + start, qsizetype(end - start));
            if (replay) {
                const int before = replies;
                const int setsBefore = clipboardSets;
                t.feedReplay(piece.toByteArray());
                t.drainQueue();
                check(replies == before);
                check(clipboardSets == setsBefore);
            } else {
                t.write(piece);
            }
            replay = false;
        }
        checkCursor(t);
    };
    while (i < size) {
        const std::uint8_t op = data[i];
        if (op == kCut || op == kReplay) {
            flush(i);
            replay = op == kReplay;
            start = ++i;
        } else if (op == kResize && i + 2 < size && resizes < kMaxResizes) {
            ++resizes;
            flush(i);
            const auto [rows, cols] = gridOf(data[i + 1], data[i + 2]);
            t.resize(rows, cols);
            checkCursor(t);
            i += 3;
            start = i;
        } else if (op == kPaste && i + 1 < size) {
            flush(i);
            const std::size_t n = std::min<std::size_t>(data[i + 1] & 0x7F, size - i - 2);
            const char* text = bytes + i + 2;
            typed.clear();
            t.paste(data[i + 1] & 0x80 ? QString::fromLatin1(text, qsizetype(n))
                                       : QString::fromUtf8(text, qsizetype(n)));
            checkPaste(typed);
            i += 2 + n;
            start = i;
        } else if (op == kMouse && i + 4 < size) {
            flush(i);
            const std::uint8_t a = data[i + 1], b = data[i + 2];
            t.sendMouse(varnu::TerminalMouseAction(a % 3), varnu::TerminalMouseButton(b % 6),
                        int(data[i + 3]) - 4, int(data[i + 4]) * 2 - 8, (a >> 2) & 7);
            i += 5;
            start = i;
        } else if (op == kSelect && i + 4 < size && selections < kMaxSelections) {
            ++selections;
            flush(i);
            const int lines = t.lineCount() + 4, cols = t.cols() + 4;
            const varnu::TerminalPoint from{data[i + 1] * lines / 256 - 2,
                                            data[i + 2] * cols / 256 - 2};
            const varnu::TerminalPoint to{data[i + 3] * lines / 256 - 2,
                                          data[i + 4] * cols / 256 - 2};
            const QString text = t.text(from, to);
            check(text.count(u'\n') <= std::abs(to.line - from.line));
            i += 5;
            start = i;
        } else {
            ++i;
        }
    }
    flush(size);

    // Read back what a view draws: the cursor's row, the screen's edges and the history's.
    // The view reads them one after another into one kept buffer: each read is the line as a
    // fresh read gives it, nothing left from the line before.
    std::vector<varnu::TerminalCell> kept;
    for (int line : {0, t.historySize() - 1, t.historySize(), t.historySize() + t.cursorRow(),
                     t.lineCount() - 1}) {
        const std::vector<varnu::TerminalCell> fresh = t.line(line);
        check(int(fresh.size()) == t.cols());
        t.readLine(line, kept);
        check(kept == fresh);
    }
    // The whole screen as a selection reads as its rows.
    const QString screen = t.text({t.historySize(), 0}, {t.lineCount() - 1, t.cols()});
    check(screen.count(u'\n') == t.rows() - 1);
    check(screen == t.screenText());
    t.takeDamage();
    return 0;
}
