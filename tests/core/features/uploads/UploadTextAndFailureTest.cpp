// The value types of uploads: shell quoting of typed paths, upload ids, failure sentences.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "features/uploads/UploadFailure.h"
#include "features/uploads/UploadItem.h"
#include "features/uploads/UploadText.h"

namespace varnu {
namespace {

// The expected words take three forms: bare when the text needs no quoting, single quotes when
// printable ASCII does, and $'...' as soon as a control or non-ASCII byte appears. Escaping a
// quote depends on the form: plain single quotes must close, add \' and reopen, while $'...' takes
// \' directly. Empty text becomes '' so that it still counts as one argument.
TEST(UploadText, ShellQuoteTable) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"", "''"},
        {".varnu/uploads/report-2.v1_final.txt", ".varnu/uploads/report-2.v1_final.txt"},
        {"a b.txt", "'a b.txt'"},
        {"it's.txt", "'it'\\''s.txt'"},
        // Bytes past ASCII are spelled out, never typed raw.
        {QStringLiteral("café.txt"), QStringLiteral("$'caf\\xc3\\xa9.txt'")},
        {"$(rm -rf ~)", "'$(rm -rf ~)'"},
        // Control characters are typed as escapes, never as keys (Ctrl-C, Return, ESC).
        {QStringLiteral("a\x03"
                        "b"),
         QStringLiteral("$'a\\x03b'")},
        {QStringLiteral("line\nbreak"), QStringLiteral("$'line\\x0abreak'")},
        {QStringLiteral("del\x7f"), QStringLiteral("$'del\\x7f'")},
        {QStringLiteral("c1") + QChar(0x85) + "x", QStringLiteral("$'c1\\xc2\\x85x'")},
        {QStringLiteral("q'\\\x1b"), QStringLiteral("$'q\\'\\\\\\x1b'")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UploadText::shellQuote(c.in), c.out) << c.in.toStdString();
}

// What the terminal receives is printable ASCII only (a C-locale readline reads a lone byte
// at or above 0x80 as a Meta key), and the shell reads the word back as the very path.
TEST(UploadText, ShellQuoteTypesAsciiThatBashReadsBackAsThePath) {
    // The literal with \x03 is split before the b because C++ would otherwise read b as another
    // hex digit. The path with \x41 holds a real backslash: left undoubled inside $'...', bash
    // would decode it to A.
    const QString paths[] = {
        QStringLiteral("café.txt"),
        QStringLiteral("日本語/レポート.pdf"),
        QStringLiteral("emoji 😀 it's.png"),
        QStringLiteral("nbsp\u00a0x"),
        QStringLiteral("c1\u0085x\u009b[31m"),
        QStringLiteral("a\x03"
                       "b\nc\x1b[2J\x7f"),
        QStringLiteral("back\\slash 'q' \"dq\" $HOME `id` ${x} !x *.txt"),
        QStringLiteral("\u00e9\\x41 ab"),
        QStringLiteral("-n"),
    };
    for (const QString& path : paths) {
        const QByteArray typed = UploadText::shellQuote(path).toUtf8();
        // The cast to quint8 matters where char is signed: the first byte of é, 0xC3, would
        // otherwise compare as a negative number.
        for (const char byte : typed)
            EXPECT_TRUE(quint8(byte) >= 0x20 && quint8(byte) <= 0x7E)
                << "byte " << int(quint8(byte)) << " typed for " << path.toStdString();
        QProcess bash;
        // Bash is named outright because not every sh understands $'...'. printf %s adds no
        // newline, so the output can be compared byte for byte.
        bash.start(QStringLiteral("/bin/bash"),
                   {QStringLiteral("-c"), QStringLiteral("printf %s ") + QString::fromUtf8(typed)});
        // A timeout or a failed start ends the whole test here, since partial output would say
        // nothing about the quoting.
        ASSERT_TRUE(bash.waitForFinished(10000));
        EXPECT_EQ(bash.readAllStandardOutput(), path.toUtf8()) << typed.toStdString();
    }
}

TEST(UploadText, RandomUploadIdsAreFreshLowerHex) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    const QString a = UploadText::randomUploadId();
    EXPECT_TRUE(hex.match(a).hasMatch()) << a.toStdString();
    // A constant or cached id would pass the pattern but fail here.
    EXPECT_NE(a, UploadText::randomUploadId());
}

TEST(UploadFailureText, SentencesBuiltFromPieces) {
    // The size is in decimal units and the limit in binary ones: 25,000,000 bytes read as 25 MB,
    // while 20 MiB is 20,971,520 bytes.
    const QString big = UploadFailure::tooLarge("big.bin", 25'000'000).message();
    EXPECT_TRUE(big.startsWith("big.bin is 25 MB — the limit is 20 MiB.")) << big.toStdString();
    EXPECT_EQ(UploadFailure::rejected("disk full").message(), "Upload failed: disk full");
    EXPECT_EQ(UploadFailure::connectionLost("connection lost").message(),
              "Upload failed: connection lost. Try again.");
    EXPECT_EQ(UploadFailure::socketRefused("workspace not found").message(),
              "Upload failed: workspace not found.");
    EXPECT_EQ(UploadFailure::notLive(true).message(),
              "This workspace has failed, so nothing is there to receive the file. Resume it "
              "first.");
    EXPECT_EQ(UploadFailure::unusableName("..").message(),
              QStringLiteral("“..” can't be uploaded: it names a folder, not a file."));
    EXPECT_TRUE(UploadFailure::cancelledLate().message().contains(".varnu/uploads/."));
    EXPECT_NE(UploadFailure::cancelledClean(), UploadFailure::cancelledLate());
    EXPECT_NE(UploadItem::Phase::sending(0.25), UploadItem::Phase::sending(0.5));
    // An oversized file or a folder name would fail the same way again, whereas an unreadable file
    // may become readable.
    EXPECT_FALSE(UploadFailure::tooLarge("x", 1).retryable());
    EXPECT_FALSE(UploadFailure::unusableName("..").retryable());
    EXPECT_TRUE(UploadFailure::unreadable("x", "gone").retryable());
}

}  // namespace
}  // namespace varnu
