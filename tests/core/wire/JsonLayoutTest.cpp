// Records inside lists are read through the member layouts remembered for their type. Every
// answer must be exactly what reading each object on its own gives: same values, same
// absences, same first failure.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include "wire/Wire.h"

namespace varnu {
namespace {
enum class LayoutShade { light, dark, unknown };
}  // namespace

template <>
struct WireEnum<LayoutShade> {
    static constexpr WireEnumCase<LayoutShade> cases[] = {{LayoutShade::light, "light"},
                                                          {LayoutShade::dark, "dark"},
                                                          {LayoutShade::unknown, "unknown"}};
    static constexpr LayoutShade unknown = LayoutShade::unknown;
};

namespace {

struct Row {
    QString id;
    std::optional<QString> a;
    qint64 b = -1;
    std::optional<bool> c;
    std::vector<QString> tags;
    std::optional<QDateTime> at;
    std::optional<qint64> latin;  // the key "\xe9" (é)
    std::optional<qint64> ascii;  // the key "?", which a non-Latin-1 name must never match
    bool hasD = false;
    LayoutShade shade = LayoutShade::light;
    bool operator==(const Row&) const = default;

    static Row fromJson(const JsonReader& r) {
        Row row;
        row.id = r.required<QString>("id");
        row.a = r.optional<QString>("a");
        row.b = r.value<qint64>("b", -1);
        row.c = r.optional<bool>("c");
        row.tags = r.value<std::vector<QString>>("tags", {});
        row.at = r.optional<QDateTime>("at");
        row.latin = r.optional<qint64>("\xe9");
        row.ascii = r.optional<qint64>("?");
        row.hasD = r.has("d");
        row.shade = r.value<LayoutShade>("shade", LayoutShade::light);
        return row;
    }
};

// The outcome of decoding: the rows, or the failure's description.
struct Outcome {
    std::vector<Row> rows;
    QString failure;
    bool operator==(const Outcome&) const = default;
};

Outcome throughLayouts(const QByteArray& body) {
    try {
        return {Wire::decodeStrict<std::vector<Row>>(body), {}};
    } catch (const DecodeError& e) {
        return {{}, e.description()};
    }
}

// Each object read on its own by a reader that knows no layouts.
Outcome oneByOne(const QByteArray& body) {
    const QJsonArray array = QJsonDocument::fromJson(body).array();
    Outcome out;
    const JsonPath root;
    try {
        for (qsizetype i = 0; i < array.size(); ++i) {
            const JsonPath at{&root, {}, nullptr, i};
            const QJsonObject object = array.at(i).toObject();
            out.rows.push_back(Row::fromJson(JsonReader(object, at)));
        }
    } catch (const DecodeError& e) {
        return {{}, e.description()};
    }
    return out;
}

// A member written as JSON text; several spellings per key, some of them wrong.
QByteArray member(int key, int variant) {
    // Variant 11 (one in forty): a value of the wrong kind, so failures are compared too.
    const bool wrong = variant == 11;
    switch (key) {
        case 0:
            if (wrong)
                return R"("id":7)";
            return variant % 5 == 4 ? R"("\u0069d":"escaped")"
                                    : R"("id":"r)" + QByteArray::number(variant) + '"';
        case 1:
            if (wrong)
                return R"("a":["tok"])";
            return variant % 3 == 0 ? R"("a":null)" : R"("a":"text")";
        case 2:
            if (wrong)
                return R"("b":1.5)";
            return variant % 4 == 0 ? R"("b":2.0)" : R"("b":7)";
        case 3:
            if (wrong)
                return R"("c":"true")";
            return variant % 2 ? R"("c":true)" : R"("c":null)";
        case 4:
            if (wrong)
                return R"("tags":["x",null])";
            return variant % 2 ? R"("tags":["x","y"])" : R"("tags":[])";
        case 5:
            if (wrong)
                return R"("at":1700000000)";
            if (variant == 10)
                return R"("at":"2025-03-01T12:34:56")";  // no zone
            return variant % 3 ? R"("at":"2025-03-01T12:34:56.5+02:00")"
                               : R"("at":"2025-03-01T12:34:56Z")";
        case 6:
            return R"("\u00e9":1)";
        case 7:
            return R"("?":2)";
        case 8:
            return R"("\u0115":3)";  // a name Latin-1 cannot spell
        case 9:
            return variant % 2 ? R"("d":{})" : R"("d":null)";
        case 10:
            if (wrong)
                return R"("shade":true)";
            return variant % 3 == 0 ? R"("shade":"dark")" : R"("shade":"Dark")";
        case 11:
            return R"("unread":[1,2])";
        default:
            return R"("zz":null)";
    }
}

QByteArray randomObject(QRandomGenerator& random) {
    QList<QByteArray> members;
    const quint32 present = random.generate();
    for (int key = 0; key < 13; ++key) {
        // id nearly always present, others about half the time
        if (key == 0 ? random.bounded(20) != 0 : (present >> key) & 1)
            members.push_back(member(key, int(random.bounded(40))));
    }
    // A repeated name with another value (the parser keeps the last one).
    if (random.bounded(8) == 0)
        members.push_back(random.bounded(2) ? R"("a":"again")" : R"("id":"again")");
    std::shuffle(members.begin(), members.end(), random);
    return '{' + members.join(',') + '}';
}

TEST(JsonLayouts, ListsOfVaryingShapesDecodeAsEachObjectAlone) {
    QRandomGenerator random(20251213);
    int failures = 0;
    for (int list = 0; list < 300; ++list) {
        QList<QByteArray> objects;
        const int count = int(random.bounded(1, 40));
        // Runs of one shape with others mixed in, as answers look.
        QByteArray current = randomObject(random);
        for (int i = 0; i < count; ++i) {
            if (random.bounded(4) == 0)
                current = randomObject(random);
            objects.push_back(current);
        }
        const QByteArray body = '[' + objects.join(',') + ']';
        const Outcome expected = oneByOne(body);
        ASSERT_EQ(throughLayouts(body), expected) << body.constData();
        failures += !expected.failure.isEmpty();
    }
    // Both outcomes occur often enough to mean something.
    EXPECT_GT(failures, 30);
    EXPECT_LT(failures, 270);
}

TEST(JsonLayouts, AFailureAfterManyGoodObjectsNamesItsOwnPath) {
    QList<QByteArray> objects(6, R"({"id":"x","b":1,"c":false})");
    objects.push_back(R"({"id":"x","b":"tok-1","c":false})");
    EXPECT_EQ(throughLayouts('[' + objects.join(',') + ']').failure,
              "[6].b: expected an integer, found a string");
    objects.back() = R"({"ix":"x","b":1,"c":false})";  // same size, one other name
    EXPECT_EQ(throughLayouts('[' + objects.join(',') + ']').failure,
              "[6].id: required key is missing");
    objects.back() = R"({"id":"x","b":1})";
    const Outcome last = throughLayouts('[' + objects.join(',') + ']');
    ASSERT_TRUE(last.failure.isEmpty());
    EXPECT_EQ(last.rows.back().c, std::nullopt);
    EXPECT_EQ(last.rows.front().c, false);
}

// A record containing records of its own type, read after them: the children may replace
// the layouts the parent was matched with.
struct Node {
    std::vector<Node> children;
    QString name;
    std::optional<QString> note;
    bool operator==(const Node&) const = default;
    static Node fromJson(const JsonReader& r) {
        Node n;
        n.children = r.value<std::vector<Node>>("children", {});
        n.name = r.required<QString>("name");
        n.note = r.optional<QString>("note");
        return n;
    }
};

TEST(JsonLayouts, NestedRecordsOfOneTypeKeepTheirOwnMembers) {
    // Six child shapes, more than the layouts one type remembers.
    const QByteArray body = R"({"note":"parent","name":"p","children":[
        {"name":"c0"},
        {"name":"c1","note":"n1"},
        {"name":"c2","x":1},
        {"name":"c3","x":1,"y":2},
        {"name":"c4","children":[{"name":"g","note":"deep"}],"note":"n4"},
        {"name":"c5","z":null,"note":null},
        {"name":"c6"}]})";
    const Node n = Wire::decodeStrict<Node>(body);
    EXPECT_EQ(n.name, "p");
    EXPECT_EQ(n.note, "parent");
    ASSERT_EQ(n.children.size(), 7u);
    for (std::size_t i = 0; i < n.children.size(); ++i)
        EXPECT_EQ(n.children[i].name, QStringLiteral("c%1").arg(i));
    EXPECT_EQ(n.children[1].note, "n1");
    EXPECT_EQ(n.children[4].note, "n4");
    EXPECT_EQ(n.children[5].note, std::nullopt);
    ASSERT_EQ(n.children[4].children.size(), 1u);
    EXPECT_EQ(n.children[4].children[0].note, "deep");
    // The same answer twice reads the same (the layouts are warm the second time).
    EXPECT_EQ(Wire::decodeStrict<Node>(body), n);
}

}  // namespace
}  // namespace varnu
