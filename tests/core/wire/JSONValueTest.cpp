#include <gtest/gtest.h>

#include "wire/Wire.h"

namespace varnu {
namespace {

JSONValue parse(const char* json) {
    return JSONValue::fromQJsonValue(Wire::parse(QByteArray("[") + json + "]").toArray().at(0));
}

TEST(JSONValue, DecodesEveryKindAndComparesByValue) {
    EXPECT_EQ(parse("true").kind(), JSONValue::Kind::boolean);
    EXPECT_EQ(parse("1").kind(), JSONValue::Kind::number);
    EXPECT_EQ(parse("\"true\"").kind(), JSONValue::Kind::string);
    EXPECT_EQ(parse("null").kind(), JSONValue::Kind::null);
    EXPECT_EQ(parse("1"), parse("1.0"));
    EXPECT_NE(parse("1"), parse("true"));
    EXPECT_NE(parse("\"1\""), parse("1"));
    EXPECT_EQ(parse(R"({"a":1,"b":[1,"x",null]})"), parse(R"({"b":[1,"x",null],"a":1.0})"));
    EXPECT_NE(parse("[1,2]"), parse("[2,1]"));
    EXPECT_EQ(parse("null"), JSONValue::null());
    // Round trip through the encoder keeps the tree.
    const JSONValue tree = parse(R"({"k":[true,{"n":-2.5}],"s":"x"})");
    EXPECT_EQ(JSONValue::fromQJsonValue(tree.toQJsonValue()), tree);
}

TEST(JSONValue, DisplayText) {
    struct Case {
        const char* json;
        const char* text;
    };
    const Case cases[] = {
        {"3.0", "3"},
        {"-42", "-42"},
        {"-0.0", "0"},
        {"2.5", "2.5"},
        {"-12.25", "-12.25"},
        {"0.0001", "0.0001"},
        {"0.00001", "1e-05"},
        {"0.00000025", "2.5e-07"},
        {"1e20", "1e+20"},
        {"false", "no"},
        {"true", "yes"},
        {"null", ""},
        {R"("plain")", "plain"},
        {R"([1,"a",null])", "1, a, "},
        {"[]", ""},
        {"{}", ""},
        {R"({"b":1,"a":"x"})", "a=x b=1"},
        {R"({"list":[1,2],"z":{"y":true}})", "list=1, 2 z=y=yes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.json).displayText(), QString::fromUtf8(c.text)) << c.json;
}

}  // namespace
}  // namespace varnu
