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

// A replay of the screen (at attach, a snapshot) holds the queries programs asked long ago;
// answered again, the answers reached today's shell as typed text ("2RR0;100;0c" at the
// prompt after a restart). Output that arrives live is still answered.
TEST(TerminalBuffer, ReplayedQueriesGoUnansweredWhileLiveOnesAreAnswered) {
    struct Case {
        const char* name;
        QByteArray query;
        QString answer;
    };
    const Case cases[] = {
        {"device attributes", "\x1b[c", QStringLiteral("\x1b[?1;2c")},
        {"secondary device attributes", "\x1b[>c", QStringLiteral("\x1b[>0;100;0c")},
        {"status", "\x1b[5n", QStringLiteral("\x1b[0n")},
        {"cursor position", "\x1b[6n", QStringLiteral("\x1b[1;4R")},
        {"a setting", "\x1bP$qm\x1b\\", QStringLiteral("\x1bP1$r0m\x1b\\")},
    };
    for (const Case& c : cases) {
        TerminalBuffer buffer;
        QSignalSpy input(&buffer, &TerminalBuffer::input);
        buffer.write(QStringLiteral("before\r\n"));
        buffer.clearForReplay();
        buffer.writeBytes("old" + c.query);
        buffer.emulator().drainQueue();
        EXPECT_TRUE(input.isEmpty()) << c.name;
        EXPECT_EQ(buffer.emulator().screenText().trimmed(), "old") << c.name;
        EXPECT_EQ(buffer.emulator().historySize(), 0) << c.name;
        // Only the replay is muted: what comes after it is answered, parsed at once or queued.
        buffer.write(QStringLiteral("\r"));
        buffer.writeBytes("new" + c.query);
        buffer.emulator().drainQueue();
        EXPECT_EQ(inputOf(input), QStringList{c.answer}) << c.name;
        input.clear();
        buffer.emulator().write("\rnew" + c.query);
        EXPECT_EQ(inputOf(input), QStringList{c.answer}) << c.name;
    }
}

// Each answer used to go out on its own: 20,000 queries in one piece of output made 20,000
// input frames to the agent.
TEST(TerminalBuffer, ABurstOfQueriesIsAnsweredInOneWrite) {
    TerminalBuffer buffer;
    QSignalSpy input(&buffer, &TerminalBuffer::input);
    QByteArray burst;
    QString answers;
    for (int i = 0; i < 20000; ++i) {
        burst += i % 2 ? "\x1b[c" : "\x1b[5n";
        answers += i % 2 ? QStringLiteral("\x1b[?1;2c") : QStringLiteral("\x1b[0n");
    }
    buffer.writeBytes(burst);
    buffer.emulator().drainQueue();
    EXPECT_EQ(inputOf(input), QStringList{answers});
    input.clear();
    buffer.emulator().write(burst);
    EXPECT_EQ(inputOf(input), QStringList{answers});
}

}  // namespace
}  // namespace varnu
