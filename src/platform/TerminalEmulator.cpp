#include "platform/TerminalEmulator.h"

#include <vterm.h>

#include <QElapsedTimer>
#include <algorithm>

#include "platform/TerminalHistory.h"
#include "platform/TerminalScreen.h"

namespace varnu {

namespace {

VTermColor rgbColor(Rgb rgb) {
    VTermColor c;
    vterm_color_rgb(&c, std::uint8_t(rgbRed(rgb)), std::uint8_t(rgbGreen(rgb)),
                    std::uint8_t(rgbBlue(rgb)));
    return c;
}

void appendCodepoint(QString& out, std::uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF)
        return;
    char32_t c = cp;
    out += QString::fromUcs4(&c, 1);
}

}  // namespace

// What the grid reports: damage, lines for the history, cursor, properties, bell.
struct TerminalEmulator::ScreenHost final : TerminalScreen::Host {
    explicit ScreenHost(TerminalEmulator& emulator) : self(emulator) {}

    void screenDamaged(int firstRow, int endRow) override { self.damageRows(firstRow, endRow - 1); }

    void screenPushLine(const GridCell* cells, int cols, bool reverse) override {
        self.m_history->push(cells, cols, reverse);
        ++self.m_linesPushed;
    }

    bool screenPopLine(GridCell* cells, int cols) override {
        return self.m_history->pop(cells, cols, self.blankCell());
    }

    void screenCursorMoved(int row, int col, bool visible) override {
        // A cursor restored from before the grid got smaller is reported inside it, where
        // the state puts it.
        self.m_cursorRow = std::clamp(row, 0, self.m_rows - 1);
        self.m_cursorCol = std::clamp(col, 0, self.m_cols - 1);
        self.m_cursorVisible = visible;
        // Called for every glyph: the rows the cursor left and reached are damaged once,
        // when the damage is taken.
        self.m_cursorMoved = true;
    }

    void screenProperty(int prop, const void* value) override {
        const auto* val = static_cast<const VTermValue*>(value);
        switch (VTermProp(prop)) {
            case VTERM_PROP_CURSORVISIBLE:
                self.m_cursorVisible = val->boolean != 0;
                self.damageRows(self.m_cursorRow, self.m_cursorRow);
                break;
            case VTERM_PROP_ALTSCREEN:
                self.m_altScreen = val->boolean != 0;
                self.damageRows(0, self.m_rows - 1);
                break;
            case VTERM_PROP_TITLE:
                self.m_title = QString::fromUtf8(val->string ? val->string : "");
                Q_EMIT self.titleChanged(self.m_title);
                break;
            default:
                break;
        }
    }

    void screenBell() override { Q_EMIT self.bell(); }

    TerminalEmulator& self;
};

struct TerminalEmulator::GuardSink final : TerminalInputGuard::Sink {
    explicit GuardSink(TerminalEmulator& emulator) : self(emulator) {}
    void guardedText(QByteArrayView bytes) override { self.writeText(bytes); }
    void guardedSequence(QByteArrayView bytes) override { self.writeSequence(bytes); }
    TerminalEmulator& self;
};

struct TerminalEmulatorCallbacks {
    static void output(const char* s, size_t len, void* user) {
        auto* self = static_cast<TerminalEmulator*>(user);
        if (self->m_dropOutput)
            return;
        if (!self->m_parsing) {
            self->m_keyboardOut.append(s, qsizetype(len));
            return;
        }
        if (self->m_replies.size() + qsizetype(len) <= TerminalEmulator::kMaxReplyBytes)
            self->m_replies.append(s, qsizetype(len));
    }
};

namespace {
TerminalColors defaultColors() {
    TerminalColors c;
    c.ansi = {
        rgb(0x1F, 0x24, 0x28), rgb(0xF1, 0x4C, 0x4C), rgb(0x23, 0xD1, 0x8B), rgb(0xE5, 0xC0, 0x7B),
        rgb(0x3B, 0x8E, 0xEA), rgb(0xD6, 0x70, 0xD6), rgb(0x29, 0xB8, 0xDB), rgb(0xE5, 0xE5, 0xE5),
        rgb(0x6B, 0x72, 0x80), rgb(0xF1, 0x4C, 0x4C), rgb(0x23, 0xD1, 0x8B), rgb(0xF5, 0xF5, 0x43),
        rgb(0x3B, 0x8E, 0xEA), rgb(0xD6, 0x70, 0xD6), rgb(0x29, 0xB8, 0xDB), rgb(0xFF, 0xFF, 0xFF)};
    return c;
}
}  // namespace

TerminalEmulator::TerminalEmulator(int rows, int cols, int scrollbackLimit, QObject* parent)
    : QObject(parent),
      m_rows(std::max(1, rows)),
      m_cols(std::max(1, cols)),
      m_scrollbackLimit(std::max(0, scrollbackLimit)),
      m_colors(defaultColors()) {
    m_vt = vterm_new(m_rows, m_cols);
    vterm_set_utf8(m_vt, 1);
    vterm_output_set_callback(m_vt, &TerminalEmulatorCallbacks::output, this);
    m_state = vterm_obtain_state(m_vt);
    m_host = std::make_unique<ScreenHost>(*this);
    m_guardSink = std::make_unique<GuardSink>(*this);
    m_grid = std::make_unique<TerminalScreen>(m_state, m_rows, m_cols, *m_host);
    m_history = std::make_unique<TerminalHistory>(m_scrollbackLimit);
    vterm_state_reset(m_state, 1);
    applyPalette();

    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &TerminalEmulator::runSlice);
}

TerminalEmulator::~TerminalEmulator() {
    vterm_free(m_vt);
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

void TerminalEmulator::applyPalette() {
    VTermColor fg = rgbColor(m_colors.foreground);
    VTermColor bg = rgbColor(m_colors.background);
    vterm_state_set_default_colors(m_state, &fg, &bg);
    for (int i = 0; i < 16; ++i) {
        VTermColor c = rgbColor(m_colors.ansi[std::size_t(i)]);
        vterm_state_set_palette_color(m_state, i, &c);
    }
}

void TerminalEmulator::setColors(const TerminalColors& colors) {
    if (colors == m_colors)
        return;
    m_colors = colors;
    applyPalette();
    damageRows(0, m_rows - 1);
    Q_EMIT damaged();
}

namespace {
// Length of an unfinished UTF-8 sequence at the end of `bytes` (0 when it ends whole).
qsizetype incompleteUtf8Tail(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, n); ++back) {
        const auto b = std::uint8_t(bytes[n - back]);
        if ((b & 0xC0) == 0x80)
            continue;  // continuation byte: keep looking for the lead byte
        const int need = (b & 0xE0) == 0xC0   ? 2
                         : (b & 0xF0) == 0xE0 ? 3
                         : (b & 0xF8) == 0xF0 ? 4
                                              : 1;
        return need > back ? back : 0;
    }
    return 0;
}

// A settings query (DECRQSS) for a setting libvterm does not report. The guard hands a
// DCS on as ESC P <body> ESC \.
bool isUnknownSettingsQuery(QByteArrayView sequence) {
    if (!sequence.startsWith("\x1bP$q") || sequence.size() < 6)
        return false;
    const QByteArrayView setting = sequence.sliced(4, sequence.size() - 6);
    for (QByteArrayView known : {"m", "r", "s", " q", "\"q"})
        if (setting == known)
            return false;
    return true;
}

// REP, as the guard hands it on: ESC [ parameters b, no leader or intermediate bytes.
bool isRepeat(QByteArrayView sequence) {
    if (sequence.size() < 3 || !sequence.startsWith("\x1b[") || !sequence.endsWith('b'))
        return false;
    for (char c : sequence.sliced(2, sequence.size() - 3))
        if (!(c >= '0' && c <= ';'))
            return false;
    return true;
}

}  // namespace

void TerminalEmulator::parse(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    m_guard.write(bytes, *m_guardSink);
}

void TerminalEmulator::writeText(QByteArrayView bytes) {
    // libvterm does not join a character split between two writes, so the unfinished tail
    // waits for the next piece.
    QByteArray joined;
    if (!m_utf8Carry.isEmpty()) {
        joined = m_utf8Carry + bytes.toByteArray();
        m_utf8Carry.clear();
        bytes = joined;
    }
    const qsizetype tail = incompleteUtf8Tail(bytes);
    if (tail > 0) {
        m_utf8Carry = bytes.last(tail).toByteArray();
        bytes = bytes.first(bytes.size() - tail);
    }
    if (!bytes.isEmpty())
        writeTextNow(bytes);
}

void TerminalEmulator::writeTextNow(QByteArrayView bytes) {
    m_grid->takeGlyphWidth();
    vterm_input_write(m_vt, bytes.data(), size_t(bytes.size()));
    if (const std::optional<int> width = m_grid->takeGlyphWidth())
        m_textGlyphWidth = *width;
    // libvterm gives control characters sent as UTF-8 (U+0080 to U+009F) a width of -1
    // and moves the cursor left past the first column.
    keepCursorOnGrid();
}

void TerminalEmulator::writeSequence(QByteArrayView bytes) {
    if (!m_utf8Carry.isEmpty()) {  // a sequence ends an unfinished character
        const QByteArray carry = std::exchange(m_utf8Carry, {});
        writeTextNow(carry);
    }
    if (isRepeat(bytes) && m_textGlyphWidth < 1) {
        // libvterm repeats the last glyph's width forward until the count is covered; with
        // no glyph yet, or a zero-width one, it never gets there. Nothing to repeat.
    } else if (isUnknownSettingsQuery(bytes)) {
        // libvterm answers these through a broken format string (a length read as a
        // string); the answer it means is "not recognised".
        m_replies += "\x1bP0$r\x1b\\";
    } else {
        m_parsing = true;
        vterm_input_write(m_vt, bytes.data(), size_t(bytes.size()));
        m_parsing = false;
    }
    // libvterm's state layer swallows "erase the scrollback"; the history is ours.
    if (bytes == QByteArrayView("\x1b[3J"))
        m_history->clear();
    keepCursorOnGrid();
    if (!m_replies.isEmpty()) {
        const QByteArray replies = std::exchange(m_replies, {});
        Q_EMIT replyOut(replies);
    }
}

// libvterm restores a saved cursor as it was saved, also past the edge of a grid that has
// got smaller since, and then reads and writes its line table there. Every handled control
// sequence ends by bounding the cursor to the grid (or the margins, which a resize resets);
// a mode query is one that changes nothing else, and its answer is dropped.
void TerminalEmulator::keepCursorOnGrid() {
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.row >= 0 && pos.row < m_rows && pos.col >= 0 && pos.col < m_cols)
        return;
    m_dropOutput = true;
    static constexpr char kQuery[] = "\x1b[?6$p";
    vterm_input_write(m_vt, kQuery, sizeof kQuery - 1);
    m_dropOutput = false;
}

// libvterm bounds only the far edge of its scroll region and margins by a smaller grid, so
// a region that began below the new bottom (or right of the new edge) is left inverted and
// the next scroll moves a negative amount of memory. Both are reset, as terminals do on a
// resize (programs set them again when told of the new size). Resetting homes the cursor,
// which goes back where it was.
void TerminalEmulator::resetMargins() {
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    const int row = std::clamp(pos.row, 0, m_rows - 1);
    const int col = std::clamp(pos.col, 0, m_cols - 1);
    const QByteArray seq =
        "\x1b[r\x1b[s\x1b[" + QByteArray::number(row + 1) + ';' + QByteArray::number(col + 1) + 'H';
    m_dropOutput = true;
    vterm_input_write(m_vt, seq.data(), size_t(seq.size()));
    m_dropOutput = false;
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
    const bool shrinks = rows < m_rows || cols < m_cols;
    m_rows = rows;
    m_cols = cols;
    vterm_set_size(m_vt, rows, cols);
    if (shrinks)
        resetMargins();
    damageRows(0, m_rows - 1);
    Q_EMIT damaged();
}

GridCell TerminalEmulator::blankCell() const {
    VTermColor fg, bg;
    vterm_state_get_default_colors(m_state, &fg, &bg);
    GridCell blank;
    blank.fg = packColor(fg);
    blank.bg = packColor(bg);
    return blank;
}

TerminalCell TerminalEmulator::resolve(const GridCell& s, int width, bool reverse) const {
    TerminalCell cell;
    VTermColor fg = unpackColor(s.fg);
    VTermColor bg = unpackColor(s.bg);
    cell.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&bg);
    vterm_state_convert_color_to_rgb(m_state, &fg);
    vterm_state_convert_color_to_rgb(m_state, &bg);
    cell.foreground = rgb(fg.rgb.red, fg.rgb.green, fg.rgb.blue);
    cell.background = rgb(bg.rgb.red, bg.rgb.green, bg.rgb.blue);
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
    if (m_cursorMoved) {
        m_cursorMoved = false;
        for (int row : {m_damagedCursorRow, m_cursorRow})
            damageRows(row, row);
        m_damagedCursorRow = m_cursorRow;
    }
    const std::pair<int, int> d{m_damageFirst, m_damageLast};
    m_damageFirst = 1;
    m_damageLast = 0;
    return d;
}

void TerminalEmulator::finishKeyboard() {
    if (m_keyboardOut.isEmpty())
        return;
    const QByteArray out = std::exchange(m_keyboardOut, {});
    Q_EMIT bytesOut(out);
}

void TerminalEmulator::sendKey(TerminalKey key, int modifiers, int functionNumber) {
    VTermKey k = VTERM_KEY_NONE;
    switch (key) {
        case TerminalKey::Enter:
            k = VTERM_KEY_ENTER;
            break;
        case TerminalKey::Tab:
            k = VTERM_KEY_TAB;
            break;
        case TerminalKey::Backspace:
            k = VTERM_KEY_BACKSPACE;
            break;
        case TerminalKey::Escape:
            k = VTERM_KEY_ESCAPE;
            break;
        case TerminalKey::Up:
            k = VTERM_KEY_UP;
            break;
        case TerminalKey::Down:
            k = VTERM_KEY_DOWN;
            break;
        case TerminalKey::Left:
            k = VTERM_KEY_LEFT;
            break;
        case TerminalKey::Right:
            k = VTERM_KEY_RIGHT;
            break;
        case TerminalKey::Insert:
            k = VTERM_KEY_INS;
            break;
        case TerminalKey::Delete:
            k = VTERM_KEY_DEL;
            break;
        case TerminalKey::Home:
            k = VTERM_KEY_HOME;
            break;
        case TerminalKey::End:
            k = VTERM_KEY_END;
            break;
        case TerminalKey::PageUp:
            k = VTERM_KEY_PAGEUP;
            break;
        case TerminalKey::PageDown:
            k = VTERM_KEY_PAGEDOWN;
            break;
        case TerminalKey::Function:
            if (functionNumber < 1 || functionNumber > 24)
                return;
            k = VTermKey(VTERM_KEY_FUNCTION_0 + functionNumber);
            break;
    }
    vterm_keyboard_key(m_vt, k, VTermModifier(modifiers));
    finishKeyboard();
}

void TerminalEmulator::sendChar(char32_t codepoint, int modifiers) {
    vterm_keyboard_unichar(m_vt, std::uint32_t(codepoint), VTermModifier(modifiers));
    finishKeyboard();
}

void TerminalEmulator::sendText(const QString& text) {
    for (char32_t cp : text.toUcs4())
        vterm_keyboard_unichar(m_vt, std::uint32_t(cp), VTERM_MOD_NONE);
    finishKeyboard();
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
    vterm_keyboard_start_paste(m_vt);
    m_keyboardOut.append(normalized.toUtf8());
    vterm_keyboard_end_paste(m_vt);
    finishKeyboard();
}

}  // namespace varnu
