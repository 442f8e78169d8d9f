/*
 * Checks decoding of the public status page. At the top level a missing or null key takes its
 * default, so even an empty object is a valid answer, while a value of the wrong type fails it.
 * Components, days and incidents are stricter and need their own keys.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireStatus.h"

namespace varnu {
namespace {

using test::decoded;

TEST(WireStatusTest, DefaultsApplyToMissingAndNullButNotToWrongTypes) {
    const auto empty = decoded<PublicStatusResponse>("{}");
    EXPECT_EQ(empty, PublicStatusResponse{});
    EXPECT_EQ(empty.overall, "unknown");
    EXPECT_EQ(decoded<PublicStatusResponse>(R"({"overall":null,"components":null})").overall,
              "unknown");
    const char* day = R"({"day":"2025-03-01","ok":true,"checks":10,"failures":0})";
    const QByteArray component =
        QByteArray(R"({"key":"api","label":"API","currentStatus":"ok","uptime90d":100,"days":[)") +
        day + "]}";
    // The last three rows each lack one nested key: uptime90d in the component, failures in the
    // day, components in the incident.
    test::expectDecodeTable<PublicStatusResponse>({
        {R"({"overall":3})", false},
        {R"({"components":{}})", false},
        {R"({"components":[{"key":"api","label":"API","currentStatus":"ok","days":[]}]})", false},
        {R"({"components":[{"key":"a","label":"A","currentStatus":"ok","uptime90d":99.5,
             "days":[{"day":"d","ok":true,"checks":1}]}]})",
         false},
        {R"({"incidents":[{"id":"i","title":"t","body":"b","severity":"minor"}]})", false},
    });
    const auto s = decoded<PublicStatusResponse>("{\"components\":[" + component + "]}");
    // The JSON holds the whole number 100, which must still be accepted for a floating-point
    // member.
    EXPECT_EQ(s.components.at(0).uptime90d, 100.0);
    EXPECT_EQ(s.components.at(0).days.at(0).day, "2025-03-01");  // text, not a date
}

TEST(WireStatusTest, AnIncidentIsOpenExactlyWithoutAResolution) {
    const QByteArray base =
        R"({"id":"i","title":"t","body":"b","severity":"major","components":[])";
    EXPECT_TRUE(decoded<StatusIncident>(base + "}").isOpen());
    EXPECT_TRUE(decoded<StatusIncident>(base + R"(,"resolvedAt":null})").isOpen());
    // The resolution lies far in the future and the incident still counts as closed: isOpen() goes
    // by whether resolvedAt is present, without comparing it to the current time.
    EXPECT_FALSE(
        decoded<StatusIncident>(base + R"(,"resolvedAt":"2999-01-01T00:00:00Z"})").isOpen());
}

}  // namespace
}  // namespace varnu
