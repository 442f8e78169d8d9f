/*
 * Checks how news and feedback JSON decodes and how a feedback submission is written. Words such
 * as kind and priority become enums by exact, case-sensitive match, and text without a match
 * decodes to unknown instead of failing the record. A missing required key or a number in place of
 * a word does fail it, and one bad item fails its whole list.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireNews.h"

namespace varnu {
namespace {

using test::decoded;

TEST(WireNewsTest, PinnedIsRequiredAndOptionalFieldsMayBeMissing) {
    test::expectDecodeTable<NewsResponse>({
        {R"({"news":[{"id":"n","title":"t","body":"b","pinned":false}]})", true},
        {R"({"news":[{"id":"n","title":"t","body":"b"}]})", false},
        {R"({"news":[{"id":"n","title":"t","body":"b","pinned":null}]})", false},
        {R"({})", false},
    });
    const auto n = decoded<NewsItem>(R"({"id":"n","title":"t","body":"b","pinned":true})");
    EXPECT_FALSE(n.category || n.publishedAt);
}

TEST(WireNewsTest, KindAndPriorityWordsMatchExactlyWithAnUnknownFallback) {
    struct Case {
        const char* kind;
        FeedbackKind expected;
    };
    for (const Case& c :
         {Case{"feature_request", FeedbackKind::featureRequest},
          Case{"support_ticket", FeedbackKind::supportTicket},
          Case{"Support_Ticket", FeedbackKind::unknown}, Case{"unknown", FeedbackKind::unknown},
          Case{"bug", FeedbackKind::unknown}}) {
        SCOPED_TRACE(c.kind);
        const auto item = decoded<FeedbackItem>(QByteArray(R"({"id":"f","kind":")") + c.kind +
                                                R"(","subject":"s","status":"open"})");
        EXPECT_EQ(item.kind, c.expected);
        EXPECT_EQ(item.subject, "s");
    }
    // parseWireEnum itself answers a word it does not know with an empty optional; the fallback to
    // unknown comes in when the item is decoded. The literal word "unknown" does parse, as an
    // enumerator of its own.
    EXPECT_FALSE(parseWireEnum<FeedbackKind>(u"Support_Ticket").has_value());
    EXPECT_EQ(parseWireEnum<FeedbackPriority>(u"unknown"), FeedbackPriority::unknown);

    // Left without its closing brace so that each case can append a priority and then close the
    // object. Null reads as absent, "urgent" as unknown, and the number 2 fails the response.
    const QByteArray base = R"({"id":"f","kind":"bug","subject":"s","status":"open")";
    EXPECT_FALSE(decoded<FeedbackItem>(base + R"(,"priority":null})").priority.has_value());
    EXPECT_EQ(decoded<FeedbackItem>(base + R"(,"priority":"urgent"})").priority,
              FeedbackPriority::unknown);
    EXPECT_EQ(decoded<FeedbackItem>(base + R"(,"priority":"high"})").priority,
              FeedbackPriority::high);
    EXPECT_FALSE(test::decodes<MyFeedbackResponse>("{\"items\":[" + base + R"(,"priority":2}]})"));
    EXPECT_FALSE(test::decodes<SubmitFeedbackResponse>(R"({"id":"f","kind":"support_ticket"})"));
}

TEST(WireNewsTest, SubmissionWritesOnlyPresentKeys) {
    SubmitFeedbackRequest r{"support_ticket", "Help", "It broke", {}, {}, {}};
    // The three members left empty write no key, not even a null one. The expected list is
    // alphabetical, unlike the member order.
    EXPECT_EQ(test::keysOf(r), (QStringList{"body", "kind", "subject"}));
    r.priority = wireEnumRaw(FeedbackPriority::high);
    r.metadata = std::map<QString, QString>{{"client", "desktop"}};
    EXPECT_EQ(r.toJson().value("metadata").toObject(), (QJsonObject{{"client", "desktop"}}));
    EXPECT_EQ(r.toJson().value("priority").toString(), "high");
}

}  // namespace
}  // namespace varnu
