/*
 * Feeds byte strings to TerminalInputGuard and compares what its sink receives with an expected
 * rendering. One table of inputs serves two tests: the first writes an input whole, the second
 * cuts it at each position and then sends it one byte at a time, expecting the same output. The
 * recorder joins text and sequence calls in the order they arrive, so the comparison also covers
 * where a control lands relative to the sequence it interrupted. A last test drops a half-received
 * string with reset().
 */
#include "platform/TerminalInputGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnu {
namespace {

// Renders what the guard hands on: text as it is, each sequence call between bars, ESC as
// "^[". Text pieces in a row are one (splitting the input may cut a text run).
class Recorder final : public TerminalInputGuard::Sink {
public:
    // Appends with no mark between calls, so "ab" in one call and "a", "b" in two read the same.
    // An ESC in here would mean part of a sequence got out as text.
    void guardedText(QByteArrayView bytes) override {
        EXPECT_FALSE(bytes.contains('\x1b'));
        m_out += bytes.toByteArray();
    }
    // The bars enclose a call, not a sequence: a colour change split in two still arrives in one
    // call and shows as "|^[[...m^[[53m|".
    void guardedSequence(QByteArrayView bytes) override {
        EXPECT_TRUE(bytes.startsWith('\x1b'));
        m_out += '|' + bytes.toByteArray().replace("\x1b", "^[") + '|';
    }
    const QByteArray& out() const { return m_out; }

private:
    QByteArray m_out;
};

struct GuardCase {
    const char* name;
    // A plain literal converts only up to its first NUL, so an input holding \x00 has to be a
    // QByteArrayLiteral.
    QByteArray input;
    QByteArray output;
};

QByteArray params(int count, const QByteArray& separator) {
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += (i > 1 ? separator : "") + QByteArray::number(i);
    return out;
}

// ones(3) is "1;1;1". The count must be at least 1, since chopped(1) needs a byte to drop.
QByteArray ones(int count) {
    return QByteArray("1;").repeated(count).chopped(1);
}

const std::vector<GuardCase>& cases() {
    // The bounds in numbers: params(14) plus 38;2;7;8;9 makes 19 parameters, and a cut after
    // sixteen would split the colour behind its "38;2", so the first piece ends at 14. Of seventy
    // ones, 4 x 16 = 64 survive. Literals such as "\x1b" "7" are split because a hex escape would
    // take the digit as its own.
    static const std::vector<GuardCase> table = {
        {"text and controls pass", "caf\xc3\xa9\r\n\t\x07", "caf\xc3\xa9\r\n\t\x07"},
        {"a sequence within the bounds is unchanged", "a\x1b[38;2;1;2;3mb\x1b[?1049hc",
         "a|^[[38;2;1;2;3m|b|^[[?1049h|c"},
        {"missing and zero parameters stay apart", "\x1b[;5H\x1b[0m\x1b[m",
         "|^[[;5H||^[[0m||^[[m|"},
        {"seventeen colour parameters become two changes",
         "\x1b[38;2;59;66;97;48;2;36;40;59;1;3;4;5;7;9;53mX",
         "|^[[38;2;59;66;97;48;2;36;40;59;1;3;4;5;7;9m^[[53m|X"},
        {"an extended colour is never cut", "\x1b[" + params(14, ";") + ";38;2;7;8;9m",
         "|^[[" + params(14, ";") + "m^[[38;2;7;8;9m|"},
        {"seventeen sub-parameters keep the first sixteen",
         "\x1b[1:2:3:4:5:6:7:8:9:1:2:3:4:5:6:7:8m", "|^[[1:2:3:4:5:6:7:8:9:1:2:3:4:5:6:7m|"},
        {"a colour change past the store keeps four pieces", "\x1b[" + ones(70) + "m",
         "|^[[" + ones(16) + "m^[[" + ones(16) + "m^[[" + ones(16) + "m^[[" + ones(16) + "m|"},
        {"other sequences keep their first sixteen", "\x1b[" + params(20, ";") + "H",
         "|^[[" + params(16, ";") + "H|"},
        {"values are clamped", "\x1b[99999999999999999999;70000A", "|^[[65535;65535A|"},
        {"controls inside a sequence act where they stand", QByteArrayLiteral("\x1b[1\n2\x00\x7fm"),
         "\n|^[[12m|"},
        {"ESC restarts and CAN abandons a sequence", "\x1b[1\x1b[2m\x1b[3\x18m", "|^[[2m|m"},
        {"a byte that cannot continue a sequence ends it", "\x1b[1<2mX", "2mX"},
        {"too many leader or intermediate bytes drop the sequence",
         "\x1b[???1h\x1b[1   q\x1b(((Bok", "ok"},
        {"an escape's intermediates end where a CSI or string opens", "\x1b#[3b\x1b(]0;t\x07",
         "|^[[3b||^[]0;t^[\\|"},
        {"escape sequences pass whole",
         "\x1b"
         "7\x1b"
         "8\x1b(B\x1b#8\x1b"
         "c\x1bM",
         "|^[7||^[8||^[(B||^[#8||^[c||^[M|"},
        {"OSC passes whole once ended, by BEL or ST", "\x1b]2;title\x07\x1b]0;x\x1b\\",
         "|^[]2;title^[\\||^[]0;x^[\\|"},
        {"DCS passes whole", "\x1bP$qm\x1b\\", "|^[P$qm^[\\|"},
        {"controls inside a string act, outside it", "\x1b]2;a\nb\x07", "\n|^[]2;ab^[\\|"},
        {"a string cut by another sequence is dropped", "\x1b]2;t\x1b[1mX", "|^[[1m|X"},
        {"a string over the cap is dropped to its end",
         "\x1b]2;" + QByteArray(TerminalInputGuard::kMaxStringBytes + 1, 'a') + "\x07" + "after",
         "after"},
        {"APC, PM and SOS are dropped, controls and all",
         "\x1b_Gf=1;\nAAAA\x1b\\x\x1b^pm\x07still\x1b\\y\x1bXsos\x1b\\z", "xyz"},
    };
    return table;
}

TEST(TerminalInputGuard, HandsOnBoundedWholeSequences) {
    for (const GuardCase& c : cases()) {
        TerminalInputGuard guard;
        Recorder sink;
        guard.write(c.input, sink);
        EXPECT_EQ(sink.out(), c.output) << c.name;
    }
}

// The state carries across writes: a cut at any byte, or a byte at a time, changes nothing.
TEST(TerminalInputGuard, CutsAtEveryByteGiveTheSameOutput) {
    for (const GuardCase& c : cases()) {
        // Runs to size() inclusive, so an empty first write and an empty second one are tried too.
        for (qsizetype at = 0; at <= c.input.size(); ++at) {
            TerminalInputGuard guard;
            Recorder sink;
            guard.write(QByteArrayView(c.input).first(at), sink);
            guard.write(QByteArrayView(c.input).sliced(at), sink);
            ASSERT_EQ(sink.out(), c.output) << c.name << " cut at " << at;
        }
        TerminalInputGuard guard;
        Recorder sink;
        for (char b : c.input)
            guard.write(QByteArrayView(&b, 1), sink);
        EXPECT_EQ(sink.out(), c.output) << c.name << " byte by byte";
    }
}

TEST(TerminalInputGuard, ResetForgetsASequenceInProgress) {
    TerminalInputGuard guard;
    Recorder sink;
    // The string has no terminator: without the reset, "text" would be taken as more of it and
    // nothing would come out.
    guard.write("\x1b]2;never ended", sink);
    guard.reset();
    guard.write("text", sink);
    EXPECT_EQ(sink.out(), "text");
}

}  // namespace
}  // namespace varnu
