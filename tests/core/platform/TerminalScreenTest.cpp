// Whole screens after byte streams that exercise the grid: text, colours, wide characters
// and combining marks, scrolling into the history, regions and margins, erases, inserts and
// deletes, the alternate screen, resizes. Each screen (history, grid, cursor, every cell's
// text, width, colours and attributes) is compared with one recorded in
// tests/fixtures/terminal/; VARNU_RECORD_SCREENS=1 records them anew (check the diff).
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "platform/TerminalEmulator.h"
#include "support/SourcePaths.h"

namespace varnu {
namespace {

// Describes a cell's look as "foreground/background" in hex, then one letter per attribute in a
// fixed order: bold text on the default background is "e5e5e5/1f2428Db". The recorded files hold
// these strings, so a new letter or another order means recording them again.
QByteArray cellStyle(const TerminalCell& c) {
    if (c.width == 0)
        return "-";  // the colours of a wide character's second half are never drawn
    // The mask drops the alpha byte. The hex is not padded, so the colour 0x000008 is written as
    // "8".
    QByteArray s = QByteArray::number(c.foreground & 0xFFFFFF, 16) + '/' +
                   QByteArray::number(c.background & 0xFFFFFF, 16);
    // Tells the default background from the same colour set explicitly, which the hex values alone
    // cannot do.
    if (c.defaultBackground)
        s += 'D';
    if (c.bold)
        s += 'b';
    if (c.italic)
        s += 'i';
    if (c.underline)
        s += 'u';
    if (c.inverse)
        s += 'r';
    if (c.strike)
        s += 's';
    if (c.width == 2)
        s += 'w';
    return s;
}

// One line of text per row, then its cells' looks as runs ("3*e5e5e5/1f2428D").
QByteArray dumpLine(const std::vector<TerminalCell>& cells) {
    QByteArray text;
    QByteArray styles;
    QByteArray run;
    int count = 0;
    // Writes out the run collected so far. The first cell always differs from the empty run, since
    // a style is never empty, so the first call comes with a count of 0 and must write nothing.
    auto flush = [&] {
        if (count > 0)
            styles += ' ' + QByteArray::number(count) + '*' + run;
    };
    for (const TerminalCell& c : cells) {
        // The second half of a wide character adds no text, as its first half already gave the
        // character, but it still counts as a cell in the styles.
        if (c.width != 0)
            text += c.text.isEmpty() ? QByteArray(" ") : c.text.toUtf8();
        const QByteArray style = cellStyle(c);
        if (style != run) {
            flush();
            run = style;
            count = 0;
        }
        ++count;
    }
    // The last run has no style change after it to push it out; without this the end of the row
    // would be missing.
    flush();
    // The closing bar makes blanks at the end of the row visible in a diff.
    return '|' + text + "|" + styles + '\n';
}

// A header with the sizes and the cursor, then a line for each of the emulator's lines, history
// included, so a row that scrolled off is still compared.
QByteArray dump(const TerminalEmulator& t) {
    QByteArray out = "grid " + QByteArray::number(t.rows()) + 'x' + QByteArray::number(t.cols()) +
                     " history " + QByteArray::number(t.historySize()) + " cursor " +
                     QByteArray::number(t.cursorRow()) + ',' + QByteArray::number(t.cursorCol()) +
                     '\n';
    for (int i = 0; i < t.lineCount(); ++i)
        out += dumpLine(t.line(i));
    return out;
}

// Recorded screens, one per name: "== name" then the dump.
class Golden {
public:
    // When recording, the old file is not read at all. Otherwise the file is split into screens
    // here, so check() only has to look one up.
    explicit Golden(const QString& file)
        : m_path(test::fixturePath(QStringLiteral("terminal/") + file)),
          m_record(qEnvironmentVariableIsSet("VARNU_RECORD_SCREENS")) {
        if (m_record)
            return;
        QFile f(m_path);
        // Not fatal, as a constructor cannot return from an ASSERT. With no file the map stays
        // empty and check() then fails by name.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << m_path.toStdString();
        std::string name;
        QByteArray all = f.readAll();
        // The split would turn the final newline into an extra empty line, and the last screen
        // would end in one newline too many.
        if (all.endsWith('\n'))
            all.chop(1);
        for (const QByteArray& line : all.split('\n')) {
            // Dumped lines start with "grid" or a bar, so none is taken for a name. Names must be
            // unique within a file: two screens under one name would be joined into one.
            if (line.startsWith("== "))
                name = line.mid(3).toStdString();
            else if (!name.empty())
                m_screens[name] += line + '\n';
        }
    }
    // Recording ends here: the file is replaced as a whole by the screens collected, so the object
    // has to outlive the last check().
    ~Golden() {
        if (!m_record)
            return;
        QFile f(m_path);
        if (f.open(QIODevice::WriteOnly))
            f.write(m_out);
    }
    // Compares a screen with the recorded one, or appends it when recording, in the order of the
    // calls. The ASSERT leaves this function but not the calling test, which goes on unless it
    // looks for failures itself.
    void check(const std::string& name, const QByteArray& screen) {
        if (m_record) {
            m_out += "== " + QByteArray::fromStdString(name) + '\n' + screen;
            return;
        }
        const auto it = m_screens.find(name);
        ASSERT_NE(it, m_screens.end()) << name;
        // As std::string, so that a mismatch is printed as readable lines.
        EXPECT_EQ(screen.toStdString(), it->second.toStdString()) << name;
    }

private:
    QString m_path;
    bool m_record;
    std::map<std::string, QByteArray> m_screens;
    // The file being recorded; stays empty when comparing.
    QByteArray m_out;
};

struct Step {
    QByteArray bytes;
    int rows = 0;  // > 0: resize to rows x cols before writing
    int cols = 0;
};

// The steps run on one emulator, one after the other, and the screen is checked after each.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

// lines(2, "x") is "x0\r\nx1\r\n". The numbers show which row went where after a scroll, even with
// an empty prefix.
QByteArray lines(int n, const QByteArray& prefix) {
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += prefix + QByteArray::number(i) + "\r\n";
    return out;
}

TEST(TerminalScreen, ByteStreamsGiveTheRecordedScreens) {
    // The trailing lines() calls are there to push rows off the grid: from the top row of ten,
    // twelve line feeds move down nine times and scroll three times.
    const std::vector<Case> cases = {
        {"coloured lines scroll into the history",
         {{"\x1b[01;34mdir\x1b[0m file \x1b[32mexe\x1b[0m\r\n" +
           lines(30, "\x1b[1;4;9mx\x1b[0m ")}}},
        {"wide characters and combining marks scroll",
         {{lines(3, "\xe4\xb8\xad\xe6\x96\x87 e\xcc\x81\xcc\xa3 ") +
           "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\r\n" +
           lines(12, "")}}},
        {"erased background is kept at the end of a line",
         {{"\x1b[41mred\x1b[K\x1b[0m\r\n\x1b[44m\x1b[2J\x1b[Hblue\r\n" + lines(12, "\x1b[0m")}}},
        {"insert and delete characters and lines in a region",
         {{lines(8, "row ") +
           "\x1b[3;7r\x1b[4H\x1b[2L\x1b[5;3H\x1b[3@XY\x1b[2P\x1b[M\x1b[2S\x1b[T"
           "\x1b[3H\x1bM\x1bM\x1b[7H\n\n\x1b[r\x1b[X\x1b[3X" +
           lines(4, "z")}}},
        {"left and right margins move part of each row",
         {{lines(8, "abcdefghijklmnopqrstuvwxyz ") +
           "\x1b[?69h\x1b[5;15s\x1b[2;6r\x1b[6;5H\n\n\x1b[3S\x1b[2T\x1b[2;8H\x1b[3@\x1b[2P\x1b["
           "L\x1b["
           "M\x1b[?69l\x1b[r" +
           lines(9, "q")}}},
        {"alternate screen keeps the main one and pushes nothing",
         {{lines(9, "main ") + "\x1b[?1049h\x1b[42m" + lines(15, "alt ") + "\x1b[?1049l" +
           lines(3, "back ")}}},
        {"reverse video folds into the history",
         {{"\x1b[?5h" + lines(12, "rev ") + "\x1b[7minv\x1b[0m\r\n" + lines(10, "") + "\x1b[?5l"}}},
        {"alignment pattern, protection and selective erase",
         {{"\x1b#8\x1b[2;2H\x1b[1\"qPROT\x1b[0\"qfree\x1b[?2J\x1b[3;3H\x1b[1\"qAB\x1b[0\"qcd\x1b["
           "1G\x1b[?K" +
           lines(12, "")}}},
        {"256 and true colours",
         {{"\x1b[38;5;196;48;5;21mA\x1b[38;2;1;2;3;48;2;250;251;252mB\x1b[39mC\x1b[49mD\x1b["
           "0m\r\n" +
           lines(12, "\x1b[38;5;")}}},
        {"double-width lines clear their right half",
         {{"0123456789abcdef\x1b#6\r\n\x1b#3top\r\n" + lines(12, "")}}},
        {"fewer rows push lines, more rows bring them back",
         {{lines(10, "line ") + "last"},
          {"", 4, 16},
          {"\r\nmore", 0, 0},
          {"", 9, 16},
          {"", 12, 24},
          {"", 12, 6},
          {"\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad", 0, 0},
          {"", 5, 6},
          {"", 12, 20}}},
    };
    Golden golden("screens.txt");
    for (const Case& c : cases) {
        TerminalEmulator t(10, 16, 20);
        int step = 0;
        for (const Step& s : c.steps) {
            // Resizing comes first, so a step with empty bytes records the bare effect of the
            // resize.
            if (s.rows > 0)
                t.resize(s.rows, s.cols);
            t.write(s.bytes);
            // The name is the key in the recorded file: renaming a case or adding a step before
            // others needs a new recording.
            golden.check(std::string(c.name) + " step " + std::to_string(step++), dump(t));
        }
    }
}

// Random streams of the sequences programs use: cursor moves, text (wide, combining),
// erases, inserts and deletes, scroll regions and margins, modes, colours.
QByteArray randomChunk(std::mt19937& rng) {
    // The entries are picked by index, so adding, removing or reordering one changes the random
    // streams and the screens recorded from them. "\x1b" "D" is split because D is a hex digit and
    // would join the escape.
    static const std::vector<QByteArray> tokens = {
        "\r\n",
        "\n",
        "\r",
        "\b",
        "\t",
        "\x1bM",
        "\x1b"
        "D",
        "\x1b"
        "E",
        "\x1b[K",
        "\x1b[1K",
        "\x1b[2K",
        "\x1b[J",
        "\x1b[1J",
        "\x1b[2J",
        "\x1b[0m",
        "\x1b[1m",
        "\x1b[3m",
        "\x1b[4m",
        "\x1b[7m",
        "\x1b[9m",
        "\x1b[22;23;24;27;29m",
        "\x1b[31m",
        "\x1b[42m",
        "\x1b[38;5;123m",
        "\x1b[48;2;9;8;7m",
        "\x1b[39;49m",
        "\x1b[L",
        "\x1b[2M",
        "\x1b[3@",
        "\x1b[P",
        "\x1b[2X",
        "\x1b[S",
        "\x1b[2T",
        "\x1b[2;5r",
        "\x1b[r",
        "\x1b[?1049h",
        "\x1b[?1049l",
        "\x1b[?5h",
        "\x1b[?5l",
        "\x1b[?69h\x1b[3;9s",
        "\x1b[?69l",
        "\x1b[1\"q",
        "\x1b[0\"q",
        "\x1b[?K",
        "\x1b[?J",
        "\x1b#8",
        "\xe4\xb8\xad",
        "\xf0\x9f\x98\x80",
        "e\xcc\x81",
        "\xcc\x88",
        "\x1b[?7l",
        "\x1b[?7h",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b[H",
        "\x1b[Z",
    };
    QByteArray bytes;
    const int n = 1 + int(rng() % 25);
    for (int i = 0; i < n; ++i) {
        // A quarter of the draws give a token, a quarter a cursor address and the other half text,
        // so the grid fills up between the edits.
        switch (rng() % 4) {
            case 0:
                bytes += tokens[rng() % tokens.size()];
                break;
            case 1:
                // Rows go to 10 and columns to 14, past the 8 x 12 grid the tests start with, so
                // addresses off the grid occur as well.
                bytes += "\x1b[" + QByteArray::number(1 + rng() % 10) + ";" +
                         QByteArray::number(1 + rng() % 14) + "H";
                break;
            default:
                // One to eight characters from '!' to '~' (33 + 93 = 126); a space is never among
                // them, so blanks come from erasing or moving.
                for (int k = int(rng() % 8); k >= 0; --k)
                    bytes += char('!' + rng() % 94);
        }
    }
    return bytes;
}

TEST(TerminalScreen, RandomStreamsMatchTheRecordedScreens) {
    Golden golden("random-screens.txt");
    // One engine feeds all the runs, so a draw added or removed anywhere shifts everything after
    // it, and the recorded screens with it.
    std::mt19937 rng(20261213);
    for (int run = 0; run < 8; ++run) {
        TerminalEmulator t(8, 12, 15);
        for (int chunk = 0; chunk < 60; ++chunk) {
            if (rng() % 12 == 0) {
                const int rows = 2 + int(rng() % 10);
                const int cols = 4 + int(rng() % 14);
                // Moves the cursor to the bottom before the resize, and afterwards clears the
                // scroll region and the side margins, so none from the old size carries into the
                // recorded screens. The test below resizes without this.
                t.write("\x1b[99;1H");
                t.resize(rows, cols);
                t.write("\x1b[r\x1b[?69h\x1b[s\x1b[?69l");
            }
            const QByteArray bytes = randomChunk(rng);
            SCOPED_TRACE("the chunk: " + QByteArray(bytes).replace("\x1b", "^[").toStdString());
            t.write(bytes);
            golden.check("run " + std::to_string(run) + " chunk " + std::to_string(chunk), dump(t));
            // Later chunks build on the screen that just differed and would fail too, so the first
            // difference ends the test.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// Margins left past a smaller grid, wide characters cut by a narrower one: the grid never
// reaches outside itself (the sanitizers watch), and the cursor stays on it.
TEST(TerminalScreen, RandomStreamsWithResizesStayInsideTheGrid) {
    std::mt19937 rng(7);
    for (int run = 0; run < 20; ++run) {
        TerminalEmulator t(8, 12, 15);
        for (int chunk = 0; chunk < 80; ++chunk) {
            // Sizes go down to a single cell, where no wide character fits.
            if (rng() % 6 == 0)
                t.resize(1 + int(rng() % 12), 1 + int(rng() % 16));
            t.write(randomChunk(rng));
            ASSERT_GE(t.cursorRow(), 0);
            ASSERT_LT(t.cursorRow(), t.rows());
            ASSERT_GE(t.cursorCol(), 0);
            ASSERT_LT(t.cursorCol(), t.cols());
            // The last line belongs to the grid, so its length must follow the width at once.
            ASSERT_EQ(int(t.line(t.lineCount() - 1).size()), t.cols());
        }
    }
}

// A wide character cut by the edge of a narrower grid, coming back from the history.
TEST(TerminalScreen, WideCharacterAtTheEdgeComesBackFromTheHistoryIntoANarrowerGrid) {
    TerminalEmulator t(3, 6);
    // The text fills the six columns, with the wide character in columns 4 and 5. Of the four line
    // feeds, two reach the last row and two scroll, so this row and a blank one are in the
    // history.
    t.write("abcd\xe4\xb8\xad\r\n\r\n\r\n\r\n");
    ASSERT_EQ(t.historySize(), 2);
    // Narrowed while the row is still in the history; the three rows gained next then take both
    // history rows back.
    t.resize(3, 5);
    t.resize(6, 5);
    EXPECT_EQ(t.historySize(), 0);
    EXPECT_EQ(t.lineText(0), QString("abcd\u4e2d"));
    // The second half would lie in column 5, off the grid, so the cell left at the edge must count
    // as one column wide.
    EXPECT_EQ(t.screenCell(0, 4).width, 1);
}

}  // namespace
}  // namespace varnu
