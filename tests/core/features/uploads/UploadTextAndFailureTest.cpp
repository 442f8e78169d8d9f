// The value types of uploads: shell quoting of typed paths, upload ids, failure sentences.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "features/uploads/UploadFailure.h"
#include "features/uploads/UploadItem.h"
#include "features/uploads/UploadText.h"

namespace varnu {
namespace {

TEST(UploadText, ShellQuoteTable) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"", "''"},
        {".varnu/uploads/report-2.v1_final.txt", ".varnu/uploads/report-2.v1_final.txt"},
        {"a b.txt", "'a b.txt'"},
        {"it's.txt", "'it'\\''s.txt'"},
        {QStringLiteral("café.txt"), QStringLiteral("'café.txt'")},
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

TEST(UploadText, RandomUploadIdsAreFreshLowerHex) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    const QString a = UploadText::randomUploadId();
    EXPECT_TRUE(hex.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, UploadText::randomUploadId());
}

TEST(UploadFailureText, SentencesBuiltFromPieces) {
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
    EXPECT_FALSE(UploadFailure::tooLarge("x", 1).retryable());
    EXPECT_FALSE(UploadFailure::unusableName("..").retryable());
    EXPECT_TRUE(UploadFailure::unreadable("x", "gone").retryable());
}

}  // namespace
}  // namespace varnu
