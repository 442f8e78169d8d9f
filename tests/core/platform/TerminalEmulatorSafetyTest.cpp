// Output no program should send, and that a `cat` of the wrong file sends anyway: the
// emulator survives it (the sanitizers watch), keeps its cursor on the grid and goes on
// drawing what follows.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>
#include <vector>

#include "platform/TerminalEmulator.h"

namespace varnu {
namespace {

void expectCursorOnGrid(const TerminalEmulator& t, const std::string& where) {
    EXPECT_GE(t.cursorRow(), 0) << where;
    EXPECT_LT(t.cursorRow(), t.rows()) << where;
    EXPECT_GE(t.cursorCol(), 0) << where;
    EXPECT_LT(t.cursorCol(), t.cols()) << where;
}

// More parameters than are kept: the bound holds and the colour change still applies.
TEST(TerminalEmulatorSafety, ManyParametersAreBoundedAndAColourChangeStillApplies) {
    TerminalEmulator t(4, 20);
    t.write("\x1b[38;2;59;66;97;48;2;36;40;59;1;3;4;5;7;9;53mX\x1b[0m");
    const TerminalCell x = t.screenCell(0, 0);
    EXPECT_EQ(x.text, "X");
    EXPECT_EQ(x.foreground, rgb(59, 66, 97));
    EXPECT_EQ(x.background, rgb(36, 40, 59));
    EXPECT_TRUE(x.bold && x.italic && x.underline && x.inverse && x.strike);

    t.write("\x1b[1:2:3:4:5:6:7:8:9:1:2:3:4:5:6:7:8mY\x1b[" + QByteArray(200, ';') + "HZ");
    EXPECT_EQ(t.lineText(t.historySize()), "ZY");
}

// A scroll region set on a taller grid was kept past the new bottom: the next scroll moved
// a negative amount of memory.
TEST(TerminalEmulatorSafety, AScrollRegionDoesNotOutliveAShrink) {
    const std::vector<QByteArray> scrolls = {"a\nb\nc\n",
                                             "\x1b[S",
                                             "\x1b[T",
                                             "\x1b"
                                             "D",
                                             "\x1bM",
                                             "\x1b[L",
                                             "\x1b[M"};
    for (int rows : {1, 2, 3}) {
        for (const QByteArray& scroll : scrolls) {
            const std::string where = std::to_string(rows) + " rows, " + scroll.toHex().data();
            TerminalEmulator t(24, 80);
            t.write("\x1b[5;10r");
            t.resize(rows, 80);
            t.write(scroll);
            expectCursorOnGrid(t, where);
            // The region is the whole grid again: lines scroll off the top.
            t.write("\x1b[H1\r\n2\r\n3\r\n4\r\n5");
            EXPECT_EQ(t.lineText(t.historySize() + rows - 1), "5") << where;
        }
    }
    // The same for left and right margins and a narrower grid.
    TerminalEmulator t(10, 40);
    t.write("\x1b[?69h\x1b[20;30s");
    t.resize(10, 8);
    t.write("\x1b[5;1H\x1b[2@\x1b[3P\x1b[S\x1b[T\x1b['}\x1b['~abcdefghij");
    expectCursorOnGrid(t, "margins");
}

// The cursor sat on row 25 of 49 when the grid shrank to 24: it must land on the grid, and
// line operations there must stay inside it.
TEST(TerminalEmulatorSafety, TheCursorStaysOnAShrunkGrid) {
    TerminalEmulator t(24, 80);
    t.resize(49, 80);
    t.write("\x1b[26Hx\x1b[r");
    t.resize(24, 80);
    expectCursorOnGrid(t, "after resize");
    t.write("\x1b[J\x1b#6y");
    expectCursorOnGrid(t, "after erase");
    EXPECT_EQ(t.screenCell(t.cursorRow(), t.cursorCol() - 1).text, "y");
}

// Shrinking pushes lines above the cursor into the history, never the cursor's own line
// (which would leave the cursor above the grid, writing there).
TEST(TerminalEmulatorSafety, ShrinkingKeepsTheCursorLine) {
    TerminalEmulator t(10, 16);
    t.write("a\r\nb\r\nc\x1b[H");
    t.resize(2, 16);
    EXPECT_EQ(t.historySize(), 0);
    EXPECT_EQ(t.screenText(), "a\nb");
    t.write("x");
    EXPECT_EQ(t.screenText(), "x\nb");
    EXPECT_EQ(t.cursorRow(), 0);
    EXPECT_EQ(t.cursorCol(), 1);
    t.write("\x1b[2;1H");  // from the lower row one line goes
    t.resize(1, 16);
    EXPECT_EQ(t.historySize(), 1);
    EXPECT_EQ(t.screenText(), "b");
}

// A cursor saved on a bigger grid comes back past the edge of the smaller one.
TEST(TerminalEmulatorSafety, ARestoredCursorLandsOnTheGrid) {
    const std::vector<QByteArray> restores = {
        "\x1b"
        "8",
        "\x1b[?1048l", "\x1b[?1049l"};
    for (const QByteArray& restore : restores) {
        TerminalEmulator t(40, 80);
        t.write(
            "\x1b[30;70H\x1b"
            "7\x1b[?1048h");
        t.resize(10, 20);
        t.write(restore + "\x1b[1K\x1b#6\x1b#3z\x1b[J");
        expectCursorOnGrid(t, restore.toHex().toStdString());
        EXPECT_TRUE(t.screenText().contains('z')) << restore.toHex().data();
    }
}

// A repeat with nothing to repeat, or after a zero-width character, must not loop; control
// characters sent as UTF-8 act as controls and never move the cursor left of the first
// column, where a tab stop would then be set before the table.
TEST(TerminalEmulatorSafety, RepeatsAndControlCharactersInTextStayBounded) {
    TerminalEmulator t(3, 10);
    t.write("\x1b[5b\xe2\x80\x8b\x1b[3b");  // nothing yet, then a zero-width space
    t.write("\r\nx\x1b[3b");
    EXPECT_EQ(t.lineText(1), "xxxx");
    QSignalSpy replies(&t, &TerminalEmulator::replyOut);
    t.write("\r\nab\xc2\x85\xc2\x85\xc2\x85\x1b[6n\x1bHX");
    ASSERT_EQ(replies.count(), 1);
    EXPECT_EQ(replies.at(0).at(0).toByteArray(), QByteArray("\x1b[3;1R"));
    EXPECT_EQ(t.screenCell(2, 0).text, "X");
    // A control character printed last has a width of -1: nothing to repeat either.
    t.write("\r\n\xc2\x85\x1b[4b");
    expectCursorOnGrid(t, "after repeating a control character");
}

// Answers waited for the next key and went out glued to it, from an unbounded buffer. They
// go out as soon as the output holding the queries is parsed, all of it together.
TEST(TerminalEmulatorSafety, AnswersGoOutAtOnceAndAloneFromTheKeys) {
    TerminalEmulator t(24, 80);
    QSignalSpy replies(&t, &TerminalEmulator::replyOut);
    QSignalSpy typed(&t, &TerminalEmulator::bytesOut);
    t.write("\x1b[c\x1b[4;1H\x1b[6n");
    ASSERT_EQ(replies.count(), 1);
    EXPECT_EQ(replies.at(0).at(0).toByteArray(), QByteArray("\x1b[?1;2c\x1b[4;1R"));
    t.write("\x1b[1;31m\x1bP$qm\x1b\\");
    ASSERT_EQ(replies.count(), 2);
    EXPECT_EQ(replies.at(1).at(0).toByteArray(), QByteArray("\x1bP1$r1;31m\x1b\\"));
    // A query for a setting nobody reports, or for bytes that are no setting at all.
    t.write("\x1bP$qx\x1b\\\x1bP$q\x80\xff\x1b\\");
    ASSERT_EQ(replies.count(), 3);
    EXPECT_EQ(replies.at(2).at(0).toByteArray(), QByteArray("\x1bP0$r\x1b\\\x1bP0$r\x1b\\"));
    EXPECT_EQ(typed.count(), 0);
    t.sendChar(U'f', ModNone);
    ASSERT_EQ(typed.count(), 1);
    EXPECT_EQ(typed.at(0).at(0).toByteArray(), QByteArray("f"));

    // Many questions in one burst: every answer, in order, none held back.
    replies.clear();
    QByteArray burst;
    for (int i = 0; i < 5000; ++i)
        burst += "\x1b[c";
    t.feed(burst);
    t.drainQueue();
    ASSERT_EQ(replies.count(), 1);
    EXPECT_EQ(replies.at(0).at(0).toByteArray(), QByteArray("\x1b[?1;2c").repeated(5000));
}

TEST(TerminalEmulatorSafety, UnknownAndOverlongStringsShowNothing) {
    TerminalEmulator t(3, 30);
    t.write("a\x1b_Gf=100;AAAA\x1b\\b\x1b^secret\x1b\\c\x1b]2;" + QByteArray(10000, 't') + "\x07" +
            "d");
    EXPECT_EQ(t.lineText(0), "abcd");
    EXPECT_TRUE(t.title().isEmpty());
}

}  // namespace
}  // namespace varnu
