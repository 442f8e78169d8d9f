#include <gtest/gtest.h>

#include <QJsonObject>

#include "wire/Iso8601.h"
#include "wire/Wire.h"

namespace varnu {
namespace {

enum class Shade { light, dark, unknown };
}  // namespace

template <>
struct WireEnum<Shade> {
    static constexpr WireEnumCase<Shade> cases[] = {
        {Shade::light, "light"}, {Shade::dark, "dark"}, {Shade::unknown, "unknown"}};
    static constexpr Shade unknown = Shade::unknown;
};

namespace {

// A record exercising every reading rule, the way real wire records use them.
struct Item {
    QString id;
    qint64 count = 0;
    bool operator==(const Item&) const = default;
    static Item fromJson(const JsonReader& r) {
        return {r.required<QString>("id"), r.value<qint64>("count", 0)};
    }
    QJsonObject toJson() const { return JsonWriter().set("id", id).set("count", count).object(); }
};

struct Sample {
    QString id;
    QString name = "(unnamed)";
    std::optional<QString> branch;
    bool flag = false;
    std::optional<QDateTime> at;
    Shade shade = Shade::unknown;
    std::vector<Item> items;
    std::map<QString, bool> flags;
    static Sample fromJson(const JsonReader& r) {
        Sample s;
        s.id = r.required<QString>("id");
        s.name = r.value<QString>("name", s.name);
        s.branch = r.optional<QString>("branch");
        s.flag = r.value<bool>("flag", false);
        s.at = r.optional<QDateTime>("at");
        s.shade = r.value<Shade>("shade", Shade::unknown);
        s.items = r.value<std::vector<Item>>("items", {});
        s.flags = r.value<std::map<QString, bool>>("flags", {});
        return s;
    }
};

TEST(WireDecoding, DefaultsApplyOnlyToAbsenceAndNull) {
    Sample s = Wire::decodeStrict<Sample>(R"({"id":"a"})");
    EXPECT_EQ(s.name, "(unnamed)");
    EXPECT_FALSE(s.branch);
    EXPECT_FALSE(s.flag);
    EXPECT_EQ(s.shade, Shade::unknown);
    EXPECT_TRUE(s.items.empty());

    s = Wire::decodeStrict<Sample>(
        R"({"id":"a","name":null,"branch":null,"flag":null,"at":null,"items":null,"x":[1]})");
    EXPECT_EQ(s.name, "(unnamed)");
    EXPECT_FALSE(s.at);

    s = Wire::decodeStrict<Sample>(R"({"id":"a","name":"","shade":"dark","flags":{"b":true}})");
    EXPECT_EQ(s.name, "");  // empty is a value, not absence
    EXPECT_EQ(s.shade, Shade::dark);
    EXPECT_EQ(s.flags.at("b"), true);
    EXPECT_EQ(Wire::decodeStrict<Sample>(R"({"id":"a","shade":"Dark"})").shade, Shade::unknown);
}

TEST(WireDecoding, StrictFailuresNameThePathAndNeverTheValue) {
    struct Case {
        const char* body;
        const char* description;
    };
    const Case cases[] = {
        {R"({"name":"x"})", "id: required key is missing"},
        {R"({"id":null})", "id: required key is null"},
        {R"({"id":7})", "id: expected a string, found a number"},
        {R"({"id":"a","flag":"secret-token"})", "flag: expected a boolean, found a string"},
        {R"({"id":"a","branch":true})", "branch: expected a string, found a boolean"},
        {R"({"id":"a","shade":3})", "shade: expected a string, found a number"},
        {R"({"id":"a","items":[{"id":"x"},{"id":"y","count":"secret-token"}]})",
         "items[1].count: expected an integer, found a string"},
        {R"({"id":"a","items":[{"id":"x"},null]})", "items[1]: expected a value, found null"},
        {R"({"id":"a","items":{"id":"x"}})", "items: expected an array, found an object"},
        {R"({"id":"a","items":[{"id":"x","count":1.5}]})",
         "items[0].count: expected an integer, found a number that is not a whole 64-bit value"},
        {R"({"id":"a","flags":{"beta":"secret-token"}})",
         "flags.beta: expected a boolean, found a string"},
        {R"({"id":"a","at":"secret-token"})",
         "at: not ISO-8601: expected a date-time with a time-zone designator"},
        {R"({"id":"a","at":1700000000})", "at: expected an ISO-8601 date string, found a number"},
        {R"(["id"])", "expected an object, found an array"},
        {"", "the body is empty"},
    };
    for (const Case& c : cases) {
        try {
            Wire::decodeStrict<Sample>(QByteArray(c.body));
            ADD_FAILURE() << "decoded: " << c.body;
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.description(), QString::fromUtf8(c.description)) << c.body;
            EXPECT_FALSE(e.description().contains("secret-token"));
        }
    }
}

TEST(WireDecoding, DecodeTurnsFailuresIntoDecodeFailedAPIError) {
    try {
        Wire::decode<Sample>(R"({"id":"a","at":"tok-123"})");
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status, 200);
        EXPECT_EQ(e.code, "decode_failed");
        ASSERT_TRUE(e.detail);
        EXPECT_TRUE(e.detail->contains("not ISO-8601: "));
        EXPECT_FALSE(e.detail->contains("tok-123"));
        EXPECT_FALSE(e.retryAfter || e.agentCode || e.body);
    }
    // Not JSON at all: the parser's message, no echo of the bytes.
    EXPECT_THROW(Wire::decode<Sample>("{\"id\":\"tok-123\""), APIError);
    EXPECT_THROW(Wire::decode<Sample>("<html>tok</html>"), APIError);
}

TEST(WireDecoding, IntegersMustBeWholeAndFit) {
    struct Case {
        const char* json;
        std::optional<qint64> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"-42", -42},
        {"9007199254740993", 9007199254740993LL},  // beyond 2^53 kept exactly
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"3.0", 3},
        {"1e3", 1000},
        {"1.5", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"1e300", std::nullopt},
        {"true", std::nullopt},
        {"\"12\"", std::nullopt},
    };
    for (const Case& c : cases) {
        const QByteArray body = QByteArray(R"({"id":"x","count":)") + c.json + "}";
        if (c.value) {
            EXPECT_EQ(Wire::decodeStrict<Item>(body).count, *c.value) << c.json;
        } else {
            EXPECT_THROW(Wire::decodeStrict<Item>(body), DecodeError) << c.json;
        }
    }
}

TEST(WireEncoding, WriterLeavesAbsentKeysOutAndRoundTrips) {
    std::optional<QString> none;
    const QJsonObject o =
        JsonWriter().set("a", QString("x")).setIfPresent("b", none).setNull("c").object();
    EXPECT_EQ(Wire::encode(o), QByteArray(R"({"a":"x","c":null})"));
    const std::vector<Item> items{{"a", 1}, {"b", 2}};
    EXPECT_EQ(Wire::decodeStrict<std::vector<Item>>(Wire::encode(items)), items);
}

TEST(Iso8601, AcceptsInternetDateTimesWithAZoneOnly) {
    struct Case {
        const char* text;
        std::optional<qint64> msecs;  // since 1970, UTC
    };
    const qint64 base = 1740832496000;  // 2025-03-01T12:34:56Z
    const Case cases[] = {
        {"2025-03-01T12:34:56Z", base},
        {"2025-03-01T12:34:56.789Z", base + 789},
        {"2025-03-01T12:34:56.7Z", base + 700},
        {"2025-03-01T12:34:56.123456789Z", base + 123},
        {"2025-03-01T12:34:56+02:00", base - 2 * 3600 * 1000},
        {"2025-03-01T12:34:56.5-05:30", base + 500 + (5 * 3600 + 1800) * 1000},
        {"2024-02-29T00:00:00Z", 1709164800000},
        {"1970-01-01T00:00:00Z", 0},
        {"2025-03-01", std::nullopt},
        {"2025-03-01T12:34:56", std::nullopt},
        {"2025-03-01T12:34:56.Z", std::nullopt},
        {"2025-03-01T12:34:56+0200", std::nullopt},
        {"2025-03-01 12:34:56Z", std::nullopt},
        {"2025-02-29T12:00:00Z", std::nullopt},
        {"2025-13-01T12:00:00Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T12:34:56Zjunk", std::nullopt},
        {"", std::nullopt},
        // Four-digit years only, after the offset too.
        {"0001-01-01T00:00:00Z", Iso8601::kEarliestMsecs},
        {"9999-12-31T23:59:59.999Z", Iso8601::kLatestMsecs},
        {"0000-01-01T00:00:00Z", std::nullopt},
        {"0000-12-31T23:59:59Z", std::nullopt},
        {"10000-01-01T00:00:00Z", std::nullopt},
        {"0001-01-01T00:30:00+01:00", std::nullopt},
        {"9999-12-31T23:30:00-01:00", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> d = Iso8601::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(d.has_value(), c.msecs.has_value()) << c.text;
        if (d) {
            EXPECT_EQ(d->toMSecsSinceEpoch(), *c.msecs) << c.text;
            // Whatever parses, the formatter writes back.
            EXPECT_EQ(Iso8601::parse(Iso8601::format(*d)), d) << c.text;
        }
    }
    EXPECT_EQ(Iso8601::format(QDateTime::fromMSecsSinceEpoch(base + 789, Qt::UTC)),
              "2025-03-01T12:34:56.789Z");
}

TEST(Iso8601, FormatsTheSameRangeItParses) {
    const auto at = [](qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC); };
    EXPECT_EQ(Iso8601::format(at(Iso8601::kEarliestMsecs)), "0001-01-01T00:00:00.000Z");
    EXPECT_EQ(Iso8601::format(at(Iso8601::kLatestMsecs)), "9999-12-31T23:59:59.999Z");
    EXPECT_EQ(Iso8601::format(at(Iso8601::kEarliestMsecs - 1)), "");
    EXPECT_EQ(Iso8601::format(at(Iso8601::kLatestMsecs + 1)), "");
    EXPECT_EQ(Iso8601::format(QDateTime()), "");
}

TEST(WireDecoding, CheckedInt64RefusesWhatACastCannotHold) {
    struct Case {
        double value;
        std::optional<qint64> whole;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, 0},
        {-2.9, -2},
        {1.5, 1},
        {-9223372036854775808.0, std::numeric_limits<qint64>::min()},
        {9223372036854774784.0, 9223372036854774784LL},  // the largest double below 2^63
        {9223372036854775808.0, std::nullopt},
        {-9223372036854777856.0, std::nullopt},
        {1e308, std::nullopt},
        {-1e308, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkedInt64(c.value), c.whole) << c.value;
}

}  // namespace
}  // namespace varnu
