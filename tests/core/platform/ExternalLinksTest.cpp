#include <gtest/gtest.h>

#include <QUrl>

#include "platform/ui/ExternalLinks.h"

namespace varnu {
namespace {

// The one check every link the app may hand to the browser goes through: Markdown links in
// server-supplied text, addresses in terminal output, pasted invitation links.
TEST(ExternalLinks, OnlyWebLinksOpen) {
    EXPECT_TRUE(ExternalLinks::isOpenable(QUrl("https://status.varnu.dev/x?y=1")));
    EXPECT_TRUE(ExternalLinks::isOpenable(QUrl("HTTP://example.com")));
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c",
                            "varnu://callback", "https://", "ftp://example.com", ""})
        EXPECT_FALSE(ExternalLinks::isOpenable(QUrl(QString::fromUtf8(bad)))) << bad;
}

}  // namespace
}  // namespace varnu
