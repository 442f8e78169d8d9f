/*
 * Exercises records whose JSON form is described by a table of members rather than by hand-written
 * read and write functions. Two sample records each pair a constexpr array of fields with a static
 * table object, which decoding reads through and toJson writes through. The tests follow one
 * record from absent or null input, through the choice of which failure is reported, to the
 * encoded bytes and back again.
 */
#include <gtest/gtest.h>

#include <QJsonObject>

#include "wire/JsonFields.h"
#include "wire/Wire.h"

namespace varnu {
namespace {

// Records described by tables, one of every kind of member, the way wire records use them.
struct TableItem {
    QString id;
    qint64 count = 0;
    bool operator==(const TableItem&) const = default;
    // Only declared here: its field array takes pointers to members of this struct, so the array
    // and this object's definition have to come after the struct is complete.
    static const JsonFields<TableItem> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// A plain member under jsonMember is required, while jsonMemberOr keeps the member's initializer
// when the key is absent or null. So {"id":"x"} reads as count 0.
constexpr JsonField<TableItem> kTableItemFields[] = {jsonMember<&TableItem::id>("id"),
                                                     jsonMemberOr<&TableItem::count>("count")};

const JsonFields<TableItem> TableItem::json{kTableItemFields};

struct TableSample {
    QString id;
    QString name = "(unnamed)";
    // Absent and null both read as an empty optional, and an empty optional writes no key.
    std::optional<QString> branch;
    bool flag = true;
    std::optional<QDateTime> at;
    std::vector<TableItem> items;
    std::optional<TableItem> first;
    QString shout;  // written and read in capitals by rules of its own
    bool operator==(const TableSample&) const = default;
    static const JsonFields<TableSample> json;
    QJsonObject toJson() const { return json.write(*this); }
};

// The order matters for reading: the first bad entry from the top is the one reported. It has no
// effect on the encoded text, where the keys come out sorted.
constexpr JsonField<TableSample> kTableSampleFields[] = {
    jsonMember<&TableSample::id>("id"),
    jsonMemberOr<&TableSample::name>("name"),
    jsonMember<&TableSample::branch>("branch"),
    jsonMemberOr<&TableSample::flag>("flag"),
    jsonMember<&TableSample::at>("at"),
    jsonMemberOr<&TableSample::items>("items"),
    jsonMember<&TableSample::first>("first"),
    {"shout",
     [](const JsonReader& r, JsonKey key, TableSample& into) {
         // The {} fallback covers an absent or null key. A value of the wrong kind still fails
         // under this key's name.
         into.shout = r.value<QString>(key, {}).toLower();
     },
     [](JsonWriter& w, JsonKey key, const TableSample& from) { w.set(key, from.shout.toUpper()); }},
};

const JsonFields<TableSample> TableSample::json{kTableSampleFields};

TEST(JsonFields, AbsenceAndNullFollowTheKindOfMember) {
    // The second body nulls everything but id and adds an unknown key, x, which even the strict
    // decoder ignores.
    for (const char* body : {R"({"id":"a"})", R"({"id":"a","name":null,"branch":null,"flag":null,
                             "at":null,"items":null,"first":null,"shout":null,"x":[1]})"}) {
        const TableSample s = Wire::decodeStrict<TableSample>(body);
        EXPECT_EQ(s, (TableSample{.id = "a"})) << body;
    }
    const TableSample s = Wire::decodeStrict<TableSample>(
        R"({"id":"a","name":"","branch":"main","flag":false,"at":"2025-03-01T12:34:56Z",
            "items":[{"id":"x"},{"id":"y","count":2}],"first":{"id":"z","count":3},
            "shout":"LOUD"})");
    EXPECT_EQ(s.name, "");  // empty is a value, not absence
    EXPECT_EQ(s.branch, "main");
    EXPECT_FALSE(s.flag);
    ASSERT_TRUE(s.at);
    EXPECT_EQ(s.at->toMSecsSinceEpoch(), 1740832496000);
    // The first item carries no count, so it gets the 0 from TableItem's initializer.
    EXPECT_EQ(s.items, (std::vector<TableItem>{{"x", 0}, {"y", 2}}));
    EXPECT_EQ(s.first, (TableItem{"z", 3}));
    EXPECT_EQ(s.shout, "loud");
}

// What decoding `body` as a TableSample fails with; "(decoded)" when it does not fail.
QString failureOf(const char* body) {
    try {
        Wire::decodeStrict<TableSample>(QByteArray(body));
    } catch (const DecodeError& e) {
        return e.description();
    }
    return QStringLiteral("(decoded)");
}

TEST(JsonFields, FailuresNameTheFirstBadMemberInTableOrder) {
    struct Case {
        const char* body;
        const char* description;
    };
    // Several bodies hold two bad members to show that the earlier table entry wins. The
    // secret-token rows show that a message gives the kind of value found and not its text.
    const Case cases[] = {
        {R"({"name":"x"})", "id: required key is missing"},
        {R"({"id":null})", "id: required key is null"},
        {R"({"id":7,"name":7})", "id: expected a string, found a number"},
        {R"({"id":"a","name":7,"branch":7})", "name: expected a string, found a number"},
        {R"({"id":"a","branch":true,"flag":"secret-token"})",
         "branch: expected a string, found a boolean"},
        {R"({"id":"a","flag":"secret-token"})", "flag: expected a boolean, found a string"},
        {R"({"id":"a","at":"secret-token"})",
         "at: not ISO-8601: expected a date-time with a time-zone designator"},
        {R"({"id":"a","items":[{"id":"x"},{"count":1}]})", "items[1].id: required key is missing"},
        {R"({"id":"a","first":{"id":"z","count":"secret-token"}})",
         "first.count: expected an integer, found a string"},
        {R"({"id":"a","shout":1})", "shout: expected a string, found a number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf(c.body), QString::fromUtf8(c.description)) << c.body;
}

TEST(JsonFields, WritingLeavesAbsentOptionalsOutAndRoundTrips) {
    TableSample s{.id = "a"};
    // The empty optionals branch, at and first are left out, but an empty list and an empty string
    // are still written.
    EXPECT_EQ(
        Wire::encode(s),
        QByteArray(R"json({"flag":true,"id":"a","items":[],"name":"(unnamed)","shout":""})json"));
    s.branch = "main";
    s.at = QDateTime::fromMSecsSinceEpoch(1740832496000, Qt::UTC);
    s.items = {{"x", 1}};
    s.first = TableItem{"z", 3};
    s.shout = "loud";
    const QJsonObject o = s.toJson();
    EXPECT_EQ(o.value("branch").toString(), "main");
    EXPECT_EQ(o.value("at").toString(), "2025-03-01T12:34:56.000Z");
    EXPECT_EQ(o.value("first").toObject().value("count").toInteger(), 3);
    EXPECT_EQ(o.value("shout").toString(), "LOUD");
    // Equality holds because shout is lower case to begin with: "loud" is written as "LOUD" and
    // read back as "loud". Mixed case would not survive the trip.
    EXPECT_EQ(Wire::decodeStrict<TableSample>(Wire::encode(s)), s);
}

}  // namespace
}  // namespace varnu
