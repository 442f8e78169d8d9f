#include "platform/ui/TerminalView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <ctime>
#include <memory>

#include "platform/TurnBudget.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

namespace varnu {
namespace {

class TerminalViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(640, 400);
        view.show();
        clock.advance(std::chrono::milliseconds(TerminalView::kResizeSettleMs));
    }
    QByteArray typedAll(QSignalSpy& spy) {
        QByteArray all;
        for (const auto& args : spy)
            all += args.at(0).toByteArray();
        return all;
    }
    // Press at a cell's centre.
    // What the window shows (a frame drawn ahead, when one was) is what one paint draws.
    static void expectShownAsPaintedAtOnce(TerminalView& v) {
        const QImage shown =
            QGuiApplication::primaryScreen()->grabWindow(v.winId()).toImage().convertToFormat(
                QImage::Format_RGB32);
        const QImage direct = v.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(shown.isNull());
        ASSERT_EQ(shown.size(), direct.size());
        EXPECT_TRUE(shown == direct) << "the frame drawn ahead differs from one painted at once";
    }
    QPoint cellCentre(int col, int row) const {
        return {
            int(TerminalView::kPadding + (col + 0.5) * view.cellWidth()),
            TerminalView::kPadding + row * view.cellSize().height() + view.cellSize().height() / 2};
    }

    test::ManualClock clock;
    TerminalEmulator emulator{24, 80};
    TerminalView view{emulator, clock};
};

// Keys as xterm sends them by default: no modified-key extensions, Alt as an escape prefix.
TEST_F(TerminalViewTest, KeysBecomeTheBytesXtermSendsByDefault) {
    QSignalSpy spy(&emulator, &TerminalEmulator::bytesOut);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        QByteArray bytes;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const std::vector<Case> cases = {
        {Qt::Key_A, Qt::NoModifier, "a", "a"},
        {Qt::Key_A, shift, "A", "A"},
        {Qt::Key_E, Qt::NoModifier, "é", "\xc3\xa9"},
        {Qt::Key_Return, Qt::NoModifier, "\r", "\r"},
        {Qt::Key_Return, shift, "\r", "\r"},
        {Qt::Key_Return, ctrl, "\r", "\r"},
        {Qt::Key_Enter, Qt::KeypadModifier | ctrl, "\r", "\r"},
        {Qt::Key_Return, alt, "\r", "\x1b\r"},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", "\x7f"},
        {Qt::Key_Backspace, shift, "\b", "\x7f"},
        {Qt::Key_Backspace, ctrl, "", "\x08"},
        {Qt::Key_Backspace, alt, "\b", "\x1b\x7f"},
        {Qt::Key_Tab, Qt::NoModifier, "\t", "\t"},
        {Qt::Key_Backtab, shift, "", "\x1b[Z"},
        {Qt::Key_Escape, alt, "\x1b", "\x1b\x1b"},
        {Qt::Key_C, ctrl, "\x03", "\x03"},
        {Qt::Key_C, ctrl | alt, "\x03", "\x1b\x03"},
        {Qt::Key_B, alt, "b",
         "\x1b"
         "b"},
        {Qt::Key_Period, alt, ".", "\x1b."},
        {Qt::Key_Space, ctrl, " ", QByteArray(1, '\0')},
        {Qt::Key_Space, shift, " ", " "},
        {Qt::Key_2, ctrl, "2", QByteArray(1, '\0')},
        {Qt::Key_3, ctrl, "3", "\x1b"},
        {Qt::Key_8, ctrl, "8", "\x7f"},
        {Qt::Key_1, ctrl, "1", "1"},
        {Qt::Key_Slash, ctrl, "/", "\x1f"},
        {Qt::Key_BracketLeft, ctrl, "\x1b", "\x1b"},
        {Qt::Key_Underscore, ctrl | shift, "\x1f", "\x1f"},
        {Qt::Key_Up, Qt::NoModifier, "", "\x1b[A"},
        {Qt::Key_Up, ctrl, "", "\x1b[1;5A"},
        {Qt::Key_Left, alt, "", "\x1b[1;3D"},
        {Qt::Key_Delete, shift, "", "\x1b[3;2~"},
        {Qt::Key_F2, Qt::NoModifier, "", "\x1bOQ"},
        {Qt::Key_F5, ctrl, "", "\x1b[15;5~"},
        // Stepping through the window's tabs never types.
        {Qt::Key_Tab, ctrl, "\t", ""},
        {Qt::Key_Backtab, ctrl | shift, "", ""},
        {Qt::Key_PageDown, ctrl, "", ""},
    };
    for (const auto& c : cases) {
        spy.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
        QApplication::sendEvent(&view, &press);
        EXPECT_EQ(typedAll(spy), c.bytes) << QKeySequence(c.key | c.mods).toString().toStdString()
                                          << " sent " << typedAll(spy).toHex().constData();
    }
}

TEST_F(TerminalViewTest, SelectionCopiesThroughTheSignalAndPasteIsBracketedWhenAsked) {
    view.emulator().write("hello world\r\nsecond line");
    QSignalSpy copies(&view, &TerminalView::copyRequested);
    QTest::mousePress(&view, Qt::LeftButton, {}, cellCentre(6, 0));
    QTest::mouseMove(&view, cellCentre(5, 1));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, cellCentre(5, 1));
    ASSERT_TRUE(view.hasSelection());
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.at(0).at(0).toString(), "world\nsecond");

    QSignalSpy typed(&emulator, &TerminalEmulator::bytesOut);
    QApplication::clipboard()->setText("echo a\necho b");
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(typedAll(typed), QByteArray("echo a\recho b"));
    typed.clear();
    view.emulator().write("\x1b[?2004h");
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(typedAll(typed), QByteArray("\x1b[200~echo a\recho b\x1b[201~"));
}

TEST_F(TerminalViewTest, ProgramsCannotReadTheClipboard) {
    QApplication::clipboard()->setText("secret");
    QSignalSpy typed(&emulator, &TerminalEmulator::bytesOut);
    view.emulator().write("\x1b]52;c;?\x07\x1b]52;p;?\x07");
    EXPECT_EQ(typed.count(), 0);
}

TEST_F(TerminalViewTest, CtrlClickOpensOnlyHttpAndHttpsLinks) {
    view.emulator().write(
        "see https://example.com/a?b=1). or file:///etc/passwd\r\n"
        "javascript:alert(1) http://x");
    QSignalSpy links(&view, &TerminalView::linkActivated);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, cellCentre(10, 0));
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toUrl(), QUrl("https://example.com/a?b=1"));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, cellCentre(40, 0));  // file:
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, cellCentre(3, 1));   // js
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, cellCentre(10, 0));       // no Ctrl
    EXPECT_EQ(links.count(), 1);
    EXPECT_EQ(view.linkAt(1, 22), QUrl("http://x"));
    EXPECT_EQ(view.linkAt(0, 30), std::nullopt);  // past the trimmed ")."
}

TEST_F(TerminalViewTest, WheelScrollsTheHistoryAndKeepsItsPlaceWhileOutputArrives) {
    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    view.emulator().write(lines);
    QWheelEvent up(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &up);
    EXPECT_EQ(view.scrollOffset(), TerminalView::kWheelLines);
    view.emulator().write("more\r\nand more\r\n");
    EXPECT_EQ(view.scrollOffset(), TerminalView::kWheelLines + 2);
    QTest::keyClick(&view, Qt::Key_X);  // typing returns to the bottom
    EXPECT_EQ(view.scrollOffset(), 0);
}

// A program asking for the device attributes gets its answer with no key pressed, and the
// person reading the history keeps their place.
TEST_F(TerminalViewTest, AnswersGoOutAtOnceWithoutMovingTheView) {
    QSignalSpy spy(&emulator, &TerminalEmulator::replyOut);
    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    view.emulator().write(lines);
    QWheelEvent up(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &up);
    emulator.feed("\x1b[c");
    EXPECT_EQ(typedAll(spy), QByteArray("\x1b[?1;2c"));
    EXPECT_EQ(view.scrollOffset(), TerminalView::kWheelLines);
}

// A program that asks for the mouse (SGR form) hears clicks, drags and the wheel; Shift
// keeps selecting as usual, and the right button is the program's, not the menu's.
TEST_F(TerminalViewTest, MouseReportsGoToProgramsThatAskAndShiftStillSelects) {
    view.emulator().write("hello world\x1b[?1002h\x1b[?1006h");
    QSignalSpy typed(&emulator, &TerminalEmulator::bytesOut);
    QTest::mousePress(&view, Qt::LeftButton, {}, cellCentre(4, 2));
    QTest::mouseMove(&view, cellCentre(4, 2));  // the same cell: nothing new to say
    QTest::mouseMove(&view, cellCentre(6, 2));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, cellCentre(6, 2));
    EXPECT_EQ(typedAll(typed), QByteArray("\x1b[<0;5;3M\x1b[<32;7;3M\x1b[<0;7;3m"));
    EXPECT_FALSE(view.hasSelection());

    typed.clear();
    const QPointF at = cellCentre(1, 1);
    QWheelEvent up(at, view.mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &up);
    QWheelEvent down(at, view.mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &down);
    EXPECT_EQ(typedAll(typed), QByteArray("\x1b[<64;2;2M\x1b[<81;2;2M"));
    EXPECT_EQ(view.scrollOffset(), 0);

    typed.clear();
    QSignalSpy menus(&view, &TerminalView::contextMenuRequested);
    QContextMenuEvent plainRight(QContextMenuEvent::Mouse, cellCentre(2, 0),
                                 view.mapToGlobal(cellCentre(2, 0)));
    QApplication::sendEvent(&view, &plainRight);
    EXPECT_EQ(menus.count(), 0);
    QContextMenuEvent shiftRight(QContextMenuEvent::Mouse, cellCentre(2, 0),
                                 view.mapToGlobal(cellCentre(2, 0)), Qt::ShiftModifier);
    QApplication::sendEvent(&view, &shiftRight);
    EXPECT_EQ(menus.count(), 1);

    QTest::mousePress(&view, Qt::LeftButton, Qt::ShiftModifier, cellCentre(6, 0));
    QTest::mouseMove(&view, cellCentre(10, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::ShiftModifier, cellCentre(10, 0));
    EXPECT_EQ(view.selectedText(), "world");
    EXPECT_EQ(typedAll(typed), QByteArray());
}

// Without a mouse mode the wheel scrolls a full-screen program with the arrow keys (in its
// cursor-key mode), and the history everywhere else.
TEST_F(TerminalViewTest, WheelInTheAlternateScreenSendsArrows) {
    QSignalSpy typed(&emulator, &TerminalEmulator::bytesOut);
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &e);
    };
    view.emulator().write("\x1b[?1049h");
    wheel(120);
    EXPECT_EQ(typedAll(typed), QByteArray("\x1b[A").repeated(TerminalView::kWheelLines));
    typed.clear();
    view.emulator().write("\x1b[?1h");
    wheel(-60);  // half a notch (a touchpad): nothing yet
    EXPECT_EQ(typedAll(typed), QByteArray());
    wheel(-60);
    EXPECT_EQ(typedAll(typed), QByteArray("\x1bOB").repeated(TerminalView::kWheelLines));
    typed.clear();
    view.emulator().write("\x1b[?1049l");
    wheel(120);
    EXPECT_EQ(typedAll(typed), QByteArray());
}

// Selecting sets the primary selection; a middle click pastes it, bracketed when asked.
TEST_F(TerminalViewTest, SelectingSetsThePrimarySelectionAndMiddleClickPastesIt) {
    view.emulator().write("alpha beta\r\n");
    QTest::mousePress(&view, Qt::LeftButton, {}, cellCentre(6, 0));
    QTest::mouseMove(&view, cellCentre(9, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, cellCentre(9, 0));
    QSignalSpy typed(&emulator, &TerminalEmulator::bytesOut);
    QTest::mouseClick(&view, Qt::MiddleButton, {}, cellCentre(0, 3));
    EXPECT_EQ(typedAll(typed), QByteArray("beta"));
    typed.clear();
    QTest::mouseDClick(&view, Qt::LeftButton, {}, cellCentre(1, 0));  // a word
    view.emulator().write("\x1b[?2004h");
    QTest::mouseClick(&view, Qt::MiddleButton, {}, cellCentre(0, 3));
    EXPECT_EQ(typedAll(typed), QByteArray("\x1b[200~alpha\x1b[201~"));
    EXPECT_EQ(QApplication::clipboard()->supportsSelection()
                  ? QApplication::clipboard()->text(QClipboard::Selection)
                  : QString("alpha"),
              "alpha");
}

// While scrolled back a slim thumb shows on the right edge; at the bottom it is gone.
TEST_F(TerminalViewTest, AScrollIndicatorShowsOnlyWhileScrolledBack) {
    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines += "\r\n";
    view.emulator().write(lines);
    const QRgb background = view.emulator().colors().background | 0xFF000000u;
    const int x =
        view.width() - TerminalView::kIndicatorInset - TerminalView::kIndicatorWidth / 2 - 1;
    auto thumbRows = [&] {
        QImage image(view.size(), QImage::Format_ARGB32);
        view.render(&image);
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += image.pixel(x, y) != background;
        return rows;
    };
    EXPECT_EQ(thumbRows(), 0);
    view.scrollBy(100);
    EXPECT_GE(thumbRows(), TerminalView::kIndicatorMinLength);
    QTest::keyClick(&view, Qt::Key_X);  // typing returns to the bottom
    EXPECT_EQ(view.scrollOffset(), 0);
    EXPECT_EQ(thumbRows(), 0);
}

TEST_F(TerminalViewTest, ResizeBurstsSettleIntoOneSizeChange) {
    QSignalSpy sizes(&view, &TerminalView::sizeChanged);
    for (int w = 500; w < 700; w += 20) {
        view.resize(w, 300);
        clock.advance(10ms);
    }
    EXPECT_EQ(sizes.count(), 0);
    clock.advance(std::chrono::milliseconds(TerminalView::kResizeSettleMs));
    ASSERT_EQ(sizes.count(), 1);
    const int cols = sizes.at(0).at(0).toInt();
    EXPECT_EQ(cols, view.emulator().cols());
    EXPECT_EQ(sizes.at(0).at(1).toInt(), view.emulator().rows());
    EXPECT_GT(cols, 60);
    view.resize(681, 300);  // same grid: no report
    clock.advance(std::chrono::milliseconds(TerminalView::kResizeSettleMs));
    view.resize(200, 100);
    clock.advance(std::chrono::milliseconds(TerminalView::kResizeSettleMs));
    ASSERT_EQ(sizes.count(), 2);
    EXPECT_LT(sizes.at(1).at(0).toInt(), cols);
}

TEST_F(TerminalViewTest, PaintsWideCharsColoursAndTheAlternateScreen) {
    view.emulator().write("\x1b[41m \x1b[0m\xe4\xb8\xad e\xcc\x81 \x1b[38;2;1;2;3mX\x1b[0m");
    QImage image(view.size(), QImage::Format_ARGB32);
    view.render(&image);
    const QSize c = view.cellSize();
    const QColor first =
        image.pixelColor(TerminalView::kPadding + c.width() / 2, TerminalView::kPadding + 1);
    EXPECT_EQ(first.rgb(), view.emulator().colors().ansi[1] | 0xFF000000u);  // red background cell
    view.emulator().write("\x1b[?1049h\x1b[44m\x1b[2J");
    view.render(&image);
    EXPECT_EQ(image.pixelColor(view.width() / 2, view.height() / 2).rgb(),
              view.emulator().colors().ansi[4] | 0xFF000000u);
}

// Each glyph is drawn in its own cell's colour and weight, however the cells before it were
// drawn: full blocks in red, blue, bold red, plain red again and the default colour; then a
// letter after cells of another weight.
TEST_F(TerminalViewTest, EachGlyphTakesItsOwnCellsColour) {
    view.emulator().write(
        "\x1b[38;2;200;0;0m\xe2\x96\x88\x1b[38;2;0;0;200m\xe2\x96\x88"
        "\x1b[1;38;2;200;0;0m\xe2\x96\x88\x1b[22m\xe2\x96\x88\x1b[0m\xe2\x96\x88");
    QImage image(view.size(), QImage::Format_ARGB32);
    view.render(&image);
    const QSize c = view.cellSize();
    const auto centre = [&](int col) {
        return image
            .pixelColor(TerminalView::kPadding + col * c.width() + c.width() / 2,
                        TerminalView::kPadding + c.height() / 2)
            .rgb();
    };
    const QRgb red = qRgb(200, 0, 0);
    const QRgb blue = qRgb(0, 0, 200);
    const QRgb plain = view.emulator().colors().foreground | 0xFF000000u;
    EXPECT_EQ(centre(0), red);
    EXPECT_EQ(centre(1), blue);
    EXPECT_EQ(centre(2), red);
    EXPECT_EQ(centre(3), red);
    EXPECT_EQ(centre(4), plain);

    // A letter in the second cell, drawn after a bold, a plain and a bold first cell: it is
    // plain, plain and bold, whatever the first cell was.
    const QRgb background = view.emulator().colors().background | 0xFF000000u;
    const auto secondCellInk = [&](const char* text) {
        view.emulator().write("\x1b[0m\x1b[2J\x1b[H");
        view.emulator().write(text);
        view.render(&image);
        int count = 0;
        for (int y = 0; y < c.height(); ++y) {
            for (int x = 0; x < c.width(); ++x) {
                const QPoint at(TerminalView::kPadding + c.width() + x, TerminalView::kPadding + y);
                count += image.pixelColor(at).rgb() != background ? 1 : 0;
            }
        }
        return count;
    };
    const int plainAfterBold = secondCellInk("\x1b[1m.\x1b[22mI");
    const int plainAfterPlain = secondCellInk(".\x1b[22mI");
    const int boldAfterPlain = secondCellInk(".\x1b[1mI");
    EXPECT_EQ(plainAfterBold, plainAfterPlain);
    EXPECT_NE(boldAfterPlain, plainAfterPlain);
}

// A selection paints from its first cell to its last, whichever way it was dragged: the
// rest of its first row, every row between in full and its last row up to the last cell.
TEST_F(TerminalViewTest, TheSelectionPaintsExactlyItsCells) {
    struct Drag {
        const char* name;
        QPoint from;  // (col, row)
        QPoint to;
    };
    const Drag drags[] = {
        {"down three rows", {3, 0}, {5, 2}},
        {"up three rows", {5, 2}, {3, 0}},
        {"within one row", {4, 1}, {2, 1}},
        {"one row down to the first column", {7, 1}, {0, 2}},
    };
    const QSize c = view.cellSize();
    const QRgb selection = view.emulator().colors().selection | 0xFF000000u;
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.name);
        view.clearSelection();
        QTest::mousePress(&view, Qt::LeftButton, {}, cellCentre(drag.from.x(), drag.from.y()));
        QTest::mouseMove(&view, cellCentre(drag.to.x(), drag.to.y()));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, cellCentre(drag.to.x(), drag.to.y()));
        ASSERT_TRUE(view.hasSelection());
        QImage image(view.size(), QImage::Format_ARGB32);
        view.render(&image);
        const auto first =
            std::min(std::pair{drag.from.y(), drag.from.x()}, std::pair{drag.to.y(), drag.to.x()});
        const auto last =
            std::max(std::pair{drag.from.y(), drag.from.x()}, std::pair{drag.to.y(), drag.to.x()});
        for (int row = 0; row < 4; ++row) {
            for (int col : {0, 1, 2, 3, 4, 5, 6, 7, 8, view.emulator().cols() - 1}) {
                const auto here = std::pair{row, col};
                const bool inside = here >= first && here <= last;
                const QPoint centre(int(TerminalView::kPadding + (col + 0.5) * view.cellWidth()),
                                    TerminalView::kPadding + row * c.height() + c.height() / 2);
                EXPECT_EQ(image.pixel(centre) == selection, inside)
                    << "row " << row << " col " << col;
            }
        }
    }
}

// Ink of one row of a rendered view, by pixel column: what differs from `background`
// between the pixel columns [from, to). The row's first line of pixels is left out: a glyph
// that reaches to the font's full descent (a bar) may end a pixel into the row below.
struct RowInk {
    int first = -1;  // the leftmost and rightmost inked columns, -1 for none
    int last = -1;
    int pixels = 0;
};

RowInk inkBetween(const QImage& image, int top, int height, int from, int to, QRgb background) {
    RowInk ink;
    for (int x = std::max(0, from); x < std::min(to, image.width()); ++x) {
        for (int y = top + 1; y < top + height; ++y) {
            if (image.pixel(x, y) == background)
                continue;
            ++ink.pixels;
            ink.first = ink.first < 0 ? x : ink.first;
            ink.last = x;
        }
    }
    return ink;
}

// Every glyph lands on its own cell of the grid, whatever the cells before it: the font's own
// advances, a wide character, a glyph from a fallback font or a combining mark before it
// never shift it, and a character the terminal font lacks is still drawn through font
// fallback. Each probe is a glyph with blank cells of its own background either side (two
// before it, so what overhangs a lead glyph stays out of sight); the ink found within one
// cell of the glyph must lie within the glyph's cells. The screen is drawn in a monospace
// font and in a proportional one, whose advances are far from the cells'.
TEST_F(TerminalViewTest, EveryGlyphLandsOnItsOwnCell) {
    struct Probe {
        const char* name;
        const char* around;  // attributes of the probe's blanks and lead too (a background)
        const char* style;   // attributes of the lead and the glyph
        const char* lead;    // drawn before the blanks: what might shift the glyph
        int leadCells;
        const char* glyph;
        int cells;
    };
    const Probe probes[] = {
        {"plain M", "", "", "", 0, "M", 1},
        {"plain |", "", "", "", 0, "|", 1},
        {"bold M", "", "\x1b[1m", "", 0, "M", 1},
        {"italic |", "", "\x1b[3m", "", 0, "|", 1},
        {"bold italic |", "", "\x1b[1;3m", "", 0, "|", 1},
        {"coloured M", "", "\x1b[38;2;200;0;0m", "", 0, "M", 1},
        {"M on a background", "\x1b[44m", "", "", 0, "M", 1},
        {"inverse M", "\x1b[7m", "", "", 0, "M", 1},
        {"underlined M", "", "\x1b[4m", "", 0, "M", 1},
        {"M after narrow glyphs", "", "", "iiii", 4, "M", 1},
        {"bold M after bold ones", "", "\x1b[1m", "MMMM", 4, "M", 1},
        {"M after a wide character", "", "", "\xe4\xb8\xad", 2, "M", 1},
        {"M after a fallback glyph", "", "", "\xe2\x80\xbb", 1, "M", 1},
        {"M after a combining mark", "", "", "e\xcc\x81", 1, "M", 1},
        {"| after blue ones", "", "\x1b[38;2;0;0;200m", "||||", 4, "|", 1},
        {"a wide character", "", "", "", 0, "\xe4\xb8\xad", 2},
        // Last: its glyph comes from another font, wider than the cell, and is held to how
        // a text draw of it looks instead.
        {"a glyph the font lacks", "", "", "", 0, "\xe2\x80\xbb", 1},
    };
    const int fallbackProbe = int(std::size(probes)) - 1;

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont proportional = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (QFont* font : {&mono, &proportional}) {
        font->setPointSize(TerminalView::kDefaultFontPoints);
        font->setStyleHint(QFont::TypeWriter);
        font->setKerning(false);
    }
    ASSERT_LT(QFontMetricsF(proportional).horizontalAdvance(QLatin1Char('i')) + 2,
              QFontMetricsF(proportional).horizontalAdvance(QLatin1Char('M')))
        << "the proportional font has cells as wide as its glyphs";

    for (const QFont& font : {mono, proportional}) {
        SCOPED_TRACE(font.family().toStdString());
        view.setTerminalFont(font);
        clock.advance(std::chrono::milliseconds(TerminalView::kResizeSettleMs));
        TerminalEmulator& terminal = view.emulator();
        terminal.write("\x1b[0m\x1b[2J\x1b[H");
        const int cols = terminal.cols();
        const qreal cw = view.cellWidth();
        const int ch = view.cellSize().height();
        struct Placed {
            int row;
            int col;
        };
        std::vector<Placed> placed;
        int row = 0;
        int col = 0;
        for (const Probe& probe : probes) {
            if (col + probe.leadCells + 3 + probe.cells > cols) {
                ++row;
                col = 0;
            }
            terminal.write(QByteArray("\x1b[") + QByteArray::number(row + 1) + ";" +
                           QByteArray::number(col + 1) + "H");
            terminal.write(QByteArray(probe.around) + probe.style + probe.lead + "\x1b[0m" +
                           probe.around + "  " + probe.style + probe.glyph + "\x1b[0m" +
                           probe.around + " \x1b[0m");
            placed.push_back({row, col + probe.leadCells + 2});
            col += probe.leadCells + 3 + probe.cells;
        }
        terminal.write("\x1b[20;1H");  // the cursor well away from the probes
        ASSERT_LT(row, terminal.rows());
        QImage image(view.size(), QImage::Format_ARGB32);
        view.render(&image);

        const auto left = [&](int c) { return TerminalView::kPadding + c * cw; };
        for (std::size_t i = 0; i < std::size(probes); ++i) {
            const Probe& probe = probes[i];
            SCOPED_TRACE(probe.name);
            const int at = placed[i].col;
            ASSERT_EQ(terminal.screenCell(placed[i].row, at).width, probe.cells == 2 ? 2 : 1);
            const int top = TerminalView::kPadding + placed[i].row * ch;
            const QRgb background = image.pixel(int(left(at - 1) + cw / 2), top + ch / 2);
            const RowInk ink = inkBetween(image, top, ch, int(std::ceil(left(at - 1))),
                                          int(left(at + probe.cells + 1)), background);
            ASSERT_GT(ink.pixels, 0) << "no ink near its cell";
            EXPECT_GE(ink.first, int(std::floor(left(at))) - 1);
            if (int(i) != fallbackProbe)
                EXPECT_LE(ink.last, int(std::ceil(left(at + probe.cells))));
        }

        // The character the monospace font lacks is drawn as text in that font draws it
        // (through fallback), not as the font's box for a missing glyph.
        const Placed where = placed[std::size_t(fallbackProbe)];
        const int top = TerminalView::kPadding + where.row * ch;
        const QRgb background = terminal.colors().background | 0xFF000000u;
        const RowInk drawn = inkBetween(image, top, ch, int(std::ceil(left(where.col - 1))),
                                        int(left(where.col + 2)), background);
        QImage reference(image.size(), QImage::Format_ARGB32);
        reference.fill(background);
        {
            QPainter p(&reference);
            p.setFont(font);
            p.setPen(QColor::fromRgb(terminal.colors().foreground));
            p.drawText(QPointF(left(where.col), top + std::ceil(QFontMetricsF(font).ascent())),
                       QString::fromUtf8(probes[fallbackProbe].glyph));
        }
        const RowInk expected = inkBetween(reference, top, ch, int(std::ceil(left(where.col - 1))),
                                           int(left(where.col + 2)), background);
        ASSERT_GT(expected.pixels, 0);
        EXPECT_EQ(drawn.pixels, expected.pixels);
        EXPECT_EQ(drawn.first, expected.first);
        EXPECT_EQ(drawn.last, expected.last);
    }
}

// An echo after a quiet spell is drawn at once; damage within a frame of the last one waits
// for the next frame and is drawn once with it.
TEST_F(TerminalViewTest, QuietOutputPaintsAtOnceAndBurstsShareAFrame) {
    clock.advance(1s);
    emulator.write("a");
    EXPECT_FALSE(view.framePending()) << "an echo waited for a frame";
    emulator.write("b");  // the same instant: coalesced
    emulator.write("c");
    EXPECT_TRUE(view.framePending());
}

// Drawing a frame is work of the turn, as parsing is: output parsed after it in the same turn
// gets only what the frame left of the turn's share.
TEST_F(TerminalViewTest, DrawingCountsAgainstTheTurnsShare) {
    QByteArray screen;
    for (int i = 0; i < 24; ++i)
        screen += "\x1b[3" + QByteArray::number(i % 8) + "mcoloured line of output\x1b[0m\r\n";
    emulator.write(screen);
    QCoreApplication::processEvents();  // a new turn: nothing spent yet
    const qint64 before = TurnBudget::spentNs();
    QElapsedTimer wall;
    wall.start();
    view.repaint();
    const qint64 elapsed = wall.nsecsElapsed();
    const qint64 spent = TurnBudget::spentNs() - before;
    EXPECT_GT(spent, 0) << "a frame drawn cost the turn nothing";
    EXPECT_LE(spent, elapsed);
}

QByteArray colouredScreen(int rows) {
    QByteArray screen;
    for (int i = 0; i < rows; ++i)
        screen += "\x1b[3" + QByteArray::number(i % 8) + "mrow " + QByteArray::number(i) +
                  " of coloured output\x1b[0m \x1b[44m on blue \x1b[0m\r\n";
    return screen;
}

// A screenful of new output costs more to draw than a turn's share: it is drawn ahead, a band
// of rows per turn, then shown whole: the same pixels one paint draws.
TEST_F(TerminalViewTest, AFrameOfManyRowsIsDrawnAheadThenShownWhole) {
    QCoreApplication::processEvents();
    clock.advance(1s);  // the last frame is old: the next one is drawn at once
    emulator.write(colouredScreen(30));
    ASSERT_TRUE(view.drawingAhead());
    ASSERT_TRUE(test::spinUntil([&] { return !view.drawingAhead(); }, 5000));
    expectShownAsPaintedAtOnce(view);
}

// The image frames are drawn ahead into is the size of the view: kept from one frame to the
// next while output comes, let go once it stops, and at once when the view is hidden, in the
// middle of a frame too (the held output goes on then). A frame after it went is drawn ahead
// into a new one as truly as the first.
TEST_F(TerminalViewTest, TheImageFramesAreDrawnAheadIntoGoesWhenOutputStopsOrTheViewHides) {
    QCoreApplication::processEvents();
    clock.advance(1s);
    emulator.write(colouredScreen(30));
    ASSERT_TRUE(test::spinUntil([&] { return !view.drawingAhead(); }, 5000));
    EXPECT_TRUE(view.holdsFrameImage()) << "let go before the next frame could use it";
    EXPECT_TRUE(test::spinUntil([&] { return !view.holdsFrameImage(); }, 5000))
        << "a quiet view kept the image of its last frame";

    clock.advance(1s);
    emulator.write(colouredScreen(30));
    ASSERT_TRUE(view.drawingAhead());
    ASSERT_TRUE(test::spinUntil([&] { return !view.drawingAhead(); }, 5000));
    expectShownAsPaintedAtOnce(view);
    ASSERT_TRUE(view.holdsFrameImage());
    view.hide();
    EXPECT_FALSE(view.holdsFrameImage()) << "a hidden view kept the image of its last frame";

    view.show();
    QCoreApplication::processEvents();
    clock.advance(1s);
    emulator.write(colouredScreen(30));
    ASSERT_TRUE(view.drawingAhead());
    emulator.feed("after the frame\r\n");
    view.hide();
    EXPECT_FALSE(view.drawingAhead());
    EXPECT_FALSE(view.holdsFrameImage()) << "a view hidden mid-frame kept its image";
    EXPECT_TRUE(test::spinUntil([&] { return !emulator.hasQueuedInput(); }, 5000))
        << "the output held for the frame stayed held";
}

// Output fed while a frame is drawn ahead waits (every band reads the same screen); a view that
// goes in the middle of one lets it go on.
TEST(TerminalViewDrawingAhead, AViewGoneMidFrameLetsTheOutputGoOn) {
    test::ManualClock clock;
    TerminalEmulator emulator{24, 80};
    auto view = std::make_unique<TerminalView>(emulator, clock);
    view->resize(640, 400);
    view->show();
    QCoreApplication::processEvents();
    clock.advance(1s);
    emulator.write(colouredScreen(30));
    ASSERT_TRUE(view->drawingAhead());
    emulator.feed("after the view\r\n");
    EXPECT_TRUE(emulator.hasQueuedInput()) << "output parsed while a frame was drawn ahead";
    view.reset();
    EXPECT_TRUE(test::spinUntil([&] { return !emulator.hasQueuedInput(); }, 5000));
    EXPECT_EQ(emulator.lineText(emulator.historySize() + emulator.cursorRow() - 1),
              "after the view");
}

TEST_F(TerminalViewTest, ABigBurstNeverStallsTheEventLoop) {
    QByteArray burst;
    while (burst.size() < 4 * 1024 * 1024)
        burst += "\x1b[32mdrwxr-xr-x\x1b[0m  2 user user 4096 Dec 13 12:00 \x1b[34msrc\x1b[0m\r\n";
    // The UI thread's own CPU time, not the wall clock: on a busy machine a turn can be
    // descheduled for a large part of the burst without doing any more work.
    const auto threadMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    double last = 0;
    double longest = 0;
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = threadMs();
        longest = std::max(longest, now - last);
        last = now;
        ++turns;
    });
    emulator.feed(burst);
    const double start = threadMs();
    last = start;
    ticker.start();
    ASSERT_TRUE(test::spinUntil([&] { return !view.emulator().hasQueuedInput(); }, 60000));
    ticker.stop();
    const double whole = threadMs() - start;
    // The loop kept turning all through the burst and no turn held a large part of it.
    EXPECT_GE(turns, 10);
    EXPECT_LT(longest * 4, whole) << "longest turn " << longest << " ms of " << whole << " ms";
    EXPECT_TRUE(view.emulator().lineText(view.emulator().historySize()).contains("src") ||
                view.emulator().lineText(view.emulator().historySize() - 1).contains("src"));
}

}  // namespace
}  // namespace varnu

namespace varnu {
namespace {

TEST(TerminalViewShortcuts, CtrlKeysGoToTheProgramAndCtrlShiftAndTabSteppingToTheWindow) {
    test::ManualClock clock;
    TerminalEmulator emulator(24, 80);
    QWidget window;
    auto* view = new TerminalView(emulator, clock, &window);
    int closeTab = 0;
    int newTab = 0;
    int nextTab = 0;
    int previousTab = 0;
    auto* ctrlW = new QShortcut(QKeySequence("Ctrl+W"), &window);
    auto* ctrlShiftT = new QShortcut(QKeySequence("Ctrl+Shift+T"), &window);
    auto* ctrlTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), &window);
    auto* ctrlShiftTab =
        new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), &window);
    QObject::connect(ctrlW, &QShortcut::activated, [&] { ++closeTab; });
    QObject::connect(ctrlShiftT, &QShortcut::activated, [&] { ++newTab; });
    QObject::connect(ctrlTab, &QShortcut::activated, [&] { ++nextTab; });
    QObject::connect(ctrlShiftTab, &QShortcut::activated, [&] { ++previousTab; });
    window.show();
    QApplication::setActiveWindow(&window);
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy typed(&emulator, &TerminalEmulator::bytesOut);
    QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(closeTab, 0);
    ASSERT_EQ(typed.count(), 1);
    EXPECT_EQ(typed.at(0).at(0).toByteArray(), QByteArray("\x17"));
    EXPECT_EQ(newTab, 1);
    EXPECT_EQ(nextTab, 1);
    EXPECT_EQ(previousTab, 1);
}

TEST(TerminalViewShortcuts, RefreshAndSettingsReachTheWindowOrElseTheProgram) {
    test::ManualClock clock;
    TerminalEmulator emulator(24, 80);
    QWidget window;
    auto* view = new TerminalView(emulator, clock, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy typed(&emulator, &TerminalEmulator::bytesOut);

    // No shortcut in the window: the program gets both keys.
    QTest::keyClick(view, Qt::Key_F5);
    QTest::keyClick(view, Qt::Key_Comma, Qt::ControlModifier);
    const qsizetype programKeys = typed.count();
    EXPECT_GE(programKeys, 1);

    int refresh = 0;
    int settings = 0;
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), &window);
    auto* ctrlComma = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), &window);
    QObject::connect(f5, &QShortcut::activated, [&] { ++refresh; });
    QObject::connect(ctrlComma, &QShortcut::activated, [&] { ++settings; });
    QTest::keyClick(view, Qt::Key_F5);
    QTest::keyClick(view, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(refresh, 1);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(typed.count(), programKeys);
}

}  // namespace
}  // namespace varnu
