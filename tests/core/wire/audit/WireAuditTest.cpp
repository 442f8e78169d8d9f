/*
 * Checks how a page of audit events decodes: one incomplete event rejects the whole page, and the
 * paging date needs a time part. Event metadata is kept as a JSON tree rather than turned into
 * fixed fields.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireAudit.h"

namespace varnu {
namespace {

using test::decoded;

TEST(WireAuditTest, PagesAreStrictAndMetadataKeepsItsTree) {
    test::expectDecodeTable<AuditResponse>({
        {R"({"events":[]})", true},
        {R"({"events":[{"id":"e","actorType":"user","action":"x"}]})", true},
        {R"({"events":[{"id":"e","actorType":"user","action":"x"},{"id":"f","actorType":"user"}]})",
         false},
        {R"({"events":[],"nextBefore":"2025-03-04T05:06:07.089Z"})", true},
        {R"({"events":[],"nextBefore":"2025-03-04T05:06:07Z"})", true},
        {R"({"events":[],"nextBefore":"2025-03-04"})", false},
    });
    // A null metadata reads as no value, while {"a":[1,"b"]} keeps its nesting and the number and
    // string kinds inside the array.
    const auto page = decoded<AuditResponse>(
        R"({"events":[{"id":"e","actorType":"agent","action":"x","metadata":null},
                      {"id":"f","actorType":"user","action":"y","metadata":{"a":[1,"b"]}}]})");
    EXPECT_FALSE(page.nextBefore.has_value());
    EXPECT_FALSE(page.events[0].metadata.has_value());
    ASSERT_TRUE(page.events[1].metadata.has_value());
    EXPECT_EQ(*page.events[1].metadata,
              JSONValue::object(
                  {{"a", JSONValue::array({JSONValue::number(1), JSONValue::string("b")})}}));
}

}  // namespace
}  // namespace varnu
