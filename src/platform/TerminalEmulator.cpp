#include "platform/TerminalEmulator.h"

#include <QElapsedTimer>
#include <algorithm>

#include "platform/TerminalHistory.h"
#include "platform/TerminalParser.h"
#include "platform/TerminalScreen.h"
#include "platform/TerminalState.h"

namespace varnu {

namespace {

void appendCodepoint(QString& out, std::uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF)
        return;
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

    // Answers go out at once, each on its own; none is longer than a few dozen bytes.
    void stateReply(const QByteArray& bytes) override {
        Q_EMIT self.replyOut(bytes.left(kMaxReplyBytes));
    }
    void stateBell() override { Q_EMIT self.bell(); }
    void stateTitle(const QString& title) override {
        self.m_title = title;
        Q_EMIT self.titleChanged(title);
    }
    void stateClearHistory() override { self.m_history->clear(); }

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
    connect(&m_sliceTimer, &QTimer::timeout, this, &TerminalEmulator::runSlice);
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

void TerminalEmulator::parse(QByteArrayView bytes) {
    if (!bytes.isEmpty())
        m_parser->write(bytes, *m_state);
}

void TerminalEmulator::write(QByteArrayView bytes) {
    drainQueue();
    parse(bytes);
    Q_EMIT damaged();
}

void TerminalEmulator::feed(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    m_queue.push_back(bytes);
    m_queuedBytes += bytes.size();
    // A small write with nothing queued is parsed at once: no extra turn for a keystroke echo.
    if (m_queue.size() == 1 && bytes.size() <= kSliceBytes) {
        runSlice();
        return;
    }
    if (!m_sliceTimer.isActive())
        m_sliceTimer.start();
}

void TerminalEmulator::runSlice() {
    QElapsedTimer spent;
    spent.start();
    while (!m_queue.empty()) {
        QByteArray& front = m_queue.front();
        const qsizetype n = std::min(kSliceBytes, front.size() - m_queueOffset);
        parse(QByteArrayView(front).sliced(m_queueOffset, n));
        m_queueOffset += n;
        m_queuedBytes -= n;
        if (m_queueOffset >= front.size()) {
            m_queue.pop_front();
            m_queueOffset = 0;
        }
        if (spent.elapsed() >= kSliceBudgetMs)
            break;
    }
    Q_EMIT damaged();
    if (!m_queue.empty())
        m_sliceTimer.start();
}

void TerminalEmulator::drainQueue() {
    m_sliceTimer.stop();
    while (!m_queue.empty()) {
        parse(QByteArrayView(m_queue.front()).sliced(m_queueOffset));
        m_queue.pop_front();
        m_queueOffset = 0;
    }
    m_queuedBytes = 0;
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
    cell.defaultBackground = isDefaultBackground(s.bg);
    cell.foreground = resolveColor(s.fg, true);
    cell.background = resolveColor(s.bg, false);
    cell.width = width;
    cell.bold = (s.attrs & GridCell::kBold) != 0;
    cell.italic = (s.attrs & GridCell::kItalic) != 0;
    cell.underline = (s.attrs & GridCell::kUnderlineMask) != 0;
    cell.inverse = ((s.attrs & GridCell::kReverse) != 0) != reverse;
    cell.strike = (s.attrs & GridCell::kStrike) != 0;
    if (width == 0)
        return cell;  // the second half of a wide character draws nothing
    appendCodepoint(cell.text, s.chars[0]);
    for (int k = 1; k < GridCell::kMaxChars && s.chars[0] && s.chars[std::size_t(k)]; ++k)
        appendCodepoint(cell.text, s.chars[std::size_t(k)]);
    return cell;
}

void TerminalEmulator::appendCells(std::vector<TerminalCell>& out, const GridCell* cells, int count,
                                   bool reverse) const {
    for (int c = 0; c < m_cols; ++c) {
        const GridCell& cell = cells[c];
        int width = 1;
        if (cell.chars[0] == GridCell::kWideTail)
            width = 0;
        else if (c + 1 < count && cells[c + 1].chars[0] == GridCell::kWideTail)
            width = 2;
        out.push_back(resolve(cell, width, reverse));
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
    out.reserve(std::size_t(m_cols));
    if (index < 0 || index >= lineCount()) {
        const TerminalCell blank = resolve(blankCell(), 1, false);
        out.assign(std::size_t(m_cols), blank);
        return out;
    }
    if (index >= historySize()) {
        appendCells(out, m_grid->row(index - historySize()), m_cols, m_grid->reverseVideo());
        return out;
    }
    // One cell more than shown: a line kept from a wider grid may end in a wide character
    // whose second half is past the edge.
    m_readBuffer.resize(std::size_t(m_cols) + 1);
    m_history->read(index, m_readBuffer.data(), m_cols + 1, blankCell());
    appendCells(out, m_readBuffer.data(), m_cols + 1, false);
    return out;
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
// Keys as xterm encodes them: a modifier turns "ESC [ A" into "ESC [ 1 ; m A" and
// "ESC [ 3 ~" into "ESC [ 3 ; m ~", m being 1 + shift 1, alt 2, ctrl 4.
QByteArray csiKey(char final, int number, int modifiers) {
    QByteArray out = "\x1b[";
    if (modifiers != 0)
        out += QByteArray::number(number) + ';' + QByteArray::number(modifiers + 1);
    else if (number != 1)
        out += QByteArray::number(number);
    return out + final;
}

QByteArray literalKey(char c, int modifiers) {
    if (modifiers & (ModShift | ModCtrl))
        return "\x1b[" + QByteArray::number(int(std::uint8_t(c))) + ';' +
               QByteArray::number(modifiers + 1) + 'u';
    return (modifiers & ModAlt) ? QByteArray("\x1b") + c : QByteArray(1, c);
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
        case TerminalKey::Enter:
            out = m_state->newlineMode() && modifiers == 0 ? QByteArray("\r\n")
                                                           : literalKey('\r', modifiers);
            break;
        case TerminalKey::Tab:
            if (modifiers == ModShift)
                out = "\x1b[Z";
            else if (modifiers & ModShift)
                out = "\x1b[1;" + QByteArray::number(modifiers + 1) + 'Z';
            else
                out = literalKey('\t', modifiers);
            break;
        case TerminalKey::Backspace:
            out = literalKey('\x7f', modifiers);
            break;
        case TerminalKey::Escape:
            out = literalKey('\x1b', modifiers);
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
    modifiers &= ModShift | ModAlt | ModCtrl;
    if (codepoint != U' ')
        modifiers &= ~ModShift;  // the character already says what shift did
    if (codepoint == 0 || codepoint > 0x10FFFF)
        return;
    const QByteArray utf8 = QString::fromUcs4(&codepoint, 1).toUtf8();
    if (modifiers == 0) {
        sendKeyBytes(utf8);
        return;
    }
    // Ctrl with a letter, or with one of \ ] ^ _, is a control character; anything else
    // with Ctrl or Shift has no such byte and goes as "ESC [ code ; m u".
    bool needsCsiU;
    switch (codepoint) {
        case U'i':
        case U'j':
        case U'm':
        case U'[':
            needsCsiU = true;
            break;
        case U'\\':
        case U']':
        case U'^':
        case U'_':
            needsCsiU = false;
            break;
        case U' ':
            needsCsiU = (modifiers & ModShift) != 0;
            break;
        default:
            needsCsiU = codepoint < U'a' || codepoint > U'z';
    }
    if (needsCsiU && (modifiers & ~ModAlt)) {
        sendKeyBytes("\x1b[" + QByteArray::number(quint32(codepoint)) + ';' +
                     QByteArray::number(modifiers + 1) + 'u');
        return;
    }
    QByteArray out = (modifiers & ModAlt) ? QByteArray("\x1b") : QByteArray();
    if (modifiers & ModCtrl)
        out += char(codepoint & 0x1F);
    else
        out += utf8;
    sendKeyBytes(out);
}

void TerminalEmulator::sendText(const QString& text) {
    sendKeyBytes(text.toUtf8());
}

void TerminalEmulator::paste(const QString& text) {
    if (text.isEmpty())
        return;
    // Pasted line breaks are carriage returns, as typed Enter would be.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normalized.replace('\n', '\r');
    // A pasted end marker would let the pasted text pose as typed input.
    normalized.remove(QStringLiteral("\x1b[201~"));
    normalized.remove(QStringLiteral("\x1b[200~"));
    if (m_state->bracketedPaste())
        sendKeyBytes("\x1b[200~" + normalized.toUtf8() + "\x1b[201~");
    else
        sendKeyBytes(normalized.toUtf8());
}

}  // namespace varnu
