/*
 * Captures diagnostic output through a replaced sink to check that a line break inside the text
 * becomes a space, and checks two logging category names.
 */
#include <gtest/gtest.h>

#include <QByteArrayList>

#include "platform/Diagnostics.h"

namespace varnu {
namespace {

TEST(Diagnostics, WritesOnePrefixedLinePerCallEvenForMultiLineText) {
    QByteArrayList lines;
    Diagnostics::setSink([&](const QByteArray& l) { lines << l; });
    Diagnostics::line("[varnu/e2e] ", "hello\nworld");
    Diagnostics::line("[varnu] ", QString::fromUtf8("FONTS NOT LOADED: Geist — x"));
    // The sink holds a reference to the local list, so it must be taken out before the test
    // returns.
    Diagnostics::setSink({});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray("[varnu/e2e] hello world\n"));
    EXPECT_EQ(lines[1], QString::fromUtf8("[varnu] FONTS NOT LOADED: Geist — x\n").toUtf8());
}

TEST(Diagnostics, CategoriesAreNamedAfterTheBundleIdentifier) {
    EXPECT_STREQ(logAttach().categoryName(), "app.varnu.desktop.attach");
    EXPECT_STREQ(logTranscriptWatch().categoryName(), "app.varnu.desktop.transcript-watch");
}

}  // namespace
}  // namespace varnu
