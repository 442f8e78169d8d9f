/*
 * Joins a terminal emulator to a Qt widget in both directions: damage becomes paced frames, and
 * keys, wheel, mouse and pastes become calls on the emulator. onDamaged merges changed rows into
 * one dirty range, scheduleFrame decides when it is drawn, and drawFrame either asks for a paint
 * at once or lets drawBands fill an image over several event loop turns for paintEvent to show.
 * Parsing is held while such an image is being drawn, so whatever ends the drawing must also lift
 * the hold. The selection is kept in absolute line numbers, converted by absoluteLine and
 * lineIndex, so it stays on its text while output pushes lines into history.
 */
#include "platform/ui/TerminalView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/TurnBudget.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {

namespace {

// Meta and the keypad flag have no counterpart here and are dropped, so a keypad key carries the
// same bits as its plain twin.
int modifiersOf(Qt::KeyboardModifiers mods) {
    int m = ModNone;
    if (mods & Qt::ShiftModifier)
        m |= ModShift;
    if (mods & Qt::ControlModifier)
        m |= ModCtrl;
    if (mods & Qt::AltModifier)
        m |= ModAlt;
    return m;
}

// Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+Page Up/Down step through the window's tabs: they never
// reach the program, even when nothing in the window takes them.
bool tabStepKey(const QKeyEvent* key) {
    if (!(key->modifiers() & Qt::ControlModifier))
        return false;
    switch (key->key()) {
        case Qt::Key_Tab:
        // Qt reports Tab with Shift held as Key_Backtab, so Ctrl+Shift+Tab arrives under this
        // code.
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

// Keys whose shortcuts in the window win over the terminal: stepping through the tabs,
// Ctrl+Shift keys but copy and paste, which the terminal does itself, Refresh (F5) and
// Settings (Ctrl+,). Without a shortcut such a key still reaches the program.
bool windowKey(const QKeyEvent* key) {
    // The keypad flag is masked out because the F5 and comma tests below compare the modifiers
    // exactly.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier))
        return key->key() != Qt::Key_C && key->key() != Qt::Key_V;
    if (mods == Qt::NoModifier && key->key() == Qt::Key_F5)
        return true;
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_Comma)
        return true;
    return tabStepKey(key);
}

// The second value is the number of a function key and 0 for the other keys. No value means the
// key is sent as a character or as text instead.
std::optional<std::pair<TerminalKey, int>> specialKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return std::pair{TerminalKey::Enter, 0};
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return std::pair{TerminalKey::Tab, 0};
        case Qt::Key_Backspace:
            return std::pair{TerminalKey::Backspace, 0};
        case Qt::Key_Escape:
            return std::pair{TerminalKey::Escape, 0};
        case Qt::Key_Up:
            return std::pair{TerminalKey::Up, 0};
        case Qt::Key_Down:
            return std::pair{TerminalKey::Down, 0};
        case Qt::Key_Left:
            return std::pair{TerminalKey::Left, 0};
        case Qt::Key_Right:
            return std::pair{TerminalKey::Right, 0};
        case Qt::Key_Insert:
            return std::pair{TerminalKey::Insert, 0};
        case Qt::Key_Delete:
            return std::pair{TerminalKey::Delete, 0};
        case Qt::Key_Home:
            return std::pair{TerminalKey::Home, 0};
        case Qt::Key_End:
            return std::pair{TerminalKey::End, 0};
        case Qt::Key_PageUp:
            return std::pair{TerminalKey::PageUp, 0};
        case Qt::Key_PageDown:
            return std::pair{TerminalKey::PageDown, 0};
        default:
            break;
    }
    // Qt numbers the function keys consecutively, so F5 gives 5. F13 and above are not special
    // keys here.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return std::pair{TerminalKey::Function, key - Qt::Key_F1 + 1};
    return std::nullopt;
}

// Decides what a double click takes as one word; the punctuation keeps paths, addresses and
// options in one piece. Only the first UTF-16 unit counts, so combining marks after a letter do
// not matter, and an empty cell ends the word.
bool isWordChar(const QString& text) {
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c.isLetterOrNumber() || QStringLiteral("_-./~:@%+=?&#").contains(c);
}

}  // namespace

// m_seenPushed starts at the emulator's present count, so that lines pushed before the view
// existed are not taken for new output at the first damage.
TerminalView::TerminalView(TerminalEmulator& emulator, Clock& clock, QWidget* parent)
    : QWidget(parent), m_emulator(emulator), m_clock(&clock), m_seenPushed(emulator.linesPushed()) {
    setObjectName(QStringLiteral("terminalView"));
    setAccessibleName(QStringLiteral("Terminal"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setCursor(Qt::IBeamCursor);

    // The emulator keeps its size until this view has one of its own.
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setPointSize(kDefaultFontPoints);
    m_font.setStyleHint(QFont::TypeWriter);
    // Kerning would shift glyphs off the fixed column grid.
    m_font.setKerning(false);
    updateMetrics();

    // Painting follows the screen's refresh: damage is drawn at once when the last frame is a
    // frame interval old (an echo shows without delay); damage during a burst waits for the
    // next frame and is drawn once.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal hz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    // At 60 Hz this gives 16 ms, at 144 Hz 6 ms. The floor of 1 ms keeps a very high rate from
    // turning the interval into zero.
    m_frameInterval = std::chrono::milliseconds(std::max(1, int(1000.0 / hz)));
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &TerminalView::drawFrame);
    m_bandTimer.setSingleShot(true);
    // A zero timer fires from the event loop, so input and other events get their turn between two
    // bands.
    m_bandTimer.setInterval(0);
    connect(&m_bandTimer, &QTimer::timeout, this, &TerminalView::drawBands);

    connect(&m_emulator, &TerminalEmulator::damaged, this, &TerminalView::onDamaged);
    // Whatever goes to the program brings the view back to the live screen.
    connect(&m_emulator, &TerminalEmulator::bytesOut, this, &TerminalView::scrollToBottom);
    connect(&m_emulator, &TerminalEmulator::bell, this, &TerminalView::bell);
    // A program may set the clipboard (never read it): it goes where the person's copies go.
    connect(&m_emulator, &TerminalEmulator::clipboardSet, this, &TerminalView::copyRequested);
    // Moves with no button held are only wanted while the program asks for all motion.
    connect(&m_emulator, &TerminalEmulator::damaged, this, [this] {
        const bool motion = m_emulator.mouseReportsMotion();
        if (hasMouseTracking() != motion)
            setMouseTracking(motion);
    });
}

TerminalView::~TerminalView() {
    // The emulator outlives the view: it must not stay held by a frame nobody will finish.
    if (m_prerender.drawing())
        m_emulator.setParsingHeld(false);
}

// Room for 80 columns by 24 rows: with cells of 8 by 16 pixels that is 652 by 396, padding
// included. The fractional cell width is multiplied before it is cut to whole pixels.
QSize TerminalView::sizeHint() const {
    return {int(80 * m_cellWidth) + 2 * kPadding, 24 * m_cellHeight + 2 * kPadding};
}

void TerminalView::setColors(const TerminalColors& colors) {
    m_emulator.setColors(colors);
    m_needsFullPaint = true;
    refresh();
}

void TerminalView::setTerminalFont(const QFont& font) {
    m_font = font;
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setKerning(false);
    updateMetrics();
    // The metrics have to be new by now, since applySize divides the widget by the cell size. It
    // returns early when the grid stays the same, hence the separate refresh for the changed
    // glyphs.
    applySize();
    refresh();
}

// The regular face alone sets the grid; the other three are drawn into its cells. The width stays
// fractional while height and ascent are rounded up, and the minimum of 1 keeps later divisions by
// the cell size valid.
void TerminalView::updateMetrics() {
    std::array<QFont, 4> fonts;  // regular, bold, italic, bold italic
    // Bit 0 of the index means bold and bit 1 italic, so 2 is italic alone and 3 is both.
    for (int i = 0; i < 4; ++i) {
        QFont f = m_font;
        f.setBold((i & 1) != 0);
        f.setItalic((i & 2) != 0);
        fonts[std::size_t(i)] = f;
    }
    m_rowPainter.setFonts(fonts);
    const QFontMetricsF fm(m_font);
    m_cellWidth = std::max<qreal>(1.0, fm.horizontalAdvance(QLatin1Char('M')));
    m_cellHeight = std::max(1, int(std::ceil(fm.height())));
    m_ascent = int(std::ceil(fm.ascent()));
}

// Damage, scrolling and painting.

void TerminalView::onDamaged() {
    dropDrawnAhead();  // the screen changed under it (a write: fed output waits for it)
    const quint64 pushed = m_emulator.linesPushed();
    // The difference is 64 bits wide; the cap keeps the conversion to int from overflowing after a
    // huge burst.
    const int newLines = int(std::min<quint64>(pushed - m_seenPushed, 1u << 30));
    m_seenPushed = pushed;
    if (newLines > 0 && m_scrollOffset > 0) {
        // Keep the lines the person is reading in place while output arrives.
        m_scrollOffset = std::min(m_scrollOffset + newLines, m_emulator.historySize());
        m_needsFullPaint = true;
    }
    // A pushed line moves every row on the screen, so the damaged range alone would leave stale
    // rows.
    if (newLines > 0)
        m_needsFullPaint = true;
    // The history may also have become shorter, and an offset beyond it would make
    // firstVisibleLine negative.
    m_scrollOffset = std::min(m_scrollOffset, m_emulator.historySize());
    const auto [first, last] = m_emulator.takeDamage();
    if (first <= last) {
        // First greater than last means that no rows are waiting. Otherwise the range grows to
        // span both: 3 to 5 joined with 10 to 11 becomes 3 to 11.
        if (m_dirtyFirst > m_dirtyLast) {
            m_dirtyFirst = first;
            m_dirtyLast = last;
        } else {
            m_dirtyFirst = std::min(m_dirtyFirst, first);
            m_dirtyLast = std::max(m_dirtyLast, last);
        }
    } else {
        // Damage that names no rows is taken as a change to the whole view.
        m_needsFullPaint = true;
    }
    scheduleFrame();
}

void TerminalView::scheduleFrame() {
    // The frame already waiting will take in this damage too, as the dirty range was widened
    // before the call.
    if (m_frameTimer.isActive())
        return;
    // With an interval of 16 ms and a frame drawn 5 ms ago, the timer is set for the remaining 11
    // ms. m_framed is needed because m_lastFrame starts at zero, which a clock near its own zero
    // would mistake for a recent frame.
    const std::chrono::milliseconds since = m_clock->monotonic() - m_lastFrame;
    if (!m_framed || since >= m_frameInterval) {
        drawFrame();
        return;
    }
    m_frameTimer.start(m_frameInterval - since);
}

void TerminalView::drawFrame() {
    m_frameTimer.stop();
    m_framed = true;
    m_lastFrame = m_clock->monotonic();
    // Dirty rows are counted on the live screen, so while scrolled back they do not match the rows
    // in view and everything is repainted.
    const bool whole = m_needsFullPaint || m_scrollOffset > 0 || m_dirtyFirst > m_dirtyLast;
    const int first = whole ? 0 : m_dirtyFirst;
    const int last = whole ? m_emulator.rows() - 1 : m_dirtyLast;
    // A whole frame takes in the padding; a partial one spans the full width of its rows. Rows 2
    // to 4 at 16 pixels start at y = 6 + 32 = 38 and are 48 high.
    const QRect area = whole ? rect()
                             : QRect(0, kPadding + first * m_cellHeight, width(),
                                     (last - first + 1) * m_cellHeight);
    // From here the frame alone knows what was dirty. That is why dropDrawnAhead asks for a full
    // paint when it throws a frame away.
    m_needsFullPaint = false;
    m_dirtyFirst = 1;
    m_dirtyLast = 0;
    // Many rows cost more than a turn's share: drawn ahead a band per turn, then shown whole.
    if (last - first + 1 >= kDrawAheadRows && isVisible() && m_scrollOffset == 0 &&
        !m_prerender.drawing()) {
        m_prerender.begin(size(), devicePixelRatioF(), logicalDpiX(), logicalDpiY(), area, first,
                          last);
        // Later bands must show the same screen as the first. drawBands lifts the hold when the
        // last band is done, dropDrawnAhead when the frame is given up, and the destructor when
        // the view goes first.
        m_emulator.setParsingHeld(true);
        m_bandTimer.start();
        return;
    }
    update(area);
}

// The first callback prepares a painter, clearing the area when asked to, and the second draws one
// row as a direct paint would. Until drawSome reports the frame complete, the zero timer is
// started again for the next part.
void TerminalView::drawBands() {
    const bool drawn = m_prerender.drawSome(
        [this](QPainter& p, bool fill) {
            if (fill)
                p.fillRect(m_prerender.area(), QColor::fromRgb(m_emulator.colors().background));
            m_rowPainter.begin(p);
        },
        [this](QPainter& p, int row) { paintViewRow(p, row); });
    if (!drawn) {
        m_bandTimer.start();
        return;
    }
    // The finished image now waits for paintEvent. Damage arriving before that goes through
    // onDamaged, which drops the image so that an outdated screen is not shown.
    m_emulator.setParsingHeld(false);
    update(m_prerender.area());
}

// Has to run before anything changes what the view shows. A finished image no longer holds
// parsing, so the hold is lifted only for one still being drawn; with neither, nothing happens.
void TerminalView::dropDrawnAhead() {
    if (m_prerender.drawing()) {
        m_bandTimer.stop();
        m_emulator.setParsingHeld(false);
    }
    if (m_prerender.drawing() || m_prerender.ready()) {
        m_prerender.drop();
        m_needsFullPaint = true;  // what it was to show is drawn again
    }
}

// Goes round the frame pacing: the paint is requested directly and m_lastFrame is left alone.
void TerminalView::refresh() {
    dropDrawnAhead();
    update();
}

// Positive values go back into history. Returning early when nothing moves matters because
// scrollToBottom runs whenever bytes leave the emulator, which at the live screen should cost no
// repaint.
void TerminalView::scrollBy(int lines) {
    const int next = std::clamp(m_scrollOffset + lines, 0, m_emulator.historySize());
    if (next == m_scrollOffset)
        return;
    m_scrollOffset = next;
    refresh();
}

void TerminalView::scrollToBottom() {
    scrollBy(-m_scrollOffset);
}

int TerminalView::firstVisibleLine() const {
    return m_emulator.historySize() - m_scrollOffset;
}

qint64 TerminalView::absoluteLine(int visibleRow) const {
    const qint64 dropped = qint64(m_emulator.linesPushed()) - m_emulator.historySize();
    return dropped + firstVisibleLine() + visibleRow;
}

// The reverse of absoluteLine for the emulator's own numbering: 1005 becomes 605 with 400 lines
// gone. A line that has since left the history gives a negative index.
int TerminalView::lineIndex(qint64 absolute) const {
    const qint64 dropped = qint64(m_emulator.linesPushed()) - m_emulator.historySize();
    return int(absolute - dropped);
}

void TerminalView::paintEvent(QPaintEvent* event) {
    // Drawing is work of the turn as parsing is: output parsed in the same turn gets what the
    // frame left, so the two together stay within one turn's share.
    const TurnBudget::Slice charged;
    QPainter p(this);
    // When the prepared image is shown, the frame is complete. No scroll indicator is missing from
    // it, since drawFrame draws ahead only at the live screen.
    if (m_prerender.show(p, event->rect(), size()))
        return;
    p.fillRect(event->rect(), QColor::fromRgb(m_emulator.colors().background));
    // Only rows that touch the exposed area are drawn. With rows of 16 pixels, an area from y = 40
    // to 99 gives (40 - 6) / 16 = 2 to (99 - 6) / 16 = 5.
    const int firstRow = std::max(0, (event->rect().top() - kPadding) / m_cellHeight);
    const int lastRow =
        std::min(m_emulator.rows() - 1, (event->rect().bottom() - kPadding) / m_cellHeight);
    m_rowPainter.begin(p);
    for (int row = firstRow; row <= lastRow; ++row)
        paintViewRow(p, row);
    if (m_scrollOffset > 0)
        paintScrollIndicator(p);
}

// Shared by paintEvent and drawBands, so a row looks the same whichever of them draws it. Rows are
// counted from the top of the view, not of the history.
void TerminalView::paintViewRow(QPainter& p, int row) {
    const TerminalGrid grid{kPadding, m_cellWidth, m_cellHeight, m_ascent};
    TerminalRowMarks marks;
    std::tie(marks.selectedFrom, marks.selectedTo) = selectedColumns(absoluteLine(row));
    // The cursor belongs to the live screen; while scrolled back its row number would point at
    // some line of history.
    if (m_scrollOffset == 0 && m_emulator.cursorVisible() && row == m_emulator.cursorRow()) {
        marks.cursorCol = m_emulator.cursorCol();
        marks.cursorFocused = hasFocus();
    }
    m_rowPainter.paintRow(p, m_emulator, firstVisibleLine() + row, kPadding + row * m_cellHeight,
                          grid, marks);
}

// Where the screen shows within the whole of history and screen, while scrolled back.
void TerminalView::paintScrollIndicator(QPainter& p) {
    const int lines = std::max(1, m_emulator.lineCount());
    const qreal track = height() - 2.0 * kIndicatorInset;
    // The thumb takes the share of the track that the screen has of all lines, but not less than
    // the minimum. A track of 396 pixels with 24 of 240 lines in view gives 39.6.
    const qreal length = std::max<qreal>(kIndicatorMinLength, track * m_emulator.rows() / lines);
    // The first visible line runs from 0 to the line count less the rows, so the thumb covers
    // exactly the free part of the track: 108 of 216 puts it in the middle. The inner maximum
    // avoids dividing by zero when there is no history.
    const qreal top = kIndicatorInset + (track - length) * firstVisibleLine() /
                                            std::max(1, lines - m_emulator.rows());
    QColor thumb = QColor::fromRgb(m_emulator.colors().foreground);
    thumb.setAlphaF(float(kIndicatorOpacity));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    p.drawRoundedRect(
        QRectF(width() - kIndicatorInset - kIndicatorWidth, top, kIndicatorWidth, length),
        kIndicatorWidth / 2.0, kIndicatorWidth / 2.0);
    p.restore();
}

// Size: a burst of resizes (a window being dragged) settles before the grid changes, so the
// program gets one size change, not dozens.

void TerminalView::resizeEvent(QResizeEvent*) {
    m_sized = true;
    settleResize();
}

void TerminalView::settleResize() {
    m_lastResize = m_clock->monotonic();
    if (m_settling)
        return;  // the waiting settle sees the newer resize and waits on
    m_settling = true;
    detach(settleAfter(this, m_clock), "terminal resize");
}

// Static, with the view in a QPointer and the clock passed in, because the coroutine may wake
// after the view is gone and must not read members through it then.
QCoro::Task<> TerminalView::settleAfter(QPointer<TerminalView> self, Clock* clock) {
    for (;;) {
        // The wait is worked out anew from the latest resize. After resizes at 0 and 40 ms the
        // task wakes at 60, finds 40 ms left and applies the size at 100.
        const auto wait =
            self->m_lastResize + std::chrono::milliseconds(kResizeSettleMs) - clock->monotonic();
        if (wait.count() <= 0)
            break;
        auto sleeping = clock->sleep(wait);
        co_await sleeping;
        // The view can be destroyed during the sleep, so this check has to come before the next
        // use of it.
        if (!self)
            co_return;
    }
    // Cleared before applySize, so that a resize caused by a receiver of sizeChanged starts a new
    // wait.
    self->m_settling = false;
    self->applySize();
}

void TerminalView::applySize() {
    if (!m_sized)
        return;  // a view not yet laid out says nothing about the terminal's size
    // A width of 652 with cells of 8 gives (652 - 12) / 8 = 80 columns. A widget smaller than its
    // padding would give zero or less, so the grid has a floor of 2 columns by 1 row.
    const int cols = std::max(2, int((width() - 2 * kPadding) / m_cellWidth));
    const int rows = std::max(1, (height() - 2 * kPadding) / m_cellHeight);
    if (cols == m_emulator.cols() && rows == m_emulator.rows())
        return;
    // The emulator is resized before the signal, so a receiver that asks it finds the new size.
    // Pixel changes that leave the grid alone have already returned and send no signal.
    m_emulator.resize(rows, cols);
    m_needsFullPaint = true;
    refresh();
    Q_EMIT sizeChanged(cols, rows);
}

// Keyboard.

bool TerminalView::event(QEvent* event) {
    // Qt sends this event before it looks for a matching shortcut; accepting it makes the key
    // arrive as an ordinary key press instead.
    if (event->type() == QEvent::ShortcutOverride) {
        // The terminal needs Ctrl and Alt keys: the window's shortcuts do not get them, but
        // for the keys the window keeps.
        auto* key = static_cast<QKeyEvent*>(event);
        if (windowKey(key))
            return QWidget::event(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier) || specialKey(key->key())) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Qt calls this for Tab and Shift+Tab before keyPressEvent, and false lets the key go on to it.
bool TerminalView::focusNextPrevChild(bool) {
    return false;  // Tab belongs to the program
}

void TerminalView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrlShift = (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier);
    if (ctrlShift && event->key() == Qt::Key_C) {
        copySelection();
        return;
    }
    if (ctrlShift && event->key() == Qt::Key_V) {
        pasteFromClipboard();
        return;
    }
    if (tabStepKey(event)) {
        // An ignored key goes on to the parent widget.
        event->ignore();
        return;
    }
    if ((mods & Qt::ShiftModifier) && event->key() == Qt::Key_PageUp) {
        // One row less than a page, so that a line of the previous view stays visible: 23 of 24.
        scrollBy(m_emulator.rows() - 1);
        return;
    }
    if ((mods & Qt::ShiftModifier) && event->key() == Qt::Key_PageDown) {
        scrollBy(-(m_emulator.rows() - 1));
        return;
    }
    int m = modifiersOf(mods);
    if (auto special = specialKey(event->key())) {
        // specialKey turns Backtab into plain Tab, so Shift has to be put back for the program to
        // tell the two apart.
        if (event->key() == Qt::Key_Backtab)
            m |= ModShift;
        m_emulator.sendKey(special->first, m, special->second);
        return;
    }
    const int key = event->key();
    if (mods & Qt::ControlModifier) {
        // The key's own character, whatever the layout made of it with Ctrl held.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            // Qt's letter codes are those of the capitals, so they are mapped to small letters and
            // Shift travels in the modifiers alone. The event's text is not used, as with Ctrl
            // held it may already be a control character.
            m_emulator.sendChar(char32_t(U'a' + (key - Qt::Key_A)), m);
            return;
        }
        // From space to tilde Qt's key codes equal ASCII, so the code itself is the character.
        if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
            m_emulator.sendChar(char32_t(key), m);
            return;
        }
    }
    const QString text = event->text();
    // Keys with no text, such as a modifier pressed alone, go to the base class, as does a single
    // control character that came without Ctrl.
    if (text.isEmpty() || (text.size() == 1 && text.at(0).category() == QChar::Other_Control &&
                           !(mods & Qt::ControlModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Shift is already part of the text, "A" rather than "a", so Alt is the only modifier passed
    // along.
    m_emulator.sendText(text, m & ModAlt);
}

void TerminalView::inputMethodEvent(QInputMethodEvent* event) {
    // Steps of a composition carry an empty commit string and send nothing; the program gets the
    // finished text.
    if (!event->commitString().isEmpty())
        m_emulator.sendText(event->commitString());
    event->accept();
}

// Selection, clipboard and links.

QPoint TerminalView::cellAt(const QPointF& pos) const {
    // Clamping makes the padding, and a drag beyond the widget, count as the nearest cell. With
    // cells 8 wide, x = 30 is column (30 - 6) / 8 = 3.
    const int col = std::clamp(int((pos.x() - kPadding) / m_cellWidth), 0, m_emulator.cols() - 1);
    const int row = std::clamp(int((pos.y() - kPadding) / m_cellHeight), 0, m_emulator.rows() - 1);
    return {col, row};
}

std::pair<int, int> TerminalView::selectedColumns(qint64 absLine) const {
    if (!m_selection)
        return {0, -1};
    auto a = std::pair{m_selection->anchor_line, m_selection->anchor_col};
    auto b = std::pair{m_selection->head_line, m_selection->head_col};
    // Pairs compare by line and then by column, so a drag upwards or to the left comes out in
    // reading order as well.
    if (b < a)
        std::swap(a, b);
    if (absLine < a.first || absLine > b.first)
        return {0, -1};
    return {absLine == a.first ? a.second : std::numeric_limits<int>::min(),
            absLine == b.first ? b.second : std::numeric_limits<int>::max()};
}

QString TerminalView::selectedText() const {
    if (!m_selection)
        return {};
    auto a = std::pair{m_selection->anchor_line, m_selection->anchor_col};
    auto b = std::pair{m_selection->head_line, m_selection->head_col};
    if (b < a)
        std::swap(a, b);
    // The head cell belongs to the selection while the end passed here is exclusive, hence the 1
    // added. Lines are converted at the moment of the call because the history may have moved
    // since they were selected.
    return m_emulator.text({lineIndex(a.first), a.second}, {lineIndex(b.first), b.second + 1});
}

void TerminalView::selectAll() {
    const qint64 dropped = qint64(m_emulator.linesPushed()) - m_emulator.historySize();
    m_selection =
        Selection{dropped, 0, dropped + m_emulator.lineCount() - 1, m_emulator.cols() - 1};
    selectionFinished();
    refresh();
}

void TerminalView::clearSelection() {
    if (!m_selection)
        return;
    m_selection.reset();
    refresh();
}

void TerminalView::copySelection() {
    const QString text = selectedText();
    if (!text.isEmpty())
        Q_EMIT copyRequested(text);
}

void TerminalView::pasteFromClipboard() {
    if (const QClipboard* clipboard = QGuiApplication::clipboard())
        pasteText(clipboard->text());
}

namespace {
// The primary selection where the platform has none of its own (offscreen, some Wayland
// compositors): shared by the terminals of this process.
QString& localPrimary() {
    static QString text;
    return text;
}
}  // namespace

// Called when a selection is complete rather than on each move, so a drag does not keep rewriting
// the primary selection. Empty text leaves the previous one in place.
void TerminalView::selectionFinished() {
    const QString text = selectedText();
    if (text.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
    else
        localPrimary() = text;
}

void TerminalView::pastePrimarySelection() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // The same test as in selectionFinished, so the text is read from the place where it was put.
    if (clipboard && clipboard->supportsSelection())
        pasteText(clipboard->text(QClipboard::Selection));
    else
        pasteText(localPrimary());
}

void TerminalView::pasteText(const QString& text) {
    m_emulator.paste(text);
}

void TerminalView::clearScrollback() {
    // The selection may lie in the lines about to be removed, so it goes first.
    m_selection.reset();
    m_emulator.clearScrollback();
    m_scrollOffset = 0;
    m_needsFullPaint = true;
    refresh();
}

std::optional<QUrl> TerminalView::linkAt(int row, int col) const {
    const std::vector<TerminalCell> cells = m_emulator.line(firstVisibleLine() + row);
    // The line's text with, for each character, the column it starts in.
    QString text;
    std::vector<int> columns;
    for (int c = 0; c < int(cells.size()); ++c) {
        const TerminalCell& cell = cells[std::size_t(c)];
        // A cell of width 0 holds no text of its own, being the rest of a wide character to its
        // left.
        if (cell.width == 0)
            continue;
        // An empty cell becomes a space, which ends a link and keeps text and columns in step.
        // Each UTF-16 unit gets its own column entry because the match positions below count such
        // units.
        const QString t = cell.text.isEmpty() ? QStringLiteral(" ") : cell.text;
        for (qsizetype k = 0; k < t.size(); ++k)
            columns.push_back(c);
        text += t;
    }
    static const QRegularExpression link(QStringLiteral("https?://[^\\s<>\"'`]+"),
                                         QRegularExpression::CaseInsensitiveOption);
    auto it = link.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QString found = m.captured();
        // Closing punctuation usually belongs to the sentence: a link followed by a bracket and a
        // full stop loses both here.
        while (!found.isEmpty() && QStringLiteral(".,;:!?)]}").contains(found.back()))
            found.chop(1);
        const qsizetype start = m.capturedStart();
        const qsizetype end = start + found.size();
        if (end <= start)
            continue;
        const int firstCol = columns[std::size_t(start)];
        const int lastCol = columns[std::size_t(end - 1)];
        if (col < firstCol || col > lastCol)
            continue;
        const QUrl url(found, QUrl::StrictMode);
        // Matches do not overlap, so once the one under the cell is found the search ends, with no
        // link if it may not be opened.
        if (ExternalLinks::isOpenable(url))
            return url;
        return std::nullopt;
    }
    return std::nullopt;
}

bool TerminalView::reportsMouse(Qt::KeyboardModifiers mods) const {
    return m_emulator.mouseReporting() && !(mods & Qt::ShiftModifier) && m_scrollOffset == 0;
}

bool TerminalView::reportMouse(TerminalMouseAction action, Qt::MouseButton button,
                               const QPointF& pos, Qt::KeyboardModifiers mods) {
    TerminalMouseButton which = TerminalMouseButton::None;
    if (button == Qt::LeftButton)
        which = TerminalMouseButton::Left;
    else if (button == Qt::MiddleButton)
        which = TerminalMouseButton::Middle;
    else if (button == Qt::RightButton)
        which = TerminalMouseButton::Right;
    else if (button != Qt::NoButton)
        return false;
    const QPoint cell = cellAt(pos);
    // Remembered so that mouseMoveEvent can skip moves within the same cell.
    m_lastReportedCell = cell;
    return m_emulator.sendMouse(action, which, cell.y(), cell.x(), modifiersOf(mods));
}

void TerminalView::wheelEvent(QWheelEvent* event) {
    event->accept();
    m_wheelRemainder += event->angleDelta().y();
    // One notch is 120 units. Smaller steps add up: three of 50 make 150, which gives one notch
    // and leaves 30. Division truncates towards zero, so turning the other way works alike.
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches == 0)
        return;
    if (reportsMouse(event->modifiers())) {
        const QPoint cell = cellAt(event->position());
        const auto button =
            notches > 0 ? TerminalMouseButton::WheelUp : TerminalMouseButton::WheelDown;
        for (int i = 0; i < std::abs(notches); ++i)
            m_emulator.sendMouse(TerminalMouseAction::Press, button, cell.y(), cell.x(),
                                 modifiersOf(event->modifiers()));
        return;
    }
    if (m_emulator.altScreen()) {
        // A full-screen program with no mouse of its own scrolls with the arrows, as in
        // other terminals.
        const TerminalKey key = notches > 0 ? TerminalKey::Up : TerminalKey::Down;
        for (int i = 0; i < std::abs(notches) * kWheelLines; ++i)
            m_emulator.sendKey(key, ModNone);
        return;
    }
    scrollBy(notches * kWheelLines);
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (reportsMouse(event->modifiers())) {
        // Only presses that were really sent are noted, and mouseReleaseEvent relies on this to
        // pair each release with its press.
        if (reportMouse(TerminalMouseAction::Press, event->button(), event->position(),
                        event->modifiers()))
            m_reportedButtons |= event->button();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pastePrimarySelection();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressCell = cellAt(event->position());
    m_pressWithCtrl = event->modifiers() & Qt::ControlModifier;
    const qint64 line = absoluteLine(m_pressCell.y());
    // Shift moves the head of an existing selection and leaves its anchor where it was.
    if (event->modifiers() & Qt::ShiftModifier && m_selection) {
        m_selection->head_line = line;
        m_selection->head_col = m_pressCell.x();
    } else {
        m_selection.reset();
        // No selection exists yet, so a plain click selects nothing; mouseMoveEvent creates it
        // once another cell is reached. The anchor is an absolute line, so output arriving in
        // between does not shift it.
        m_pendingAnchor = {line, m_pressCell.x()};
    }
    m_selecting = true;
    refresh();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    // A drag whose press went to the program stays with it, even if Shift is pressed on the way,
    // while a selection under way stays with the view.
    if (!m_selecting && m_emulator.mouseReporting() &&
        (m_reportedButtons ||
         (event->buttons() == Qt::NoButton && reportsMouse(event->modifiers())))) {
        if (cellAt(event->position()) == m_lastReportedCell)
            return;  // programs hear of a move once per cell
        Qt::MouseButton held = Qt::NoButton;
        // With several buttons held, the move names one: left before middle before right.
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton})
            if (m_reportedButtons & b) {
                held = b;
                break;
            }
        reportMouse(TerminalMouseAction::Move, held, event->position(), event->modifiers());
        return;
    }
    if (!m_selecting)
        return;
    const QPoint cell = cellAt(event->position());
    if (!m_selection) {
        if (cell == m_pressCell)
            return;
        // The zeros for the head are placeholders, overwritten just below.
        m_selection = Selection{m_pendingAnchor.first, m_pendingAnchor.second, 0, 0};
    }
    m_selection->head_line = absoluteLine(cell.y());
    m_selection->head_col = cell.x();
    refresh();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
    // Tests the recorded press rather than reportsMouse, so a program that saw the press also gets
    // the release when Shift or scrolling has come between.
    if (m_reportedButtons & event->button()) {
        m_reportedButtons &= ~event->button();
        reportMouse(TerminalMouseAction::Release, event->button(), event->position(),
                    event->modifiers());
        return;
    }
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    const QPoint cell = cellAt(event->position());
    if (m_selection) {
        selectionFinished();
        return;
    }
    // A Ctrl+click on a link opens it; a drag never does.
    if (m_pressWithCtrl && cell == m_pressCell)
        if (auto url = linkAt(cell.y(), cell.x()))
            Q_EMIT linkActivated(*url);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (reportsMouse(event->modifiers())) {
        mousePressEvent(event);  // to the program, a second press like the first
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = cellAt(event->position());
    const std::vector<TerminalCell> cells = m_emulator.line(firstVisibleLine() + cell.y());
    int from = cell.x();
    int to = cell.x();
    if (!isWordChar(cells[std::size_t(from)].text))
        return;
    // Cells of width 0 are crossed so that wide characters do not cut a word. In "ls src/main.c" a
    // double click on column 7 selects columns 3 to 12.
    while (from > 0 && (isWordChar(cells[std::size_t(from - 1)].text) ||
                        cells[std::size_t(from - 1)].width == 0))
        --from;
    while (to + 1 < int(cells.size()) &&
           (isWordChar(cells[std::size_t(to + 1)].text) || cells[std::size_t(to + 1)].width == 0))
        ++to;
    const qint64 line = absoluteLine(cell.y());
    m_selection = Selection{line, from, line, to};
    // The release that follows finds no selection in progress and leaves the word as it is.
    m_selecting = false;
    selectionFinished();
    refresh();
}

void TerminalView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A program that takes the mouse has had the right button; Shift still opens the menu.
    if (event->reason() == QContextMenuEvent::Mouse && reportsMouse(event->modifiers()))
        return;
    // A menu asked for from the keyboard gets here even while the program takes the mouse.
    Q_EMIT contextMenuRequested(event->globalPos());
}

void TerminalView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // paintViewRow passes the focus on to the cursor's drawing, so gaining or losing it needs a
    // repaint.
    refresh();
}

void TerminalView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    refresh();
}

}  // namespace varnu
