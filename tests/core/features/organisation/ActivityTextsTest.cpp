/*
 * Pins the wording of the activity count lines and of the help text for a host's status. The
 * expected strings include their singular and plural forms, so a change of copy has to be made
 * here as well.
 */
#include <gtest/gtest.h>

#include "features/organisation/ActivityTexts.h"

namespace varnu {
namespace {

TEST(ActivityTextsTest, CountsAreSpelledForOneAndForMany) {
    EXPECT_EQ(ActivityTexts::waitingHeader(1), "One person is waiting for access");
    EXPECT_EQ(ActivityTexts::waitingHeader(2), "2 people are waiting for access");
    EXPECT_EQ(ActivityTexts::readingRequests(1), "One person is waiting — reading the request…");
    EXPECT_EQ(ActivityTexts::readingRequests(3), "3 people are waiting — reading the requests…");
    struct Case {
        qsizetype shown, unlisted;
        const char* line;
    };
    // The second half of the line appears once `unlisted` is above zero, even when nothing is
    // shown, and its noun is singular for exactly 1.
    const Case cases[] = {{0, 0, "0 shown"},
                          {12, 0, "12 shown"},
                          {0, 4, "0 shown · 4 technical events not listed"},
                          {7, 1, "7 shown · 1 technical event not listed"}};
    for (const Case& c : cases)
        EXPECT_EQ(ActivityTexts::countLine(c.shown, c.unlisted), QString::fromUtf8(c.line));
}

TEST(ActivityTextsTest, StatusHelpNamesTheHostAndWhenItWasLastSeen) {
    AgentHost host;
    host.hostname = QStringLiteral("mini.lan");
    host.nickname = QStringLiteral("Mini");
    host.status = QStringLiteral("offline");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(ActivityTexts::statusHelp(host, now), "mini.lan · offline · last seen never");
    // Five minutes before the `now` passed in. The wording of the elapsed time is left open: just
    // the prefix and the absence of "never" are checked.
    host.lastSeenAt = now.addSecs(-300);
    EXPECT_TRUE(ActivityTexts::statusHelp(host, now).startsWith("mini.lan · offline · last seen "));
    EXPECT_FALSE(ActivityTexts::statusHelp(host, now).endsWith("never"));
}

}  // namespace
}  // namespace varnu
