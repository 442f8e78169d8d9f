#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/Rgb.h"

namespace varnu {

struct GridCell;
class TerminalHistory;
class TerminalParser;
class TerminalScreen;
class TerminalState;

// The colours a terminal draws with: the 16 ANSI colours (standard order: black, red,
// green, yellow, blue, magenta, cyan, white, then the bright eight) and the defaults.
struct TerminalColors {
    std::array<Rgb, 16> ansi{};
    Rgb foreground = rgb(0xE5, 0xE5, 0xE5);
    Rgb background = rgb(0x1F, 0x24, 0x28);
    Rgb selection = rgb(0x3B, 0x5B, 0x8E);
    bool operator==(const TerminalColors&) const = default;
};

// One cell as drawn: its characters (a base character plus combining marks), its width
// (2 for the first half of a wide character, 0 for the second half) and its resolved
// colours and attributes.
struct TerminalCell {
    QString text;
    int width = 1;
    Rgb foreground = 0;
    Rgb background = 0;
    bool defaultBackground = true;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool inverse = false;
    bool strike = false;
    bool operator==(const TerminalCell&) const = default;
};

struct TerminalPoint {
    int line = 0;  // index into history + screen (history first, oldest at 0)
    int column = 0;
    bool operator==(const TerminalPoint&) const = default;
    auto operator<=>(const TerminalPoint&) const = default;
};

enum class TerminalKey {
    Enter,
    Tab,
    Backspace,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Function,  // F1..F12, the number given separately
};

enum TerminalModifier : int { ModNone = 0, ModShift = 1, ModAlt = 2, ModCtrl = 4 };

enum class TerminalMouseButton { Left, Middle, Right, None, WheelUp, WheelDown };
enum class TerminalMouseAction { Press, Release, Move };

// The terminal: a TerminalParser splits the output bytes, a TerminalState acts on them, a
// TerminalScreen keeps the grids (main and alternate) and a TerminalHistory the scrollback;
// this class resolves colours against the palette (defaults included, at every read, so a
// theme change recolours everything), tracks damage and encodes keys. It draws nothing;
// TerminalView draws it.
//
// Large outputs go through `feed`, which parses in slices across event-loop turns so the
// UI thread never stalls; `write` parses at once (after anything still queued).
class TerminalEmulator : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultScrollback = 10000;
    // A queued burst is parsed a slice of this size at a time, within the turn's budget
    // (TurnBudget) that receiving shares.
    static constexpr qsizetype kSliceBytes = 16 * 1024;
    // Answers one sequence may produce (a report is a few dozen bytes); more are dropped.
    static constexpr qsizetype kMaxReplyBytes = 4096;

    TerminalEmulator(int rows, int cols, int scrollbackLimit = kDefaultScrollback,
                     QObject* parent = nullptr);
    ~TerminalEmulator() override;

    void write(QByteArrayView bytes);
    void feed(const QByteArray& bytes);
    // Output shown again (the screen at attach, a snapshot), parsed as `feed` parses, but its
    // queries go unanswered: they were asked of another terminal long ago and answered then,
    // and an answer now would reach today's shell as if typed.
    void feedReplay(const QByteArray& bytes);
    bool hasQueuedInput() const { return m_queuedBytes > 0; }
    // Bytes the queue holds: what is not parsed yet, and the parsed part of a write still
    // being parsed (its buffer goes only when all of it is).
    qsizetype queuedBytes() const { return m_queuedBytes + m_queueOffset; }
    // Parses everything queued now (tests, teardown).
    void drainQueue();
    // While held, fed output waits in the queue: a view drawing one frame over several turns
    // reads the same screen throughout. `write`, `resize` and `drainQueue` still parse.
    void setParsingHeld(bool held);
    bool parsingHeld() const { return m_held; }

    void resize(int rows, int cols);
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }

    void setColors(const TerminalColors& colors);
    const TerminalColors& colors() const { return m_colors; }

    int historySize() const;
    int scrollbackLimit() const { return m_scrollbackLimit; }
    int lineCount() const { return historySize() + m_rows; }
    // Cells of one line (history first, then the screen), always `cols()` long.
    std::vector<TerminalCell> line(int index) const;
    // The same cells into `out`, whose room and cell texts are reused: a view that reads
    // every row of every frame into one kept buffer spares an allocation per cell.
    void readLine(int index, std::vector<TerminalCell>& out) const;
    QString lineText(int index) const;  // trailing blanks trimmed
    QString screenText() const;         // the screen's rows, joined by "\n"
    TerminalCell screenCell(int row, int col) const;
    // Text between two points (inclusive start, exclusive end), rows joined by "\n".
    QString text(TerminalPoint from, TerminalPoint to) const;

    int cursorRow() const;
    int cursorCol() const;
    bool cursorVisible() const;
    bool altScreen() const;
    QString title() const { return m_title; }
    // Lines pushed into the history since construction (the view keeps its scroll anchor).
    quint64 linesPushed() const { return m_linesPushed; }

    // Keyboard, encoded as xterm does by default (no modified-key extensions; Alt puts an
    // escape first): the bytes come out through `bytesOut`.
    void sendKey(TerminalKey key, int modifiers, int functionNumber = 0);
    // A character typed with modifiers: Ctrl makes its control character where it has one.
    void sendChar(char32_t codepoint, int modifiers);
    void sendText(const QString& text, int modifiers = ModNone);
    // Pastes the text, wrapped in bracketed-paste markers when the program asked for them.
    void paste(const QString& text);

    // Whether the program asked for mouse events at all, and which.
    bool mouseReporting() const;
    bool mouseReportsMotion() const;  // with no button held
    // Reports a mouse event at a screen cell, as the program asked for it (SGR or the
    // byte-per-value form), through `bytesOut`. Answers false when the program does not take
    // events of this kind (the view then handles them itself). A move reports the button
    // held during it, `None` for none. Positions the byte form cannot carry as text are
    // taken but not sent.
    bool sendMouse(TerminalMouseAction action, TerminalMouseButton button, int row, int col,
                   int modifiers);
    // Forgets the scrollback.
    void clearScrollback();

    // Damaged screen rows since the last take ([first, last], empty when first > last).
    std::pair<int, int> takeDamage();

Q_SIGNALS:
    // What the person typed or pasted, encoded for the program.
    void bytesOut(const QByteArray& bytes);
    // Answers to the program's queries (device attributes, cursor position, settings); they
    // go to the program like typed bytes but are not the person's typing. The answers of one
    // write, or of one turn's slices of fed output, go out together, in order, as soon as
    // it is parsed: a burst of queries makes one answer, not one per query.
    void replyOut(const QByteArray& bytes);
    void damaged();
    void bell();
    void titleChanged(const QString& title);
    // The program set the clipboard to this text (OSC 52; at most 1 MiB of request).
    void clipboardSet(const QString& text);

private:
    struct Hosts;
    friend struct Hosts;

    void parse(QByteArrayView bytes, bool answer = true);
    void enqueue(const QByteArray& bytes, bool answer);
    void runSlice();
    void runQueuedSlice();
    void flushReplies();
    void damageRows(int first, int last);
    GridCell blankCell() const;
    Rgb resolveColor(std::uint32_t packed, bool foreground) const;
    // The first `cols()` of `count` cells as drawn into `out` (`cols()` long); `reverse` is
    // the screen-wide reverse video mode to fold in.
    void resolveCells(TerminalCell* out, const GridCell* cells, int count, bool reverse) const;
    TerminalCell resolve(const GridCell& cell, int width, bool reverse) const;
    void resolveInto(TerminalCell& out, const GridCell& cell, int width, bool reverse) const;
    void sendKeyBytes(const QByteArray& bytes);

    int m_rows;
    int m_cols;
    int m_scrollbackLimit;
    TerminalColors m_colors;
    std::unique_ptr<Hosts> m_hosts;
    std::unique_ptr<TerminalScreen> m_grid;
    std::unique_ptr<TerminalHistory> m_history;
    std::unique_ptr<TerminalState> m_state;
    std::unique_ptr<TerminalParser> m_parser;
    mutable std::vector<GridCell> m_readBuffer;  // a history line being read
    quint64 m_linesPushed = 0;
    QString m_title;
    int m_damagedCursorRow = 0;  // the cursor the last taken damage covered
    int m_damagedCursorCol = 0;
    bool m_damagedCursorVisible = true;
    int m_damageFirst = 1;
    int m_damageLast = 0;
    struct Queued {
        QByteArray bytes;
        bool answer = true;  // false for replayed output
    };
    std::deque<Queued> m_queue;
    bool m_answering = true;      // whether what is being parsed now is answered
    QByteArray m_replies;         // answers not sent yet
    qsizetype m_queueOffset = 0;  // bytes of m_queue.front() already parsed
    qsizetype m_queuedBytes = 0;
    QTimer m_sliceTimer;
    bool m_sliceWaited = false;  // the queued slice gave way once in a spent turn
    bool m_held = false;
};

}  // namespace varnu
