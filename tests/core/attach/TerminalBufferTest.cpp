#include "attach/TerminalBuffer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace varnu {
namespace {

// Everything the buffer hands to the program, in order.
QStringList inputOf(const QSignalSpy& spy) {
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}

// The program's queries are answered on the same road as the person's typing, while no view
// exists: a program that waits for the answer (a shell asking where the cursor is) must not
// hang because nobody looks at its terminal.
TEST(TerminalBuffer, AnswersAndTypingReachTheProgramWithoutAView) {
    struct Case {
        const char* name;
        QByteArray output;
        QString answer;
    };
    const Case cases[] = {
        {"device attributes", "\x1b[c", QStringLiteral("\x1b[?1;2c")},
        {"cursor position", "ab\x1b[6n", QStringLiteral("\x1b[1;3R")},
    };
    for (const Case& c : cases) {
        TerminalBuffer buffer;
        QSignalSpy input(&buffer, &TerminalBuffer::input);
        buffer.write(QString::fromUtf8(c.output));
        buffer.emulator().drainQueue();
        EXPECT_EQ(inputOf(input), QStringList{c.answer}) << c.name;
    }
    TerminalBuffer buffer;
    QSignalSpy input(&buffer, &TerminalBuffer::input);
    buffer.emulator().sendText(QStringLiteral("ls é\r"));
    EXPECT_EQ(inputOf(input), QStringList{QStringLiteral("ls é\r")});
}

}  // namespace
}  // namespace varnu
