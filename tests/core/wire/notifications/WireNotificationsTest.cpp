/*
 * Checks notification subscriptions in both directions: a channel word without an exact match
 * decodes to unknown, while a missing or non-text channel is refused, and the request leaves out a
 * token that was not given.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireNotifications.h"

namespace varnu {
namespace {

TEST(WireNotificationsTest, ChannelWordsFallBackButMustBeText) {
    struct Case {
        const char* channel;
        NotificationChannel expected;
    };
    for (const Case& c :
         {Case{"web", NotificationChannel::web}, Case{"push", NotificationChannel::push},
          Case{"Web", NotificationChannel::unknown}, Case{"unknown", NotificationChannel::unknown},
          Case{"sms", NotificationChannel::unknown}}) {
        SCOPED_TRACE(c.channel);
        const auto sub = test::decoded<NotificationSub>(QByteArray(R"({"id":"s","channel":")") +
                                                        c.channel + "\"}");
        EXPECT_EQ(sub.channel, c.expected);
        EXPECT_FALSE(sub.workspaceId || sub.userPushTokenId || sub.createdAt);
    }
    // One bad subscription fails the whole list, and so does a createdAt that is not a date.
    test::expectDecodeTable<NotificationSubsResponse>({
        {R"({"subs":[]})", true},
        {R"({})", false},
        {R"({"subs":[{"id":"s"}]})", false},
        {R"({"subs":[{"id":"s","channel":null}]})", false},
        {R"({"subs":[{"id":"s","channel":1}]})", false},
        {R"({"subs":[{"id":"s","channel":"web","createdAt":"today"}]})", false},
    });
    EXPECT_FALSE(parseWireEnum<NotificationChannel>(u"WEB").has_value());
}

TEST(WireNotificationsTest, RequestWritesTheTokenOnlyWhenPresent) {
    // A request built with no arguments already carries the channel "web", so it never writes an
    // empty object.
    EXPECT_EQ(NotificationSubRequest{}.toJson(), (QJsonObject{{"channel", "web"}}));
    EXPECT_EQ(test::keysOf(NotificationSubRequest{"push", "tok"}),
              (QStringList{"channel", "userPushTokenId"}));
}

}  // namespace
}  // namespace varnu
