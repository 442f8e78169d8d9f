#include "platform/TerminalEmulator.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include "platform/TurnBudget.h"
#include "support/DevServerFixture.h"

namespace varnu {
namespace {

struct ScreenCase {
    const char* name;
    QByteArray bytes;
    QString screen;  // expected screen text, rows joined by "\n", trailing blank rows dropped
};

QString trimmedScreen(const TerminalEmulator& t) {
    QString s = t.screenText();
    while (s.endsWith('\n'))
        s.chop(1);
    return s;
}

TEST(TerminalEmulator, ByteSequencesProduceTheExpectedScreens) {
    const std::vector<ScreenCase> cases = {
        {"plain text and newline", "hello\r\nworld", "hello\nworld"},
        {"carriage return overwrites", "abcdef\rXY", "XYcdef"},
        {"backspace and erase to end", "abcdef\b\b\x1b[K", "abcd"},
        {"cursor addressing", "\x1b[3;5Hx\x1b[1;1Hy", "y\n\n    x"},
        {"erase display and home (snapshot prefix)", "old\r\ntext\x1b[2J\x1b[3J\x1b[Hnew", "new"},
        {"utf-8 split across writes is one character", "caf\xc3\xa9", "café"},
        {"combining mark stays with its base", "e\xcc\x81x", "e\u0301x"},
        {"wide character takes two cells", "\xe4\xb8\xad|", "中|"},
        {"tab stops every 8 columns", "a\tb", "a       b"},
        {"line wrap at the right margin", "0123456789ABCDEFGHIJ", "0123456789\nABCDEFGHIJ"},
        {"insert and delete characters", "abcd\x1b[2D\x1b[@X\x1b[P", "abXd"},
        {"scroll region", "1\r\n2\r\n3\r\n4\x1b[1;2r\x1b[1;1H\x1b[M", "2\n\n3\n4"},
        {"alternate screen restores the main one", "main\x1b[?1049hALT\x1b[?1049l", "main"},
        {"unknown sequences are ignored",
         "a\x1b[?9999hb\x1b]52;c;?\x07"
         "c",
         "abc"},
    };
    for (const auto& c : cases) {
        TerminalEmulator t(6, 10);
        if (QByteArray(c.name).startsWith("utf-8")) {
            t.write(c.bytes.left(4));
            t.write(c.bytes.mid(4));
        } else {
            t.write(c.bytes);
        }
        EXPECT_EQ(trimmedScreen(t), c.screen) << c.name;
    }
}

TEST(TerminalEmulator, AttributesAndColoursResolveAgainstThePalette) {
    TerminalEmulator t(3, 20);
    TerminalColors colors = t.colors();
    colors.ansi[1] = qRgb(0xCD, 0x31, 0x31);
    colors.foreground = qRgb(1, 2, 3);
    colors.background = qRgb(4, 5, 6);
    t.setColors(colors);
    t.write(
        "\x1b[1;3;4;7;9;31mA\x1b[0m"       // bold italic underline inverse strike red
        "\x1b[38;5;196mB"                  // 256-colour index 196
        "\x1b[38;2;10;20;30;48;2;1;1;1mC"  // true colour fg and bg
        "\x1b[0mD");
    const TerminalCell a = t.screenCell(0, 0);
    EXPECT_TRUE(a.bold && a.italic && a.underline && a.inverse && a.strike);
    EXPECT_EQ(a.foreground, qRgb(0xCD, 0x31, 0x31));
    EXPECT_EQ(t.screenCell(0, 1).foreground, qRgb(0xFF, 0x00, 0x00));
    const TerminalCell c = t.screenCell(0, 2);
    EXPECT_EQ(c.foreground, qRgb(10, 20, 30));
    EXPECT_EQ(c.background, qRgb(1, 1, 1));
    EXPECT_FALSE(c.defaultBackground);
    const TerminalCell d = t.screenCell(0, 3);
    EXPECT_FALSE(d.bold);
    EXPECT_EQ(d.foreground, qRgb(1, 2, 3));
    EXPECT_EQ(d.background, qRgb(4, 5, 6));
    EXPECT_TRUE(d.defaultBackground);

    // A palette change recolours text already on screen.
    colors.ansi[1] = qRgb(0xF1, 0x4C, 0x4C);
    t.setColors(colors);
    EXPECT_EQ(t.screenCell(0, 0).foreground, qRgb(0xF1, 0x4C, 0x4C));
}

// Erased cells take the pen's background and attributes at the moment of the erase: after a
// colour change, after a reset and after the grid grows wider.
TEST(TerminalEmulator, ErasedCellsTakeThePenOfTheirMoment) {
    TerminalEmulator t(3, 8);
    TerminalColors colors = t.colors();
    colors.ansi[1] = qRgb(0xAA, 0, 0);
    colors.ansi[4] = qRgb(0, 0, 0xAA);
    t.setColors(colors);
    const auto backgrounds = [&t](int row) {
        QList<QRgb> out;
        for (int col = 0; col < t.cols(); ++col)
            out << (t.screenCell(row, col).defaultBackground ? QRgb(0)
                                                             : t.screenCell(row, col).background);
        return out;
    };
    t.write("\x1b[41m\x1b[1;1H\x1b[2K");                 // row 0 red
    t.write("\x1b[44m\x1b[2;1H\x1b[2K");                 // row 1 blue
    t.write("\x1b[0m\x1b[3;1Habcdefgh\x1b[3;4H\x1b[K");  // row 2: "abc", the rest default
    EXPECT_EQ(backgrounds(0), QList<QRgb>(8, qRgb(0xAA, 0, 0)));
    EXPECT_EQ(backgrounds(1), QList<QRgb>(8, qRgb(0, 0, 0xAA)));
    EXPECT_EQ(backgrounds(2), QList<QRgb>(8, QRgb(0)));
    EXPECT_EQ(t.screenText(), QStringLiteral("\n\nabc"));

    t.resize(3, 12);
    t.write("\x1b[41m\x1b[2J");
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(backgrounds(row), QList<QRgb>(12, qRgb(0xAA, 0, 0))) << row;
    t.write("\x1b[0;1m\x1b[1;3H\x1b[1K");
    EXPECT_EQ(backgrounds(0).mid(0, 3), QList<QRgb>(3, QRgb(0)));
    EXPECT_EQ(backgrounds(0).mid(3), QList<QRgb>(9, qRgb(0xAA, 0, 0)));
}

TEST(TerminalEmulator, WideCharacterSecondHalfHasWidthZero) {
    TerminalEmulator t(2, 10);
    t.write("\xe4\xb8\xad");
    EXPECT_EQ(t.screenCell(0, 0).width, 2);
    EXPECT_EQ(t.screenCell(0, 1).width, 0);
}

TEST(TerminalEmulator, ScrollbackKeepsAtLeastTenThousandLinesAndDropsTheOldest) {
    TerminalEmulator t(5, 20);
    EXPECT_GE(t.scrollbackLimit(), 10000);
    QByteArray out;
    for (int i = 0; i < 10010; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    t.write(out);
    EXPECT_EQ(t.historySize(), 10000);
    // 10,006 lines scrolled off (5 rows, the last one empty): the oldest kept is line 6.
    EXPECT_EQ(t.lineText(0), "line 6");
    EXPECT_EQ(t.lineText(t.historySize() - 1), "line 10005");
    EXPECT_EQ(t.lineText(t.historySize()), "line 10006");
}

TEST(TerminalEmulator, HistoryKeepsColoursWideCharsAndCombiningMarks) {
    TerminalEmulator t(2, 10);
    t.write(
        "\x1b[32mg\x1b[0m\xe4\xb8\xad"
        "e\xcc\x81\r\nx\r\ny\r\n");
    ASSERT_GE(t.historySize(), 1);
    const auto cells = t.line(0);
    EXPECT_EQ(cells[0].foreground, t.colors().ansi[2]);
    EXPECT_EQ(cells[1].width, 2);
    EXPECT_EQ(cells[2].width, 0);
    EXPECT_EQ(cells[3].text, QString("e\u0301"));
    EXPECT_EQ(t.lineText(0), QString("g中e\u0301"));
}

// A line read into a buffer that held another line is the line as a fresh read gives it:
// nothing of the cell before (its text, a combining mark, a wide character's width, a
// colour) stays behind, from the history, the screen, past either end, or after a resize.
TEST(TerminalEmulator, ALineReadIntoAKeptBufferIsTheLineReadAfresh) {
    TerminalEmulator t(3, 12, 100);
    t.write(
        "\x1b[1;31mlong text\x1b[0m here\r\n"
        "\xe4\xb8\xad\xe6\x96\x87"
        "e\xcc\x81\xcc\x82\x1b[7m inv \x1b[0m\r\n"
        "\xf0\x9f\x99\x82\x1b[44m \x1b[0m\xef\xbb\xbf|x\r\n"
        "\r\n"
        "\x1b[4;9mab\x1b[0m  cd");
    ASSERT_GT(t.historySize(), 1);
    std::vector<TerminalCell> kept;
    const auto readAll = [&](const std::vector<int>& order) {
        for (int index : order) {
            SCOPED_TRACE(index);
            t.readLine(index, kept);
            EXPECT_EQ(kept, t.line(index));
        }
    };
    const int last = t.lineCount() - 1;
    readAll({0, 1, 2, 3, last, 1, 0, 2, -1, last + 1, 0, last, 3, 1});
    t.resize(2, 5);  // fewer columns: the kept buffer is longer than a line
    readAll({0, t.lineCount() - 1, 1, 0});
    t.resize(4, 20);
    readAll({0, 2, t.lineCount() - 1, 1});
}

TEST(TerminalEmulator, EraseScrollbackSequenceEmptiesTheHistory) {
    TerminalEmulator t(2, 10);
    t.write("a\r\nb\r\nc\r\nd\r\n");
    ASSERT_GT(t.historySize(), 0);
    t.write("\x1b[2J\x1b[3J\x1b[H");
    EXPECT_EQ(t.historySize(), 0);
    // Cut between two writes (a slice boundary), the sequence still erases.
    t.write("a\r\nb\r\nc\r\nd\r\n");
    ASSERT_GT(t.historySize(), 0);
    t.write("x\x1b[");
    t.write("3");
    t.write("Jy");
    EXPECT_EQ(t.historySize(), 0);
    EXPECT_TRUE(t.screenText().contains("xy"));
}

TEST(TerminalEmulator, ResizeReportsNewGridAndKeepsContent) {
    TerminalEmulator t(4, 10);
    t.write("one\r\ntwo\r\nthree\r\nfour");
    t.resize(2, 12);
    EXPECT_EQ(t.rows(), 2);
    EXPECT_EQ(t.cols(), 12);
    EXPECT_EQ(t.screenText(), "three\nfour");
    EXPECT_EQ(t.lineText(0), "one");
    t.resize(4, 12);  // lines come back from the history
    EXPECT_EQ(t.screenText(), "one\ntwo\nthree\nfour");
}

TEST(TerminalEmulator, AlternateScreenIsReportedAndPushesNoHistory) {
    TerminalEmulator t(3, 10);
    t.write("\x1b[?1049h");
    EXPECT_TRUE(t.altScreen());
    t.write("1\r\n2\r\n3\r\n4\r\n5\r\n");
    EXPECT_EQ(t.historySize(), 0);
    t.write("\x1b[?1049l");
    EXPECT_FALSE(t.altScreen());
}

TEST(TerminalEmulator, KeysEncodeAsXtermSequences) {
    struct KeyCase {
        TerminalKey key;
        int mods;
        int fn;
        QByteArray bytes;
    };
    const std::vector<KeyCase> cases = {
        {TerminalKey::Enter, ModNone, 0, "\r"},
        {TerminalKey::Backspace, ModNone, 0, "\x7f"},
        {TerminalKey::Up, ModNone, 0, "\x1b[A"},
        {TerminalKey::Left, ModCtrl, 0, "\x1b[1;5D"},
        {TerminalKey::Delete, ModNone, 0, "\x1b[3~"},
        {TerminalKey::Function, ModNone, 1, "\x1bOP"},
        {TerminalKey::Function, ModNone, 5, "\x1b[15~"},
        {TerminalKey::Tab, ModShift, 0, "\x1b[Z"},
        // Modifiers as xterm has them by default: no "ESC [ code ; m u" forms.
        {TerminalKey::Enter, ModShift, 0, "\r"},
        {TerminalKey::Enter, ModCtrl, 0, "\r"},
        {TerminalKey::Enter, ModAlt, 0, "\x1b\r"},
        {TerminalKey::Backspace, ModCtrl, 0, "\x08"},
        {TerminalKey::Backspace, ModCtrl | ModAlt, 0, "\x1b\x08"},
        {TerminalKey::Tab, ModCtrl, 0, "\t"},
        {TerminalKey::Tab, ModShift | ModAlt, 0, "\x1b\x1b[Z"},
        {TerminalKey::Escape, ModShift, 0, "\x1b"},
        {TerminalKey::Up, ModAlt, 0, "\x1b[1;3A"},
        {TerminalKey::Function, ModShift, 1, "\x1b[1;2P"},
    };
    for (const auto& c : cases) {
        TerminalEmulator t(2, 10);
        QSignalSpy spy(&t, &TerminalEmulator::bytesOut);
        t.sendKey(c.key, c.mods, c.fn);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toByteArray(), c.bytes) << c.bytes.toHex().constData();
    }
    TerminalEmulator t(2, 10);
    QSignalSpy spy(&t, &TerminalEmulator::bytesOut);
    t.sendChar(U'c', ModCtrl);
    t.sendText(QStringLiteral("é"), ModAlt);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), QByteArray("\x03"));
    EXPECT_EQ(spy.at(1).at(0).toByteArray(), QByteArray("\x1b\xc3\xa9"));
    // Application cursor mode changes the arrows.
    t.write("\x1b[?1h");
    t.sendKey(TerminalKey::Up, ModNone);
    EXPECT_EQ(spy.at(2).at(0).toByteArray(), QByteArray("\x1bOA"));
    // Ctrl with a character that has no control character leaves it as it is.
    t.sendChar(U'é', ModCtrl);
    EXPECT_EQ(spy.at(3).at(0).toByteArray(), QByteArray("\xc3\xa9"));
}

TEST(TerminalEmulator, PasteIsBracketedOnlyWhenAskedAndCannotCloseTheBracketEarly) {
    TerminalEmulator t(2, 10);
    QSignalSpy spy(&t, &TerminalEmulator::bytesOut);
    t.paste("ls\nrm");
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), QByteArray("ls\rrm"));
    t.write("\x1b[?2004h");
    t.paste("a\x1b[201~b\r\n");
    EXPECT_EQ(spy.at(1).at(0).toByteArray(), QByteArray("\x1b[200~ab\r\x1b[201~"));
}

// A paste is text, never keys: nothing in it may end the bracketed paste early (the shell
// would run what follows as typed) or edit the command line (^U wipes it, an escape starts a
// key). Markers removed one pass at a time rebuilt the marker around them.
TEST(TerminalEmulator, PastedTextCarriesNoControlsAndExactlyOneEndMarker) {
    QString deep = QStringLiteral("\x1b[201~");
    for (int i = 0; i < 200; ++i)  // each marker hides inside the next one
        deep = QStringLiteral("\x1b[20") + deep +
               (i % 2 ? QStringLiteral("1~") : QStringLiteral("0~"));
    struct Case {
        const char* name;
        QString pasted;
        QByteArray sent;  // between the markers
    };
    const Case cases[] = {
        {"an end marker nested in another, then ^U",
         QStringLiteral("ls \x1b[20\x1b[201~1~\x15 touch FILE\n"), "ls  touch FILE\r"},
        {"a start marker nested in another", QStringLiteral("\x1b[20\x1b[200~0~rm"), "rm"},
        {"a marker closed by the tail of another",
         QStringLiteral("a\x1b[201\x1b[201~~b\x1b[200\x1b[201~~c"), "abc"},
        {"markers nested 200 deep", QStringLiteral("echo ") + deep + QStringLiteral("x"), "echo x"},
        {"a marker split by a control character",
         QStringLiteral("\x1b[2\x03"
                        "01~x"),
         "[201~x"},
        {"escape and C0 controls but tab and the line breaks",
         QStringLiteral("a\x1b\x01\x03\x08\x15\x1a\x00"
                        "b\tc"),
         "ab\tc"},
        {"C1 controls, the 8-bit CSI among them",
         QStringLiteral("a\u009b201~\u0085b\u009dc\u00a0\u00e9"), "a201~bc\xc2\xa0\xc3\xa9"},
        {"line breaks become carriage returns", QStringLiteral("1\r\n2\n3\r4\n\n"),
         "1\r2\r3\r4\r\r"},
    };
    for (const bool bracketed : {true, false}) {
        TerminalEmulator t(2, 10);
        if (bracketed)
            t.write("\x1b[?2004h");
        QSignalSpy spy(&t, &TerminalEmulator::bytesOut);
        for (const Case& c : cases) {
            spy.clear();
            t.paste(c.pasted);
            ASSERT_EQ(spy.count(), 1) << c.name;
            const QByteArray out = spy.at(0).at(0).toByteArray();
            if (bracketed) {
                EXPECT_EQ(out, "\x1b[200~" + c.sent + "\x1b[201~") << c.name;
                EXPECT_EQ(out.count("\x1b[201~"), 1) << c.name;
                EXPECT_EQ(out.count('\x1b'), 2) << c.name;
            } else {
                EXPECT_EQ(out, c.sent) << c.name;
            }
        }
        // Nothing left to paste: nothing sent, not even an empty bracket.
        spy.clear();
        t.paste(QStringLiteral("\x1b\x15\x1b[201~"));
        EXPECT_EQ(spy.count(), 0);
    }
}

TEST(TerminalEmulator, BellAndTitleAreReported) {
    TerminalEmulator t(2, 10);
    QSignalSpy bell(&t, &TerminalEmulator::bell);
    QSignalSpy title(&t, &TerminalEmulator::titleChanged);
    t.write("\x07\x1b]2;build\x07");
    EXPECT_EQ(bell.count(), 1);
    ASSERT_EQ(title.count(), 1);
    EXPECT_EQ(t.title(), "build");
}

TEST(TerminalEmulator, DamageCoversTheRowsThatChanged) {
    TerminalEmulator t(10, 10);
    t.takeDamage();
    t.write("\x1b[5;1Hx");
    const auto [first, last] = t.takeDamage();
    EXPECT_LE(first, 4);
    EXPECT_GE(last, 4);
    const auto none = t.takeDamage();
    EXPECT_GT(none.first, none.second);
}

TEST(TerminalEmulator, SelectionTextJoinsRowsAndTrimsTrailingBlanks) {
    TerminalEmulator t(3, 10);
    t.write("abc\r\ndefgh\r\nij");
    const int top = t.historySize();
    EXPECT_EQ(t.text({top, 1}, {top + 1, 3}), "bc\ndef");
    EXPECT_EQ(t.text({top + 2, 2}, {top, 0}), "abc\ndefgh\nij");  // reversed ends
}

TEST(TerminalEmulator, BigBurstsAreParsedInOrderAcrossEventLoopTurns) {
    TerminalEmulator t(5, 40);
    QByteArray burst;
    for (int i = 0; i < 20000; ++i)
        burst += "row " + QByteArray::number(i) + "\r\n";
    t.feed(burst);
    t.feed("tail");
    EXPECT_TRUE(t.hasQueuedInput());  // not parsed in one go
    EXPECT_TRUE(test::spinUntil([&] { return !t.hasQueuedInput(); }, 20000));
    EXPECT_EQ(t.lineText(t.historySize()), "row 19996");
    EXPECT_EQ(t.lineText(t.historySize() + 4), "tail");
    // A write after a feed waits for the queue: order is kept.
    t.feed(burst);
    t.write("!");
    EXPECT_FALSE(t.hasQueuedInput());
    EXPECT_EQ(t.lineText(t.historySize() + 4), "!");
}

// Output queued for a later turn gives way in a turn whose share is already spent (a frame
// drawn, reloaded lists committed), but only once: with every turn spent before it comes, it
// still goes on, and reads as fed in one go.
TEST(TerminalEmulator, QueuedOutputGoesOnWhenEveryTurnIsSpent) {
    TerminalEmulator sliced(5, 40);
    TerminalEmulator whole(5, 40);
    QByteArray burst;
    for (int i = 0; i < 6000; ++i)
        burst += "line " + QByteArray::number(i) + "\r\n";
    ASSERT_GT(burst.size(), TerminalEmulator::kSliceBytes);
    QCoreApplication::processEvents();
    // Ahead of the queued slice in each turn: work that spends the whole share.
    QTimer spender;
    spender.setSingleShot(true);
    spender.setInterval(0);
    QObject::connect(&spender, &QTimer::timeout, [&] {
        {
            const TurnBudget::Slice frame;
            while (!frame.exhausted()) {
            }
        }
        spender.start();
    });
    spender.start();
    sliced.feed(burst);
    ASSERT_TRUE(sliced.hasQueuedInput());
    EXPECT_TRUE(test::spinUntil([&] { return !sliced.hasQueuedInput(); }, 20000));
    spender.stop();
    whole.write(burst);
    for (int line = 0; line < whole.lineCount(); ++line)
        ASSERT_EQ(sliced.lineText(line), whole.lineText(line)) << "line " << line;
    EXPECT_EQ(sliced.lineCount(), whole.lineCount());
}

}  // namespace
}  // namespace varnu
