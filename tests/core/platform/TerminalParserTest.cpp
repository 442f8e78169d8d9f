/*
 * Feeds byte strings to TerminalParser and compares the calls its handler gets with an expected
 * rendering. The recorder turns decoded code points, controls, parameter lists and string payloads
 * back into bytes close to the input, so a table entry shows directly what was kept, clamped or
 * dropped. The same table is run with whole writes, with a cut at each position and byte by byte,
 * which also splits UTF-8 characters and parameters across writes. A last test drops a
 * half-received string with reset().
 */
#include "platform/TerminalParser.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

namespace varnu {
namespace {

// Renders what the parser hands on: text re-encoded as UTF-8, controls as they are (a C1
// control as "<85>"), each sequence or string between bars with ESC as "^[". Text pieces in
// a row are one (a cut may split a run).
class Recorder final : public TerminalParser::Handler {
public:
    // Code points above U+FFFF go through QString as surrogate pairs and come out as four UTF-8
    // bytes again. A call with no text counts as a failure.
    void text(const char32_t* codepoints, int count) override {
        EXPECT_GT(count, 0);
        m_out += QString::fromUcs4(codepoints, count).toUtf8();
    }
    // A C1 code is spelled out because its raw byte would look like broken UTF-8 in the output:
    // U+0085 becomes "<85>", while a carriage return stays "\r".
    void control(char32_t code) override {
        if (code < 0x20)
            m_out += char(code);
        else
            m_out += '<' + QByteArray::number(quint32(code), 16) + '>';
    }
    // The intermediates are taken by count, so nothing relies on a NUL after them: ESC ( B gives
    // "|^[(B|".
    void escape(const TerminalParser::Sequence& s) override {
        m_out +=
            "|^[" + QByteArray(s.intermediates.data(), s.intermediateCount) + char(s.final) + '|';
    }
    // Puts the parts back in the order they have on the wire: leader, parameters with their
    // separators, intermediates, final byte.
    void csi(const TerminalParser::Sequence& s) override {
        EXPECT_LE(s.count, TerminalParser::kMaxParams);
        m_out += "|^[[";
        // A zero leader means the sequence had none.
        if (s.leader)
            m_out += char(s.leader);
        for (int i = 0; i < s.count; ++i) {
            const int v = s.params[std::size_t(i)];
            EXPECT_LE(v, TerminalParser::kMaxParamValue);
            // A negative value stands for a parameter left out and prints nothing, so "^[[;5H"
            // stays distinct from "^[[0;5H". No parameters and one missing parameter both read
            // "^[[m".
            if (v >= 0)
                m_out += QByteArray::number(v);
            // sub[i] describes the separator after parameter i, so the last parameter has none to
            // print. With 4:3, sub[0] is set and gives the colon.
            if (i + 1 < s.count)
                m_out += s.sub[std::size_t(i)] ? ':' : ';';
        }
        m_out += QByteArray(s.intermediates.data(), s.intermediateCount) + char(s.final) + '|';
    }
    // The introducer and the ST are written here, not taken from the data, so strings ended by BEL
    // and by ST read alike. A terminator left in the payload would show up as extra bytes.
    void osc(QByteArrayView data) override { m_out += "|^[]" + data.toByteArray() + "^[\\|"; }
    void dcs(QByteArrayView data) override { m_out += "|^[P" + data.toByteArray() + "^[\\|"; }
    const QByteArray& out() const { return m_out; }

private:
    QByteArray m_out;
};

struct ParserCase {
    const char* name;
    QByteArray input;
    QByteArray output;
};

QByteArray params(int count, const QByteArray& separator) {
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += (i > 1 ? separator : "") + QByteArray::number(i);
    return out;
}

// ones(3) is "1;1;1"; the count must be at least 1 for chopped(1) to have a byte to drop.
QByteArray ones(int count) {
    return QByteArray("1;").repeated(count).chopped(1);
}

const std::vector<ParserCase>& cases() {
    // How bad UTF-8 is counted: C0 cannot start a character, so C0 AF gives two U+FFFD, one per
    // byte. ED A0 80 (the surrogate U+D800) and F4 90 80 80 (U+110000, past the last code point)
    // have a valid shape and give one each. A character cut short gives one, and the byte that cut
    // it still acts. U+009B sent as UTF-8 is a control and opens no sequence. Parameters past
    // sixteen are dropped here, not moved to a second sequence.
    static const std::vector<ParserCase> table = {
        {"text and controls pass", "caf\xc3\xa9\r\n\t\x07", "caf\xc3\xa9\r\n\t\x07"},
        {"a sequence within the bounds is unchanged", "a\x1b[38;2;1;2;3mb\x1b[?1049hc",
         "a|^[[38;2;1;2;3m|b|^[[?1049h|c"},
        {"missing and zero parameters stay apart", "\x1b[;5H\x1b[0m\x1b[m",
         "|^[[;5H||^[[0m||^[[m|"},
        {"a seventeenth colour parameter is dropped",
         "\x1b[38;2;59;66;97;48;2;36;40;59;1;3;4;5;7;9;53mX",
         "|^[[38;2;59;66;97;48;2;36;40;59;1;3;4;5;7;9m|X"},
        {"seventeen sub-parameters keep the first sixteen",
         "\x1b[1:2:3:4:5:6:7:8:9:1:2:3:4:5:6:7:8m", "|^[[1:2:3:4:5:6:7:8:9:1:2:3:4:5:6:7m|"},
        {"a long colour change keeps its first sixteen", "\x1b[" + ones(70) + "m",
         "|^[[" + ones(16) + "m|"},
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
         "\x1b]2;" + QByteArray(TerminalParser::kMaxStringBytes + 1, 'a') + "\x07" + "after",
         "after"},
        {"APC, PM and SOS are dropped, controls and all",
         "\x1b_Gf=1;\nAAAA\x1b\\x\x1b^pm\x07still\x1b\\y\x1bXsos\x1b\\z", "xyz"},
        {"UTF-8 decodes, bad bytes become U+FFFD each",
         "\xe4\xb8\xad\xf0\x9f\x98\x80|\xff|\x80|\xc0\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\x9b",
         "\xe4\xb8\xad\xf0\x9f\x98\x80|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd\xef\xbf\xbd|"
         "\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd"},
        {"a character cut short by a control or an escape is one U+FFFD",
         "\xe4\xb8\r\xe4\x1b[1mA\xc3"
         "B",
         "\xef\xbf\xbd\r\xef\xbf\xbd|^[[1m|A\xef\xbf\xbd"
         "B"},
        {"C1 controls sent as UTF-8 act as controls",
         "a\xc2\x85"
         "b\xc2\x9b",
         "a<85>b<9b>"},
        {"leader, intermediates and missing parameters reach the handler",
         "\x1b[>c\x1b[?1;2h\x1b[2 q\x1b[1\"q\x1b[!p", "|^[[>c||^[[?1;2h||^[[2 q||^[[1\"q||^[[!p|"},
    };
    return table;
}

TEST(TerminalParser, HandsOnBoundedWholeSequences) {
    for (const ParserCase& c : cases()) {
        // A new parser per case, so an input that ends inside a sequence cannot affect the next
        // one.
        TerminalParser parser;
        Recorder sink;
        parser.write(c.input, sink);
        EXPECT_EQ(sink.out(), c.output) << c.name;
    }
}

// The state carries across writes: a cut at any byte, or a byte at a time, changes nothing.
TEST(TerminalParser, CutsAtEveryByteGiveTheSameOutput) {
    for (const ParserCase& c : cases()) {
        // Runs to size() inclusive, which also tries an empty first and an empty second write.
        for (qsizetype at = 0; at <= c.input.size(); ++at) {
            TerminalParser parser;
            Recorder sink;
            parser.write(QByteArrayView(c.input).first(at), sink);
            parser.write(QByteArrayView(c.input).sliced(at), sink);
            // The assertion ends the test at the first bad cut, since the neighbouring cuts would
            // mostly repeat the same failure.
            ASSERT_EQ(sink.out(), c.output) << c.name << " cut at " << at;
        }
        TerminalParser parser;
        Recorder sink;
        for (char b : c.input)
            parser.write(QByteArrayView(&b, 1), sink);
        EXPECT_EQ(sink.out(), c.output) << c.name << " byte by byte";
    }
}

TEST(TerminalParser, ResetForgetsASequenceInProgress) {
    TerminalParser parser;
    Recorder sink;
    // The string has no terminator: without the reset, "text" would be swallowed as its
    // continuation.
    parser.write("\x1b]2;never ended", sink);
    parser.reset();
    parser.write("text", sink);
    EXPECT_EQ(sink.out(), "text");
}

}  // namespace
}  // namespace varnu
