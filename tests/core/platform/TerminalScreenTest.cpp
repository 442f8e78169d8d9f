// The emulator keeps its own grid and scrollback behind libvterm's state layer. These tests
// hold it to libvterm's own screen layer: the same bytes must give the same cells (text,
// width, colours, attributes), the same cursor and the same scrolled-off lines.
#include <gtest/gtest.h>
#include <vterm.h>

#include <QRgb>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "platform/TerminalEmulator.h"

namespace varnu {
namespace {

// libvterm's screen layer with a scrollback kept the simple way: whole cell arrays.
class Reference {
public:
    Reference(int rows, int cols, int limit, const TerminalColors& colors) : m_limit(limit) {
        m_vt = vterm_new(rows, cols);
        vterm_set_utf8(m_vt, 1);
        m_state = vterm_obtain_state(m_vt);
        m_screen = vterm_obtain_screen(m_vt);
        static const VTermScreenCallbacks callbacks = {
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Reference::push, &Reference::pop,
        };
        vterm_screen_set_callbacks(m_screen, &callbacks, this);
        vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
        vterm_screen_enable_altscreen(m_screen, 1);
        vterm_screen_reset(m_screen, 1);
        VTermColor fg = rgb(colors.foreground);
        VTermColor bg = rgb(colors.background);
        vterm_state_set_default_colors(m_state, &fg, &bg);
        for (int i = 0; i < 16; ++i) {
            VTermColor c = rgb(colors.ansi[std::size_t(i)]);
            vterm_state_set_palette_color(m_state, i, &c);
        }
    }
    ~Reference() { vterm_free(m_vt); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    void write(const QByteArray& bytes) {
        vterm_input_write(m_vt, bytes.constData(), size_t(bytes.size()));
        vterm_screen_flush_damage(m_screen);
    }
    void resize(int rows, int cols) {
        vterm_set_size(m_vt, rows, cols);
        vterm_screen_flush_damage(m_screen);
    }

    // The cell as the emulator should report it.
    TerminalCell cell(const VTermScreenCell& c, bool tail) const {
        TerminalCell out;
        VTermColor fg = c.fg;
        VTermColor bg = c.bg;
        out.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&bg);
        vterm_state_convert_color_to_rgb(m_state, &fg);
        vterm_state_convert_color_to_rgb(m_state, &bg);
        out.foreground = qRgb(fg.rgb.red, fg.rgb.green, fg.rgb.blue);
        out.background = qRgb(bg.rgb.red, bg.rgb.green, bg.rgb.blue);
        out.width = tail ? 0 : c.width;
        out.bold = c.attrs.bold;
        out.italic = c.attrs.italic;
        out.underline = c.attrs.underline != 0;
        out.inverse = c.attrs.reverse;
        out.strike = c.attrs.strike;
        if (!tail)
            for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && c.chars[k] && c.chars[k] <= 0x10FFFF;
                 ++k) {
                const char32_t cp = c.chars[k];
                out.text += QString::fromUcs4(&cp, 1);
            }
        return out;
    }

    std::vector<TerminalCell> screenRow(int row, int cols) const {
        std::vector<TerminalCell> out;
        for (int col = 0; col < cols; ++col) {
            VTermScreenCell c;
            vterm_screen_get_cell(m_screen, VTermPos{row, col}, &c);
            out.push_back(cell(c, c.chars[0] == std::uint32_t(-1)));
        }
        return out;
    }

    std::vector<TerminalCell> historyRow(int index, int cols) const {
        const std::vector<VTermScreenCell>& line = m_history[std::size_t(index)];
        std::vector<TerminalCell> out;
        for (int col = 0; col < cols; ++col) {
            if (col < int(line.size())) {
                const VTermScreenCell& c = line[std::size_t(col)];
                out.push_back(cell(c, c.chars[0] == std::uint32_t(-1)));
            } else {
                out.push_back(cell(blank(), false));
            }
        }
        return out;
    }

    int historySize() const { return int(m_history.size()); }
    VTermPos cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(m_state, &pos);
        return pos;
    }

private:
    static VTermColor rgb(QRgb c) {
        VTermColor v;
        vterm_color_rgb(&v, std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
        return v;
    }

    VTermScreenCell blank() const {
        VTermScreenCell c{};
        c.width = 1;
        vterm_state_get_default_colors(m_state, &c.fg, &c.bg);
        return c;
    }

    static int push(int cols, const VTermScreenCell* cells, void* user) {
        auto* self = static_cast<Reference*>(user);
        int used = cols;
        while (used > 0 && cells[used - 1].chars[0] == 0 &&
               VTERM_COLOR_IS_DEFAULT_BG(&cells[used - 1].bg) && !cells[used - 1].attrs.reverse)
            --used;
        self->m_history.emplace_back(cells, cells + used);
        while (int(self->m_history.size()) > self->m_limit)
            self->m_history.pop_front();
        return 1;
    }

    static int pop(int cols, VTermScreenCell* cells, void* user) {
        auto* self = static_cast<Reference*>(user);
        if (self->m_history.empty())
            return 0;
        const std::vector<VTermScreenCell> line = std::move(self->m_history.back());
        self->m_history.pop_back();
        for (int i = 0; i < cols; ++i) {
            cells[i] = i < int(line.size()) ? line[std::size_t(i)] : self->blank();
            // What a history line keeps of a cell's looks.
            VTermScreenCellAttrs& a = cells[i].attrs;
            a.blink = 0;
            a.font = 0;
            a.dwl = 0;
            a.dhl = 0;
        }
        return 1;
    }

    int m_limit;
    VTerm* m_vt = nullptr;
    VTermState* m_state = nullptr;
    VTermScreen* m_screen = nullptr;
    std::deque<std::vector<VTermScreenCell>> m_history;
};

// Colours of the second half of a wide character are never drawn.
void expectSameRow(std::vector<TerminalCell> actual, std::vector<TerminalCell> expected,
                   const std::string& where) {
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (std::size_t c = 0; c < actual.size(); ++c) {
        if (actual[c].width == 0 && expected[c].width == 0)
            continue;
        EXPECT_EQ(actual[c], expected[c])
            << where << " column " << c << ": \"" << actual[c].text.toStdString() << "\" vs \""
            << expected[c].text.toStdString() << "\"";
        if (actual[c] != expected[c])
            return;  // one mismatch per row is enough to read
    }
}

void expectSame(const TerminalEmulator& t, const Reference& ref, const std::string& where) {
    ASSERT_EQ(t.historySize(), ref.historySize()) << where;
    for (int i = 0; i < t.historySize(); ++i)
        expectSameRow(t.line(i), ref.historyRow(i, t.cols()),
                      where + " history line " + std::to_string(i));
    for (int r = 0; r < t.rows(); ++r)
        expectSameRow(t.line(t.historySize() + r), ref.screenRow(r, t.cols()),
                      where + " screen row " + std::to_string(r));
    // libvterm's state can leave its cursor off a grid that got smaller; the emulator
    // reports it on the grid.
    EXPECT_EQ(t.cursorRow(), std::clamp(ref.cursor().row, 0, t.rows() - 1)) << where;
    EXPECT_EQ(t.cursorCol(), std::clamp(ref.cursor().col, 0, t.cols() - 1)) << where;
}

struct Step {
    QByteArray bytes;
    int rows = 0;  // > 0: resize to rows x cols before writing
    int cols = 0;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

QByteArray lines(int n, const QByteArray& prefix) {
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += prefix + QByteArray::number(i) + "\r\n";
    return out;
}

TEST(TerminalScreen, MatchesLibvtermScreenLayer) {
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
    for (const Case& c : cases) {
        TerminalEmulator t(10, 16, 20);
        Reference ref(10, 16, 20, t.colors());
        int step = 0;
        for (const Step& s : c.steps) {
            if (s.rows > 0) {
                t.resize(s.rows, s.cols);
                ref.resize(s.rows, s.cols);
            }
            t.write(s.bytes);
            ref.write(s.bytes);
            expectSame(t, ref, std::string(c.name) + " step " + std::to_string(step++));
        }
    }
}

// Random streams of the sequences programs use: cursor moves, text (wide, combining),
// erases, inserts and deletes, scroll regions and margins, modes, colours.
QByteArray randomChunk(std::mt19937& rng) {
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
        switch (rng() % 4) {
            case 0:
                bytes += tokens[rng() % tokens.size()];
                break;
            case 1:
                bytes += "\x1b[" + QByteArray::number(1 + rng() % 10) + ";" +
                         QByteArray::number(1 + rng() % 14) + "H";
                break;
            default:
                for (int k = int(rng() % 8); k >= 0; --k)
                    bytes += char('!' + rng() % 94);
        }
    }
    return bytes;
}

TEST(TerminalScreen, RandomStreamsMatchLibvtermScreenLayer) {
    std::mt19937 rng(20261213);
    for (int run = 0; run < 8; ++run) {
        TerminalEmulator t(8, 12, 15);
        Reference ref(8, 12, 15, t.colors());
        for (int chunk = 0; chunk < 60; ++chunk) {
            if (rng() % 12 == 0) {
                const int rows = 2 + int(rng() % 10);
                const int cols = 4 + int(rng() % 14);
                // libvterm's screen layer pushes the cursor's own line off a shrinking grid
                // (and then writes above it); from the bottom row both push the same lines.
                t.write("\x1b[99;1H");
                ref.write("\x1b[99;1H");
                t.resize(rows, cols);
                ref.resize(rows, cols);
                // libvterm's state keeps its margins past a smaller grid and its screen layer
                // then writes outside its buffer: nothing to compare against.
                const QByteArray margins = "\x1b[r\x1b[?69h\x1b[s\x1b[?69l";
                t.write(margins);
                ref.write(margins);
            }
            const QByteArray bytes = randomChunk(rng);
            t.write(bytes);
            ref.write(bytes);
            expectSame(t, ref, "run " + std::to_string(run) + " chunk " + std::to_string(chunk));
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
            if (rng() % 6 == 0)
                t.resize(1 + int(rng() % 12), 1 + int(rng() % 16));
            t.write(randomChunk(rng));
            ASSERT_GE(t.cursorRow(), 0);
            ASSERT_LT(t.cursorRow(), t.rows());
            ASSERT_GE(t.cursorCol(), 0);
            ASSERT_LT(t.cursorCol(), t.cols());
            ASSERT_EQ(int(t.line(t.lineCount() - 1).size()), t.cols());
        }
    }
}

// libvterm's own screen layer writes through a null cell here.
TEST(TerminalScreen, WideCharacterAtTheEdgeComesBackFromTheHistoryIntoANarrowerGrid) {
    TerminalEmulator t(3, 6);
    t.write("abcd\xe4\xb8\xad\r\n\r\n\r\n\r\n");
    ASSERT_EQ(t.historySize(), 2);
    t.resize(3, 5);
    t.resize(6, 5);
    EXPECT_EQ(t.historySize(), 0);
    EXPECT_EQ(t.lineText(0), QString("abcd\u4e2d"));
    EXPECT_EQ(t.screenCell(0, 4).width, 1);
}

}  // namespace
}  // namespace varnu
