#include "platform/TerminalEmulator.h"

#include <algorithm>
#include <utility>

#include "platform/TerminalHistory.h"
#include "platform/TerminalParser.h"
#include "platform/TerminalScreen.h"
#include "platform/TerminalState.h"
#include "platform/TurnBudget.h"

namespace varnu {

namespace {

void appendCodepoint(QString& out, std::uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF)
        return;
    // A character of the basic plane goes in as it is, with no string made for it: the view
    // reads every cell of every row it paints. U+FEFF still takes the long way, which reads
    // it as a byte order mark and drops it.
    if (cp < 0xD800 || (cp >= 0xE000 && cp < 0x10000 && cp != 0xFEFF)) {
        out += QChar(char16_t(cp));
        return;
    }
    char32_t c = cp;
    out += QString::fromUcs4(&c, 1);
}

TerminalColors defaultColors() {
    TerminalColors c;
    c.ansi = {
        rgb(0x1F, 0x24, 0x28), rgb(0xF1, 0x4C, 0x4C), rgb(0x23, 0xD1, 0x8B), rgb(0xE5, 0xC0, 0x7B),
        rgb(0x3B, 0x8E, 0xEA), rgb(0xD6, 0x70, 0xD6), rgb(0x29, 0xB8, 0xDB), rgb(0xE5, 0xE5, 0xE5),
        rgb(0x6B, 0x72, 0x80), rgb(0xF1, 0x4C, 0x4C), rgb(0x23, 0xD1, 0x8B), rgb(0xF5, 0xF5, 0x43),
        rgb(0x3B, 0x8E, 0xEA), rgb(0xD6, 0x70, 0xD6), rgb(0x29, 0xB8, 0xDB), rgb(0xFF, 0xFF, 0xFF)};
    return c;
}

// The 256-colour palette past the first 16: a 6x6x6 cube, then 24 greys.
Rgb extendedColor(int index) {
    if (index < 232) {
        static constexpr int kRamp[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
        const int i = index - 16;
        return rgb(kRamp[i / 36], kRamp[(i / 6) % 6], kRamp[i % 6]);
    }
    const int grey = 8 + 10 * (index - 232);
    return rgb(grey, grey, grey);
}

// The text without bracketed-paste markers, in one pass that also removes the markers their
// removal leaves behind ("ESC [20ESC [201~1~" is one), so that no marker can be rebuilt.
QString withoutPasteMarkers(const QString& text) {
    static const QString kMarkers[] = {QStringLiteral("\x1b[200~"), QStringLiteral("\x1b[201~")};
    QString unmarked;
    unmarked.reserve(text.size());
    for (const QChar c : text) {
        unmarked += c;
        for (const QString& marker : kMarkers)
            if (unmarked.endsWith(marker))
                unmarked.chop(marker.size());
    }
    return unmarked;
}

// What a program asked the clipboard to hold (OSC 52), as text.
QString clipboardText(const QByteArray& utf8) {
    return withoutPasteMarkers(QString::fromUtf8(utf8));
}

}  // namespace

// What the grid and the state report: damage, lines for the history, answers, bell, title.
struct TerminalEmulator::Hosts final : TerminalScreen::Host, TerminalState::Host {
    explicit Hosts(TerminalEmulator& emulator) : self(emulator) {}

    void screenDamaged(int firstRow, int endRow) override { self.damageRows(firstRow, endRow - 1); }

    void screenPushLine(const GridCell* cells, int cols, bool reverse) override {
        self.m_history->push(cells, cols, reverse);
        ++self.m_linesPushed;
    }

    bool screenPopLine(GridCell* cells, int cols) override {
        return self.m_history->pop(cells, cols, self.blankCell());
    }

    // Answers are gathered while output is parsed and go out together once it is.
    void stateReply(const QByteArray& bytes) override {
        if (self.m_answering)
            self.m_replies += bytes.left(kMaxReplyBytes);
    }
    void stateBell() override { Q_EMIT self.bell(); }
    void stateTitle(const QString& title) override {
        self.m_title = title;
        Q_EMIT self.titleChanged(title);
    }
    void stateClearHistory() override { self.m_history->clear(); }
    // Replayed output sets nothing: the request was acted on when it was first shown.
    // What a program puts on the clipboard holds no bracketed-paste marker: pasted into
    // another program that trusts the markers, one would end the paste and run the rest as
    // typed.
    void stateClipboard(const QByteArray& utf8) override {
        if (self.m_answering)
            Q_EMIT self.clipboardSet(clipboardText(utf8));
    }

    TerminalEmulator& self;
};

TerminalEmulator::TerminalEmulator(int rows, int cols, int scrollbackLimit, QObject* parent)
    : QObject(parent),
      m_rows(std::max(1, rows)),
      m_cols(std::max(1, cols)),
      m_scrollbackLimit(std::max(0, scrollbackLimit)),
      m_colors(defaultColors()) {
    m_hosts = std::make_unique<Hosts>(*this);
    m_grid = std::make_unique<TerminalScreen>(m_rows, m_cols, *m_hosts);
    m_history = std::make_unique<TerminalHistory>(m_scrollbackLimit);
    m_state = std::make_unique<TerminalState>(*m_grid, *m_hosts);
    m_parser = std::make_unique<TerminalParser>();

    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &TerminalEmulator::runQueuedSlice);
}

TerminalEmulator::~TerminalEmulator() = default;

int TerminalEmulator::cursorRow() const {
    return m_state->cursorRow();
}
int TerminalEmulator::cursorCol() const {
    return m_state->cursorCol();
}
bool TerminalEmulator::cursorVisible() const {
    return m_state->cursorVisible();
}
bool TerminalEmulator::altScreen() const {
    return m_state->altScreen();
}

int TerminalEmulator::historySize() const {
    return m_history->size();
}

void TerminalEmulator::damageRows(int first, int last) {
    if (first > last)
        return;
    if (m_damageFirst > m_damageLast) {
        m_damageFirst = first;
        m_damageLast = last;
    } else {
        m_damageFirst = std::min(m_damageFirst, first);
        m_damageLast = std::max(m_damageLast, last);
    }
}

void TerminalEmulator::setColors(const TerminalColors& colors) {
    if (colors == m_colors)
        return;
    m_colors = colors;
    damageRows(0, m_rows - 1);
    Q_EMIT damaged();
}

void TerminalEmulator::parse(QByteArrayView bytes, bool answer) {
    if (bytes.isEmpty())
        return;
    m_answering = answer;
    m_parser->write(bytes, *m_state);
    m_answering = true;
}

void TerminalEmulator::flushReplies() {
    if (!m_replies.isEmpty())
        Q_EMIT replyOut(std::exchange(m_replies, QByteArray()));
}

void TerminalEmulator::write(QByteArrayView bytes) {
    drainQueue();
    parse(bytes);
    flushReplies();
    Q_EMIT damaged();
}

void TerminalEmulator::feed(const QByteArray& bytes) {
    enqueue(bytes, true);
}

void TerminalEmulator::feedReplay(const QByteArray& bytes) {
    enqueue(bytes, false);
}

void TerminalEmulator::enqueue(const QByteArray& bytes, bool answer) {
    if (bytes.isEmpty())
        return;
    m_queue.push_back({bytes, answer});
    m_queuedBytes += bytes.size();
    // A small write with nothing queued is parsed at once: no extra turn for a keystroke echo.
    if (!m_held && m_queue.size() == 1 && bytes.size() <= kSliceBytes) {
        runSlice();
        return;
    }
    if (!m_held && !m_sliceTimer.isActive())
        m_sliceTimer.start();
}

void TerminalEmulator::setParsingHeld(bool held) {
    m_held = held;
    if (held)
        m_sliceTimer.stop();
    else if (!m_queue.empty() && !m_sliceTimer.isActive())
        m_sliceTimer.start();
}

void TerminalEmulator::runQueuedSlice() {
    if (m_held)
        return;  // started again when let go
    // A turn that has spent its share already (a frame drawn, lists committed) parses nothing
    // more: the next turn gets the slice. Once only, so output never waits two turns.
    if (!m_sliceWaited && TurnBudget::spentNs() >= qint64(TurnBudget::kMs) * 1'000'000) {
        m_sliceWaited = true;
        m_sliceTimer.start();
        return;
    }
    m_sliceWaited = false;
    runSlice();
}

void TerminalEmulator::runSlice() {
    const TurnBudget::Slice slice;
    while (!m_queue.empty()) {
        const Queued& front = m_queue.front();
        const qsizetype n = std::min(kSliceBytes, front.bytes.size() - m_queueOffset);
        parse(QByteArrayView(front.bytes).sliced(m_queueOffset, n), front.answer);
        m_queueOffset += n;
        m_queuedBytes -= n;
        if (m_queueOffset >= front.bytes.size()) {
            m_queue.pop_front();
            m_queueOffset = 0;
        }
        if (slice.exhausted())
            break;
    }
    flushReplies();
    Q_EMIT damaged();
    if (!m_queue.empty())
        m_sliceTimer.start();
}

void TerminalEmulator::drainQueue() {
    m_sliceTimer.stop();
    while (!m_queue.empty()) {
        parse(QByteArrayView(m_queue.front().bytes).sliced(m_queueOffset), m_queue.front().answer);
        m_queue.pop_front();
        m_queueOffset = 0;
    }
    m_queuedBytes = 0;
    flushReplies();
}

void TerminalEmulator::resize(int rows, int cols) {
    rows = std::max(1, rows);
    cols = std::max(1, cols);
    if (rows == m_rows && cols == m_cols)
        return;
    drainQueue();
    m_rows = rows;
    m_cols = cols;
    m_state->resize(rows, cols);
    damageRows(0, m_rows - 1);
    Q_EMIT damaged();
}

GridCell TerminalEmulator::blankCell() const {
    return GridCell{};
}

Rgb TerminalEmulator::resolveColor(std::uint32_t packed, bool foreground) const {
    switch (TerminalColor::kind(packed)) {
        case TerminalColor::kIndexed: {
            const int index = int(packed >> 8 & 0xFF);
            return index < 16 ? m_colors.ansi[std::size_t(index)] : extendedColor(index);
        }
        case TerminalColor::kRgb:
            return rgb(int(packed >> 8 & 0xFF), int(packed >> 16 & 0xFF), int(packed >> 24 & 0xFF));
        default:
            return foreground ? m_colors.foreground : m_colors.background;
    }
}

TerminalCell TerminalEmulator::resolve(const GridCell& s, int width, bool reverse) const {
    TerminalCell cell;
    resolveInto(cell, s, width, reverse);
    return cell;
}

void TerminalEmulator::resolveInto(TerminalCell& cell, const GridCell& s, int width,
                                   bool reverse) const {
    cell.defaultBackground = isDefaultBackground(s.bg);
    cell.foreground = resolveColor(s.fg, true);
    cell.background = resolveColor(s.bg, false);
    cell.width = width;
    cell.bold = (s.attrs & GridCell::kBold) != 0;
    cell.italic = (s.attrs & GridCell::kItalic) != 0;
    cell.underline = (s.attrs & GridCell::kUnderlineMask) != 0;
    cell.inverse = ((s.attrs & GridCell::kReverse) != 0) != reverse;
    cell.strike = (s.attrs & GridCell::kStrike) != 0;
    if (!cell.text.isEmpty())
        cell.text.resize(0);  // keeps its room for the next line read into the same cell
    if (width == 0)
        return;  // the second half of a wide character draws nothing
    appendCodepoint(cell.text, s.chars[0]);
    for (int k = 1; k < GridCell::kMaxChars && s.chars[0] && s.chars[std::size_t(k)]; ++k)
        appendCodepoint(cell.text, s.chars[std::size_t(k)]);
}

void TerminalEmulator::resolveCells(TerminalCell* out, const GridCell* cells, int count,
                                    bool reverse) const {
    for (int c = 0; c < m_cols; ++c) {
        const GridCell& cell = cells[c];
        int width = 1;
        if (cell.chars[0] == GridCell::kWideTail)
            width = 0;
        else if (c + 1 < count && cells[c + 1].chars[0] == GridCell::kWideTail)
            width = 2;
        resolveInto(out[c], cell, width, reverse);
    }
}

TerminalCell TerminalEmulator::screenCell(int row, int col) const {
    const GridCell* cell = m_grid->cell(row, col);
    if (!cell)
        return resolve(blankCell(), 1, false);
    int width = 1;
    if (cell->chars[0] == GridCell::kWideTail)
        width = 0;
    else if (col + 1 < m_cols && cell[1].chars[0] == GridCell::kWideTail)
        width = 2;
    return resolve(*cell, width, m_grid->reverseVideo());
}

std::vector<TerminalCell> TerminalEmulator::line(int index) const {
    std::vector<TerminalCell> out;
    readLine(index, out);
    return out;
}

void TerminalEmulator::readLine(int index, std::vector<TerminalCell>& out) const {
    out.resize(std::size_t(m_cols));
    if (index < 0 || index >= lineCount()) {
        const GridCell blank = blankCell();
        for (TerminalCell& cell : out)
            resolveInto(cell, blank, 1, false);
        return;
    }
    if (index >= historySize()) {
        resolveCells(out.data(), m_grid->row(index - historySize()), m_cols,
                     m_grid->reverseVideo());
        return;
    }
    // One cell more than shown: a line kept from a wider grid may end in a wide character
    // whose second half is past the edge.
    m_readBuffer.resize(std::size_t(m_cols) + 1);
    m_history->read(index, m_readBuffer.data(), m_cols + 1, blankCell());
    resolveCells(out.data(), m_readBuffer.data(), m_cols + 1, false);
}

QString TerminalEmulator::lineText(int index) const {
    QString text;
    for (const TerminalCell& cell : line(index)) {
        if (cell.width == 0)
            continue;
        text += cell.text.isEmpty() ? QStringLiteral(" ") : cell.text;
    }
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

QString TerminalEmulator::screenText() const {
    QStringList rows;
    for (int r = 0; r < m_rows; ++r)
        rows << lineText(historySize() + r);
    return rows.join('\n');
}

QString TerminalEmulator::text(TerminalPoint from, TerminalPoint to) const {
    if (to < from)
        std::swap(from, to);
    QStringList lines;
    for (int l = std::max(0, from.line); l <= std::min(to.line, lineCount() - 1); ++l) {
        const auto cells = line(l);
        const int start = l == from.line ? from.column : 0;
        const int end = l == to.line ? to.column : m_cols;
        QString text;
        for (int c = std::max(0, start); c < std::min(end, m_cols); ++c) {
            const TerminalCell& cell = cells[std::size_t(c)];
            if (cell.width == 0)
                continue;
            text += cell.text.isEmpty() ? QStringLiteral(" ") : cell.text;
        }
        if (l != to.line || end >= m_cols)
            while (text.endsWith(' '))
                text.chop(1);
        lines << text;
    }
    return lines.join('\n');
}

std::pair<int, int> TerminalEmulator::takeDamage() {
    const int row = m_state->cursorRow();
    const int col = m_state->cursorCol();
    const bool visible = m_state->cursorVisible();
    if (row != m_damagedCursorRow || col != m_damagedCursorCol ||
        visible != m_damagedCursorVisible) {
        for (int r : {std::min(m_damagedCursorRow, m_rows - 1), row})
            damageRows(r, r);
        m_damagedCursorRow = row;
        m_damagedCursorCol = col;
        m_damagedCursorVisible = visible;
    }
    const std::pair<int, int> d{m_damageFirst, m_damageLast};
    m_damageFirst = 1;
    m_damageLast = 0;
    return d;
}

void TerminalEmulator::sendKeyBytes(const QByteArray& bytes) {
    if (!bytes.isEmpty())
        Q_EMIT bytesOut(bytes);
}

namespace {
// Keys as xterm encodes them by default: a modifier turns "ESC [ A" into "ESC [ 1 ; m A" and
// "ESC [ 3 ~" into "ESC [ 3 ; m ~", m being 1 + shift 1, alt 2, ctrl 4.
QByteArray csiKey(char final, int number, int modifiers) {
    QByteArray out = "\x1b[";
    if (modifiers != 0)
        out += QByteArray::number(number) + ';' + QByteArray::number(modifiers + 1);
    else if (number != 1)
        out += QByteArray::number(number);
    return out + final;
}

// Alt is Meta: it puts an escape before what the key sends.
QByteArray withAlt(QByteArray bytes, int modifiers) {
    if ((modifiers & ModAlt) && !bytes.isEmpty())
        bytes.prepend('\x1b');
    return bytes;
}

// What Ctrl makes of a character, as the X keyboard does: a control character for @ to ~
// and the space, the old terminal digits 2 to 8 and the slash; anything else is unchanged.
char32_t controlOf(char32_t c) {
    if ((c >= U'@' && c < 0x7F) || c == U' ')
        return c & 0x1F;
    if (c == U'2')
        return 0;
    if (c >= U'3' && c <= U'7')
        return c - U'3' + 0x1B;
    if (c == U'8')
        return 0x7F;
    if (c == U'/')
        return 0x1F;
    return c;
}
}  // namespace

void TerminalEmulator::sendKey(TerminalKey key, int modifiers, int functionNumber) {
    modifiers &= ModShift | ModAlt | ModCtrl;
    const bool app = m_state->applicationCursorKeys();
    auto cursor = [&](char final) {
        return app && modifiers == 0 ? QByteArray("\x1bO") + final : csiKey(final, 1, modifiers);
    };
    QByteArray out;
    switch (key) {
        // Shift and Ctrl change nothing on Enter and Escape; Ctrl turns Backspace into ^H.
        case TerminalKey::Enter:
            out = withAlt(m_state->newlineMode() ? "\r\n" : "\r", modifiers);
            break;
        case TerminalKey::Tab:
            out = withAlt((modifiers & ModShift) ? "\x1b[Z" : "\t", modifiers);
            break;
        case TerminalKey::Backspace:
            out = withAlt((modifiers & ModCtrl) ? "\x08" : "\x7f", modifiers);
            break;
        case TerminalKey::Escape:
            out = withAlt("\x1b", modifiers);
            break;
        case TerminalKey::Up:
            out = cursor('A');
            break;
        case TerminalKey::Down:
            out = cursor('B');
            break;
        case TerminalKey::Right:
            out = cursor('C');
            break;
        case TerminalKey::Left:
            out = cursor('D');
            break;
        case TerminalKey::Home:
            out = cursor('H');
            break;
        case TerminalKey::End:
            out = cursor('F');
            break;
        case TerminalKey::Insert:
            out = csiKey('~', 2, modifiers);
            break;
        case TerminalKey::Delete:
            out = csiKey('~', 3, modifiers);
            break;
        case TerminalKey::PageUp:
            out = csiKey('~', 5, modifiers);
            break;
        case TerminalKey::PageDown:
            out = csiKey('~', 6, modifiers);
            break;
        case TerminalKey::Function: {
            static constexpr int kNumbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
            if (functionNumber >= 1 && functionNumber <= 4) {
                const char final = char('P' + functionNumber - 1);
                out = modifiers == 0 ? QByteArray("\x1bO") + final : csiKey(final, 1, modifiers);
            } else if (functionNumber >= 5 && functionNumber <= 12) {
                out = csiKey('~', kNumbers[functionNumber - 5], modifiers);
            }
            break;
        }
    }
    sendKeyBytes(out);
}

void TerminalEmulator::sendChar(char32_t codepoint, int modifiers) {
    if (codepoint == 0 || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF))
        return;
    // Shift is already in the character; Ctrl makes a control character where there is one.
    const char32_t c = (modifiers & ModCtrl) ? controlOf(codepoint) : codepoint;
    sendKeyBytes(withAlt(QString::fromUcs4(&c, 1).toUtf8(), modifiers));
}

void TerminalEmulator::sendText(const QString& text, int modifiers) {
    sendKeyBytes(withAlt(text.toUtf8(), modifiers));
}

bool TerminalEmulator::mouseReporting() const {
    return m_state->mouseTracking() != TerminalState::MouseTracking::Off;
}

bool TerminalEmulator::mouseReportsMotion() const {
    return m_state->mouseTracking() == TerminalState::MouseTracking::Motion;
}

bool TerminalEmulator::sendMouse(TerminalMouseAction action, TerminalMouseButton button, int row,
                                 int col, int modifiers) {
    using Tracking = TerminalState::MouseTracking;
    const Tracking tracking = m_state->mouseTracking();
    if (tracking == Tracking::Off)
        return false;
    const bool wheel =
        button == TerminalMouseButton::WheelUp || button == TerminalMouseButton::WheelDown;
    if (action == TerminalMouseAction::Move) {
        if (tracking == Tracking::Clicks || wheel ||
            (tracking == Tracking::Drags && button == TerminalMouseButton::None))
            return false;
    } else if (button == TerminalMouseButton::None ||
               (wheel && action == TerminalMouseAction::Release)) {
        return true;  // nothing a program is told of
    }
    int code = 0;
    switch (button) {
        case TerminalMouseButton::Left:
            code = 0;
            break;
        case TerminalMouseButton::Middle:
            code = 1;
            break;
        case TerminalMouseButton::Right:
            code = 2;
            break;
        case TerminalMouseButton::None:
            code = 3;
            break;
        case TerminalMouseButton::WheelUp:
            code = 64;
            break;
        case TerminalMouseButton::WheelDown:
            code = 65;
            break;
    }
    if (action == TerminalMouseAction::Move)
        code += 32;
    if (modifiers & ModShift)
        code += 4;
    if (modifiers & ModAlt)
        code += 8;
    if (modifiers & ModCtrl)
        code += 16;
    row = std::clamp(row, 0, m_rows - 1);
    col = std::clamp(col, 0, m_cols - 1);
    const bool release = action == TerminalMouseAction::Release;
    if (m_state->mouseSgr()) {
        sendKeyBytes("\x1b[<" + QByteArray::number(code) + ';' + QByteArray::number(col + 1) + ';' +
                     QByteArray::number(row + 1) + (release ? 'm' : 'M'));
        return true;
    }
    // The byte form cannot say which button went up, and each value is one byte past 32;
    // what goes to the program is text, so past 127 it has no form at all.
    if (release)
        code = (code & ~3) | 3;
    const int values[] = {code, col + 1, row + 1};
    QByteArray out = "\x1b[M";
    for (int v : values) {
        if (32 + v > 127)
            return true;
        out += char(32 + v);
    }
    sendKeyBytes(out);
    return true;
}

void TerminalEmulator::clearScrollback() {
    if (m_history->size() == 0)
        return;
    m_history->clear();
    damageRows(0, m_rows - 1);
    Q_EMIT damaged();
}

namespace {
// Pasted text as it may reach the program: no control character but tab and the line
// breaks (an escape or a ^U in a paste would edit the command line, or end the bracketed
// paste, as if typed), line breaks as carriage returns, as typed Enter would be.
//
// The bracket markers go first, so that a pasted marker leaves no "[201~" behind; the
// escapes go after, so none can be rebuilt.
QString pastable(const QString& text) {
    const QString unmarked = withoutPasteMarkers(text);
    QString out;
    out.reserve(unmarked.size());
    for (qsizetype i = 0; i < unmarked.size(); ++i) {
        const char16_t c = unmarked[i].unicode();
        if (c == u'\r' && i + 1 < unmarked.size() && unmarked[i + 1] == u'\n')
            continue;  // CR LF is one break
        if (c == u'\n' || c == u'\r')
            out += u'\r';
        else if (c == u'\t' || (c >= 0x20 && c < 0x80) || c >= 0xA0)
            out += QChar(c);
    }
    return out;
}
}  // namespace

void TerminalEmulator::paste(const QString& text) {
    const QString pasted = pastable(text);
    if (pasted.isEmpty())
        return;
    if (m_state->bracketedPaste())
        sendKeyBytes("\x1b[200~" + pasted.toUtf8() + "\x1b[201~");
    else
        sendKeyBytes(pasted.toUtf8());
}

}  // namespace varnu
