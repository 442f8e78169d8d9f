/*
 * Feeds program output into a terminal emulator and passes on the bytes it gives back, keeping one
 * flag that marks the next non-empty write as a replay.
 */
#include "attach/TerminalBuffer.h"

#include <QStringDecoder>
#include <utility>

#include "attach/WebSocketFrameReader.h"

namespace varnu {

TerminalBuffer::TerminalBuffer(QObject* parent) : QObject(parent), m_emulator(kRows, kCols) {
    // Typing and the terminal's answers take the same road; only typing moves a view.
    const auto forward = [this](const QByteArray& bytes) {
        if (WebSocketFrameReader::isValidUtf8(bytes))
            Q_EMIT input(bytes);
    };
    connect(&m_emulator, &TerminalEmulator::bytesOut, this, forward);
    connect(&m_emulator, &TerminalEmulator::replyOut, this, forward);
}

TerminalBuffer::~TerminalBuffer() = default;

void TerminalBuffer::write(const QString& text) {
    feed(text.toUtf8());
}

void TerminalBuffer::writeBytes(const QByteArray& utf8) {
    feed(utf8);
}

void TerminalBuffer::clearForReplay() {
    m_emulator.feed(QByteArray(kScreenClear));
    m_replayNext = true;
}

void TerminalBuffer::feed(const QByteArray& utf8) {
    if (utf8.isEmpty())
        return;
    // An empty write returned above without spending the flag. The first write with content spends
    // it, so a replay has to come in one piece: a second part would count as live output.
    if (std::exchange(m_replayNext, false))
        m_emulator.feedReplay(utf8);
    else
        m_emulator.feed(utf8);
}

void TerminalBuffer::installColors(TerminalColors colors, bool isDark) {
    // Nothing is installed before the first call, so that call takes the whole table, dark or
    // light.
    if (m_installedIsDark != isDark) {
        m_installedIsDark = isDark;
        ++m_tableInstalls;
    } else {
        colors.ansi = m_emulator.colors().ansi;
    }
    m_emulator.setColors(colors);
}

}  // namespace varnu
