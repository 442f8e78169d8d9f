// What a program's control sequences do to the screen, the cursor and the answers, as a
// person at the terminal would see them.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>
#include <vector>

#include "platform/TerminalCharWidth.h"
#include "platform/TerminalEmulator.h"

namespace varnu {
namespace {

// Drops the blank rows at the bottom, so an expected screen can end with its last text. Blanks at
// the end of a row are not touched here, and a blank screen becomes an empty string.
QString trimmedStateScreen(const TerminalEmulator& t) {
    QString s = t.screenText();
    while (s.endsWith('\n'))
        s.chop(1);
    return s;
}

// Cells are counted from 0 here, while the sequences count from 1: after "\x1b[99;99H" the cursor
// is at row 4, column 9 of the grid.
struct StateScreenCase {
    const char* name;
    QByteArray bytes;
    QString screen;  // rows joined by "\n", trailing blanks and blank rows dropped
    int row;         // the cursor after
    int col;
};

// A 5 x 10 grid.
TEST(TerminalState, SequencesGiveTheExpectedScreenAndCursor) {
    // Two cases traced. CSI 8 G puts the cursor in column 7, so "abc" fills columns 7 to 9 and
    // "def" wraps, leaving it at 1,3. In the moves, 2;2H and 2E lead to row 3 for A, F goes up to
    // row 2 for B, column 7 takes C, and row 4 takes D at column 7. Two steps right from column 8
    // would be 10, so E lands in the last column, 9, and F goes right below it.
    const std::vector<StateScreenCase> cases = {
        {"the last column holds the cursor until the next character", "0123456789", "0123456789", 0,
         9},
        {"the next character wraps", "0123456789X", "0123456789\nX", 1, 1},
        {"a carriage return cancels the wrap", "0123456789\rA", "A123456789", 0, 1},
        {"no auto-wrap overwrites the last column", "\x1b[?7l0123456789XY", "012345678Y", 0, 9},
        {"a run from mid-row wraps what does not fit", "\x1b[8Gabcdef", "       abc\ndef", 1, 3},
        {"a run with auto-wrap off keeps its last character in the last column",
         "\x1b[?7l\x1b[8Gabcdef", "       abf", 0, 9},
        {"a mark after a run joins the run's last character",
         "ab\xcc\x81"
         "cd",
         "ab\u0301cd", 0, 4},
        {"a run written over a wide character's first half", "\xe4\xb8\xad\rab", "ab", 0, 2},
        {"a wide character that does not fit wraps whole", "012345678\xe4\xb8\xad",
         "012345678\n\u4e2d", 1, 2},
        {"insert mode pushes the row right", "abcd\x1b[4h\x1b[1GXY", "XYabcd", 0, 2},
        {"DEC special graphics in G0, then ASCII", "\x1b(0lqk\x1b(Bq", "\u250c\u2500\u2510q", 0, 4},
        {"shift out to G1 and back", "\x1b)0a\x0eq\x0fq", "a\u2500q", 0, 3},
        {"a tab stop set and all cleared", "\x1b[3G\x1bH\r\tX\x1b[3g\r\tY", "  X      Y", 0, 9},
        {"cursor addressing is kept on the grid", "\x1b[99;99HX\x1b[0;0HY", "Y\n\n\n\n         X",
         0, 1},
        {"origin mode addresses inside the region", "\x1b[2;4r\x1b[?6h\x1b[1;1HA\x1b[9;1HB",
         "\nA\n\nB", 3, 1},
        {"save and restore with CSI s and u", "ab\x1b[s\x1b[3;3Hx\x1b[uc", "abc\n\n  x", 0, 3},
        {"save and restore with ESC 7 and 8",
         "ab\x1b"
         "7\x1b[3;3Hx\x1b"
         "8c",
         "abc\n\n  x", 0, 3},
        {"full reset clears and homes",
         "abc\x1b[3;3H\x1b"
         "c",
         "", 0, 0},
        {"soft reset turns auto-wrap back on and keeps the screen",
         "\x1b[?7lkeep\x1b[!p\r\n0123456789X", "keep\n0123456789\nX", 2, 1},
        {"erase characters", "abcdef\x1b[3G\x1b[2X", "ab  ef", 0, 2},
        {"line and column moves", "\x1b[2;2H\x1b[2EA\x1b[FB\x1b[7`C\x1b[4dD\x1b[2aE\x1b[eF",
         "\n\nB     C\nA      D E\n         F", 4, 9},
        {"repeat the last character", "ab\x1b[3b", "abbbb", 0, 5},
        {"a repeat wraps like the characters would", "\x1b[9Gx\x1b[3b", "        xx\nxx", 1, 2},
        {"nothing to repeat yet", "\x1b[3bz", "z", 0, 1},
        {"insert and delete lines do nothing outside the region",
         "1\r\n2\r\n3\x1b[1;2r\x1b[3;1H\x1b[L\x1b[M", "1\n2\n3", 2, 0},
        {"delete lines inside the region pulls the rest up",
         "1\r\n2\r\n3\r\n4\x1b[2;4r\x1b[2;1H\x1b[M", "1\n3\n4", 1, 0},
        {"scroll up and down", "1\r\n2\r\n3\x1b[S\x1b[2T", "\n\n2\n3", 2, 1},
        {"reverse index at the top scrolls down", "a\x1bMb", " b\na", 0, 2},
        {"next line",
         "ab\x1b"
         "Ec",
         "ab\nc", 1, 1},
        {"new-line mode: a line feed also returns", "\x1b[20ha\nb", "a\nb", 1, 1},
        {"backspace from the wrap position moves left", "0123456789\bX", "01234567X9", 0, 9},
        {"erase to the end of the screen", "aaaa\r\nbbbb\r\ncccc\x1b[2;3H\x1b[J", "aaaa\nbb", 1, 2},
        {"erase to the start of the line", "abcdef\x1b[3G\x1b[1K", "   def", 0, 2},
        {"selective erase keeps protected text", "\x1b[1\"qPRO\x1b[0\"qfree\x1b[?2K", "PRO", 0, 7},
        {"insert and delete characters within the side margins",
         "abcdefghij\x1b[?69h\x1b[3;6s\x1b[1;4H\x1b[@\x1b[1;3H\x1b[P", "ab de ghij", 0, 2},
        {"a combining mark joins the character before it, even split by a write", "e\xcc\x81x",
         "e\u0301x", 0, 2},
        {"a C1 next-line sent as UTF-8 is a next-line",
         "ab\xc2\x85"
         "c",
         "ab\nc", 1, 1},
        {"unknown sequences and strings show nothing",
         "a\x1b[?9999hb\x1b]52;c;?\x07"
         "c\x1b_apc\x1b\\d\x1b[>4;1me",
         "abcde", 0, 5},
    };
    for (const StateScreenCase& c : cases) {
        // A new emulator per case, as modes, margins and tab stops would otherwise carry over.
        TerminalEmulator t(5, 10);
        t.write(c.bytes);
        EXPECT_EQ(trimmedStateScreen(t), c.screen) << c.name;
        EXPECT_EQ(t.cursorRow(), c.row) << c.name;
        EXPECT_EQ(t.cursorCol(), c.col) << c.name;
        // The same bytes one at a time: the state carries across writes.
        TerminalEmulator split(5, 10);
        // This also splits runs of plain text, so text written as a run and text written by the
        // character must give the same screen. The whole write was checked just above and serves
        // as the reference.
        for (char b : c.bytes)
            split.write(QByteArrayView(&b, 1));
        EXPECT_EQ(split.screenText(), t.screenText()) << c.name << " byte by byte";
    }
}

struct ReplyCase {
    const char* name;
    QByteArray bytes;
    QByteArray reply;
};

TEST(TerminalState, QueriesAreAnswered) {
    // In origin mode the reports count from the region: with rows 2 to 4, address 2;3 is the third
    // row of the grid and is still reported as 2;3. For the restored cursor, cell 1;1 with margins
    // from row 2 and column 4 would come out as row 0, column -2, so 1;1 is expected. The pen is
    // reported in the colon form whichever form set it, without the empty field of 38:2::1:2:3. An
    // unknown setting gets a reply too, starting with 0 in place of 1.
    const std::vector<ReplyCase> cases = {
        {"status", "\x1b[5n", "\x1b[0n"},
        {"cursor position", "\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"cursor position in origin mode is relative to the region",
         "\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"extended cursor position", "\x1b[?6n", "\x1b[?1;1R"},
        // Margins set after origin mode leave the cursor outside them: the report still
        // names a real cell, never a column 0 or less.
        {"cursor restored outside the margins in origin mode",
         "\x1b[?6h\x1b"
         "7\x1b[?69h\x1b[4;8s\x1b[2;4r\x1b"
         "8\x1b[6n",
         "\x1b[1;1R"},
        {"the same, extended",
         "\x1b[?6h\x1b"
         "7\x1b[?69h\x1b[4;8s\x1b[2;4r\x1b"
         "8\x1b[?6n",
         "\x1b[?1;1R"},
        {"primary device attributes", "\x1b[c", "\x1b[?1;2c"},
        {"secondary device attributes", "\x1b[>c", "\x1b[>0;100;0c"},
        {"the scroll region", "\x1b[3;4r\x1bP$qr\x1b\\", "\x1bP1$r3;4r\x1b\\"},
        {"the pen, colours in both forms", "\x1b[1;4:3;38:2::1:2:3;48;5;200m\x1bP$qm\x1b\\",
         "\x1bP1$r1;4:3;38:2:1:2:3;48:5:200m\x1b\\"},
        {"the plain pen", "\x1bP$qm\x1b\\", "\x1bP1$r0m\x1b\\"},
        {"the cursor shape", "\x1b[5 q\x1bP$q q\x1b\\", "\x1bP1$r5 q\x1b\\"},
        {"protection", "\x1b[1\"q\x1bP$q\"q\x1b\\", "\x1bP1$r1\"q\x1b\\"},
        {"a setting nobody knows", "\x1bP$qzz\x1b\\", "\x1bP0$r\x1b\\"},
    };
    for (const ReplyCase& c : cases) {
        TerminalEmulator t(5, 10);
        // Attached before the write, since a spy records only the signals emitted after it was
        // made.
        QSignalSpy replies(&t, &TerminalEmulator::replyOut);
        t.write(c.bytes);
        // One query, one reply: a second one would reach the program as if typed. It is fatal
        // because the next line reads the first entry.
        ASSERT_EQ(replies.count(), 1) << c.name;
        EXPECT_EQ(replies.at(0).at(0).toByteArray(), c.reply) << c.name;
    }
}

// sgr holds just the parameters; the test adds the introducer and the final "m".
struct ColourCase {
    const char* sgr;
    Rgb foreground;
    Rgb background;
};

TEST(TerminalState, ColoursInEveryFormResolve) {
    // Serves as the source of the default palette, so the expected values follow it if its colours
    // change.
    TerminalEmulator palette(1, 1);
    const TerminalColors& p = palette.colors();
    // Indexes from 16 on are a 6 x 6 x 6 cube: 196 - 16 = 180 = 5 x 36, full red with no green or
    // blue; 21 - 16 = 5 is full blue. 232 is the first grey, 8,8,8. The empty field in 38:2::1:2:3
    // must not shift the components, and 300 is cut to 255. In the last case the 9s belong to 58
    // and must not reach the pen, while the 32 after them still counts.
    const std::vector<ColourCase> cases = {
        {"31", p.ansi[1], p.background},
        {"91;42", p.ansi[9], p.ansi[2]},
        {"38;5;196", rgb(0xFF, 0, 0), p.background},
        {"38:5:196", rgb(0xFF, 0, 0), p.background},
        {"38;5;9", p.ansi[9], p.background},
        {"48;5;232", p.foreground, rgb(8, 8, 8)},
        {"48;5;21", p.foreground, rgb(0, 0, 0xFF)},
        {"38;2;1;2;3", rgb(1, 2, 3), p.background},
        {"38:2:1:2:3", rgb(1, 2, 3), p.background},
        {"38:2::1:2:3", rgb(1, 2, 3), p.background},
        {"38;2;300;2;3", rgb(255, 2, 3), p.background},
        {"31;39;44;49", p.foreground, p.background},
        {"38;5", p.foreground, p.background},  // cut short: nothing changes
        {"58:2::9:9:9;32", p.ansi[2], p.background},
    };
    for (const ColourCase& c : cases) {
        TerminalEmulator t(1, 4);
        // Colours are read back from a written cell, so this covers the path from the sequence
        // through the pen to the cell.
        t.write("\x1b[" + QByteArray(c.sgr) + "mx");
        const TerminalCell cell = t.screenCell(0, 0);
        EXPECT_EQ(cell.foreground, c.foreground) << c.sgr;
        EXPECT_EQ(cell.background, c.background) << c.sgr;
    }
}

// Text in the default colours takes them from the palette in place at every read: set
// before the first byte, changed after the text was written, or erased with.
TEST(TerminalState, DefaultColoursFollowThePalette) {
    TerminalEmulator t(2, 10);
    // A copy of the current palette in which just the two default colours are changed; it has no
    // effect until setColors().
    TerminalColors light = t.colors();
    light.foreground = rgb(0x20, 0x20, 0x20);
    light.background = rgb(0xFA, 0xFA, 0xFA);
    t.setColors(light);
    // The erase clears "abc" but leaves the cursor in column 3, so "d" lands there after the reset
    // and column 0 holds an erased blank.
    t.write("ab\x1b[31mc\x1b[2K\x1b[0md");
    EXPECT_EQ(t.screenCell(0, 0).background, light.background);  // erased in red on default
    EXPECT_EQ(t.screenCell(0, 3).foreground, light.foreground);
    EXPECT_EQ(t.screenCell(0, 3).background, light.background);
    EXPECT_EQ(t.screenCell(0, 3).text, "d");
    TerminalColors dark = light;
    dark.foreground = rgb(0xE0, 0xE0, 0xE0);
    dark.background = rgb(0x10, 0x10, 0x10);
    // Nothing is written after this, so the new colours below can come only from looking up the
    // palette at the read.
    t.setColors(dark);
    EXPECT_EQ(t.screenCell(0, 3).foreground, dark.foreground);
    // A cell that was never written follows the palette too.
    EXPECT_EQ(t.screenCell(1, 5).background, dark.background);
}

TEST(TerminalState, CharacterWidths) {
    // Width 0 means no column of its own, as for combining marks and the zero width space; 2 is
    // for CJK, Hangul, fullwidth forms and emoji. U+1F1E6, half of a flag, counts 1 when alone.
    const std::vector<std::pair<char32_t, int>> cases = {
        {U'a', 1},    {0x00AD, 1},  // soft hyphen shows
        {0x0301, 0},  {0x200B, 0},  {0x1160, 0},  {0xE0001, 0},
        {0xFE0F, 0},  {0x4E2D, 2},  {0xAC00, 2},  {0xFF21, 2},
        {0x3000, 2},  {0x20000, 2}, {0x1F600, 2}, {0x231A, 2},  // watch: shown as emoji
        {0x2764, 1},  // heavy heart: shown as text unless asked
        {0x1F1E6, 1}, {0x00E9, 1},  {0x0410, 1},
    };
    for (const auto& [cp, width] : cases)
        EXPECT_EQ(terminalCharWidth(cp), width) << std::hex << quint32(cp);
    // The packed table answers for the first two planes: every code point, each range's first
    // and last included, reads as the ranges say, and past the table too.
    int differ = 0;
    // Stops after five differences: a wrong table could otherwise report a failure for each of the
    // 1,114,112 code points.
    for (char32_t cp = 0; cp <= 0x10FFFF && differ < 5; ++cp) {
        if (terminalCharWidth(cp) != terminalCharWidthFromRanges(cp)) {
            ADD_FAILURE() << "width of " << std::hex << quint32(cp);
            ++differ;
        }
    }
}

// What the program hears of the mouse, for each mode it may ask for. Cells are 0-based
// here and 1-based on the wire.
TEST(TerminalState, MouseModesDecideWhatIsReportedAndHow) {
    using A = TerminalMouseAction;
    using B = TerminalMouseButton;
    // taken is what sendMouse() returns: false leaves the event to the view. It is separate from
    // bytes because an event can be taken with nothing sent, as the end of this test shows.
    struct MouseCase {
        const char* name;
        QByteArray modes;
        A action;
        B button;
        int mods;
        bool taken;
        QByteArray bytes;
    };
    // The event is at row 2, column 4, so 3 and 5 on the wire. The byte form adds 32 to each
    // value: button 0 is a space, column 5 is '%' (37), row 3 is '#' (35); a release sends 3,
    // again '#', and wheel up is 64 + 32, '`'. The 1006 form writes decimal numbers and ends in M
    // for a press, m for a release. Right with all modifiers is 2 + 4 + 8 + 16 = 30; motion adds
    // 32, so a left drag is 32 and motion without a button 35.
    const std::vector<MouseCase> cases = {
        {"no mode: the view keeps the mouse", "", A::Press, B::Left, ModNone, false, ""},
        {"1000: a press, one byte per value", "\x1b[?1000h", A::Press, B::Left, ModNone, true,
         "\x1b[M %#"},
        {"1000: a release does not say which button", "\x1b[?1000h", A::Release, B::Right, ModNone,
         true, "\x1b[M#%#"},
        {"1000: moves are not wanted", "\x1b[?1000h", A::Move, B::Left, ModNone, false, ""},
        {"1000: the wheel", "\x1b[?1000h", A::Press, B::WheelUp, ModNone, true, "\x1b[M`%#"},
        {"1006: a press", "\x1b[?1000;1006h", A::Press, B::Left, ModNone, true, "\x1b[<0;5;3M"},
        {"1006: a release names its button", "\x1b[?1000h\x1b[?1006h", A::Release, B::Middle,
         ModNone, true, "\x1b[<1;5;3m"},
        {"1006: modifiers add to the button", "\x1b[?1000;1006h", A::Press, B::Right,
         ModCtrl | ModAlt | ModShift, true, "\x1b[<30;5;3M"},
        {"1006: wheel down", "\x1b[?1000;1006h", A::Press, B::WheelDown, ModNone, true,
         "\x1b[<65;5;3M"},
        {"1002: a drag", "\x1b[?1002;1006h", A::Move, B::Left, ModNone, true, "\x1b[<32;5;3M"},
        {"1002: no motion without a button", "\x1b[?1002;1006h", A::Move, B::None, ModNone, false,
         ""},
        {"1003: any motion", "\x1b[?1003;1006h", A::Move, B::None, ModNone, true, "\x1b[<35;5;3M"},
        {"a later mode replaces the earlier", "\x1b[?1003h\x1b[?1000h", A::Move, B::None, ModNone,
         false, ""},
        {"resetting any mode stops the reports", "\x1b[?1002h\x1b[?1000l", A::Press, B::Left,
         ModNone, false, ""},
        {"1006 off: back to bytes", "\x1b[?1000;1006h\x1b[?1006l", A::Press, B::Left, ModNone, true,
         "\x1b[M %#"},
        {"a full reset forgets the mouse",
         "\x1b[?1000;1006h\x1b"
         "c",
         A::Press, B::Left, ModNone, false, ""},
    };
    for (const MouseCase& c : cases) {
        TerminalEmulator t(5, 10);
        t.write(c.modes);
        // Attached after the modes are written, so it records just what the mouse event sends.
        QSignalSpy out(&t, &TerminalEmulator::bytesOut);
        EXPECT_EQ(t.sendMouse(c.action, c.button, 2, 4, c.mods), c.taken) << c.name;
        // Joined before comparing, so the test does not depend on how many signals carry the
        // report.
        QByteArray sent;
        for (const auto& args : out)
            sent += args.at(0).toByteArray();
        EXPECT_EQ(sent, c.bytes) << c.name << ": " << sent.toHex().constData();
    }
    // The byte form has no text for a column past 95: the click is the program's, unsent.
    TerminalEmulator wide(5, 200);
    wide.write("\x1b[?1000h");
    QSignalSpy out(&wide, &TerminalEmulator::bytesOut);
    // Column 150 is 151 on the wire, and 151 + 32 = 183 is beyond the 127 that column 95 reaches.
    EXPECT_TRUE(wide.sendMouse(A::Press, B::Left, 0, 150, ModNone));
    EXPECT_EQ(out.count(), 0);
    // Adds the decimal form on top of mode 1000, which stays on; the same click now has a text and
    // is sent.
    wide.write("\x1b[?1006h");
    EXPECT_TRUE(wide.sendMouse(A::Press, B::Left, 0, 150, ModNone));
    // The spy is the one from before, so a count of 1 also confirms that the first click sent
    // nothing late.
    ASSERT_EQ(out.count(), 1);
    EXPECT_EQ(out.at(0).at(0).toByteArray(), QByteArray("\x1b[<0;151;1M"));
}

}  // namespace
}  // namespace varnu
