#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "platform/TerminalEmulator.h"

namespace varnu {

// The terminal of one live session without any widget: the emulator with its screens and
// scrollback. The session writes the program's output into it and takes the person's typing
// (and the terminal's own answers) from `input`; views draw it and come and go with their
// panes while the buffer stays.
class TerminalBuffer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kRows = 24;
    static constexpr int kCols = 80;
    // Erase display, erase scrollback, cursor home: what precedes a replay.
    static constexpr char kScreenClear[] = "\x1b[2J\x1b[3J\x1b[H";

    explicit TerminalBuffer(QObject* parent = nullptr);
    ~TerminalBuffer() override;

    TerminalEmulator& emulator() { return m_emulator; }
    const TerminalEmulator& emulator() const { return m_emulator; }

    // The program's output: parsed in slices across event-loop turns when large.
    void write(const QString& text);
    // The same as UTF-8 bytes, kept as they are until parsed (no copy).
    void writeBytes(const QByteArray& utf8);
    // A replay of the program's screen follows (the screen at attach, a snapshot): clears the
    // screen and the scrollback now, and the next write is that replay. The queries in it
    // were answered long ago by whichever terminal showed them then; answered again, the
    // answers would land at today's prompt as typed text, so the replay goes unanswered.
    void clearForReplay();

    // Installs a palette's colours; the 16-colour table only when the darkness it was made
    // for changed, so a program's look does not jump on every palette refresh.
    void installColors(TerminalColors colors, bool isDark);
    std::optional<bool> installedIsDark() const { return m_installedIsDark; }
    int tableInstalls() const { return m_tableInstalls; }

Q_SIGNALS:
    // What goes to the program, as UTF-8; bytes that are not whole UTF-8 are dropped.
    void input(const QByteArray& utf8);

private:
    void feed(const QByteArray& utf8);

    TerminalEmulator m_emulator;
    bool m_replayNext = false;
    std::optional<bool> m_installedIsDark;
    int m_tableInstalls = 0;
};

}  // namespace varnu
