// Program output into the terminal emulator, with the grid resized between pieces.
//
// Input: bytes as a program would print them. 0xFE followed by two bytes resizes the grid
// (rows, columns); 0xFD ends one write and starts the next, so sequences are cut across
// writes. Neither byte appears in UTF-8 text.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "platform/TerminalEmulator.h"

namespace {
constexpr std::uint8_t kResize = 0xFE;
constexpr std::uint8_t kCut = 0xFD;

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void checkCursor(const varnu::TerminalEmulator& t) {
    check(t.cursorRow() >= 0 && t.cursorRow() < t.rows());
    check(t.cursorCol() >= 0 && t.cursorCol() < t.cols());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "terminal_emulator";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    varnu::TerminalEmulator t(12, 40, 32);
    std::size_t start = 0;
    std::size_t i = 0;
    auto flush = [&](std::size_t end) {
        if (end > start)
            t.write(QByteArrayView(reinterpret_cast<const char*>(data) + start,
                                   qsizetype(end - start)));
        checkCursor(t);
    };
    while (i < size) {
        if (data[i] == kCut) {
            flush(i);
            start = ++i;
        } else if (data[i] == kResize && i + 2 < size) {
            flush(i);
            t.resize(1 + data[i + 1] % 30, 1 + data[i + 2] % 90);
            checkCursor(t);
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    flush(size);

    // Read back what a view draws: the cursor's row, the screen's edges and the history's.
    for (int line : {0, t.historySize() - 1, t.historySize(), t.historySize() + t.cursorRow(),
                     t.lineCount() - 1})
        check(int(t.line(line).size()) == t.cols());
    t.takeDamage();
    return 0;
}
