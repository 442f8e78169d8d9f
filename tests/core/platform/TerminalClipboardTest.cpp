#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/TerminalEmulator.h"
#include "platform/TerminalParser.h"

namespace varnu {
namespace {

QByteArray osc52(QByteArrayView payload, QByteArrayView end = "\x07") {
    return QByteArray("\x1b]52;c;") + payload.toByteArray() + end.toByteArray();
}

// A program may set the clipboard through OSC 52, never read it; requests that are not
// strict base64 of UTF-8, or larger than the cap, set nothing and leave the output after
// them untouched.
TEST(TerminalClipboardTest, ProgramsSetTheClipboardButNeverReadIt) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList expected;
    };
    const QByteArray big(TerminalParser::kMaxClipboardBytes, 'A');
    const QByteArray justFits = QByteArray("A").repeated(TerminalParser::kMaxClipboardBytes - 8);
    const std::vector<Case> cases = {
        {"set, BEL", osc52(QByteArray("héllo").toBase64()), {"héllo"}},
        {"set, ST", osc52(QByteArray("two\nlines").toBase64(), "\x1b\\"), {"two\nlines"}},
        {"primary target", "\x1b]52;p;" + QByteArray("x").toBase64() + "\x07", {"x"}},
        {"read", osc52("?"), {}},
        {"not base64", osc52("@@@@"), {}},
        {"not UTF-8", osc52(QByteArray("\xff\xfe").toBase64()), {}},
        {"no targets", "\x1b]52;" + QByteArray("x").toBase64() + "\x07", {}},
        {"over the cap", osc52(big), {}},
        {"under the cap", osc52(justFits), {QString::fromLatin1(QByteArray::fromBase64(justFits))}},
        // Bracketed-paste markers never reach the clipboard, nor those their removal
        // would leave behind: pasted elsewhere, one would end the paste and run the rest.
        {"end marker", osc52(QByteArray("ls\x1b[201~rm -rf ~\r").toBase64()), {"lsrm -rf ~\r"}},
        {"both markers", osc52(QByteArray("\x1b[200~a\x1b[201~").toBase64()), {"a"}},
        {"nested markers", osc52(QByteArray("x\x1b[20\x1b[201~1~y").toBase64()), {"xy"}},
        {"other escapes kept", osc52(QByteArray("\x1b[1mbold").toBase64()), {"\x1b[1mbold"}},
    };
    for (const Case& c : cases) {
        TerminalEmulator e(4, 20);
        QSignalSpy set(&e, &TerminalEmulator::clipboardSet);
        QSignalSpy replies(&e, &TerminalEmulator::replyOut);
        e.write(c.bytes);
        e.write("after");
        QStringList got;
        for (const QList<QVariant>& args : set)
            got << args.at(0).toString();
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_TRUE(replies.isEmpty()) << c.what;
        EXPECT_TRUE(e.screenText().startsWith("after")) << c.what;
    }
}

TEST(TerminalClipboardTest, ARequestCutAcrossWritesCountsOnceAndAReplaySetsNothing) {
    TerminalEmulator e(4, 20);
    QSignalSpy set(&e, &TerminalEmulator::clipboardSet);
    const QByteArray request = osc52(QByteArray("cut anywhere").toBase64());
    for (char c : request)
        e.write(QByteArrayView(&c, 1));
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(set.at(0).at(0).toString(), "cut anywhere");
    // Output shown again (a replay at attach) was acted on when it was first shown.
    e.feedReplay(request);
    e.drainQueue();
    EXPECT_EQ(set.size(), 1);
}

}  // namespace
}  // namespace varnu
