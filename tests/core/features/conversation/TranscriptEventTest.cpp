/*
 * Checks how JSON from a transcript turns into TranscriptEvent values: what is dropped, what falls
 * back to a default and what is kept. The decode helper parses a literal and hands the result to
 * TranscriptEvent::list, and most tests then compare whole events, so a field set by mistake fails
 * as well as a missing one. The last tests cover equality and the way copies of an event share
 * their tool call and result until one of them is edited.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "features/conversation/TranscriptEvent.h"

namespace varnu {
namespace {

std::vector<TranscriptEvent> decode(const char* json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    // Without this check a typo in a test's JSON would decode to no events, and a test that
    // expects an empty list would pass for the wrong reason. It is an EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return TranscriptEvent::list(doc.isArray() ? QJsonValue(doc.array())
                                               : QJsonValue(doc.object()));
}

TEST(TranscriptEvent, OnlyAnIdIsRequiredAndEveryOtherValueFallsBack) {
    const auto events = decode(R"([{"id":"a"}])");
    ASSERT_EQ(events.size(), 1u);
    TranscriptEvent expected;
    expected.id = "a";
    EXPECT_EQ(events[0], expected);

    // Elements without a usable id are skipped one by one; a mistyped role is empty.
    const auto mixed = decode(R"([{"id":""},{"role":"user"},7,"x",{"id":"b","role":3},
                                  {"id":5},null,[]])");
    // Of the eight elements only the fifth has an id that is a non-empty string.
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].id, "b");
    EXPECT_EQ(mixed[0].role, "");

    EXPECT_TRUE(decode(R"({"events":[{"id":"a"}]})").empty());  // not an array
    // Duplicates stay here; merging drops them.
    EXPECT_EQ(decode(R"([{"id":"a"},{"id":"a"}])").size(), 2u);
}

TEST(TranscriptEvent, TopLevelValuesOfEveryType) {
    struct Case {
        const char* json;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        // Each builds its expected event from the defaults and sets only what should differ.
        TranscriptEvent (*expect)();
    };
    const Case cases[] = {
        {R"({"id":"e","text":"","at":"","notice":""})",
         [] {
             TranscriptEvent e;
             e.id = "e";
             e.text = "";  // an empty top-level text stays empty, not absent
             e.at = "";
             e.notice = "";
             return e;
         }},
        {R"({"id":"e","meta":"yes","sidechain":1,"truncated":12.5,"text":null,"kind":false})",
         [] {
             // Every value here has the wrong type for its field, or is null, so the event equals
             // one with only an id. That includes 12.5, which is not a whole number, for
             // truncated; the next case shows that a negative whole number is kept.
             TranscriptEvent e;
             e.id = "e";
             return e;
         }},
        {R"({"id":"e","meta":true,"sidechain":true,"truncated":-3,"role":"assistant"})",
         [] {
             TranscriptEvent e;
             e.id = "e";
             e.meta = true;
             e.sidechain = true;
             e.truncated = -3;
             e.role = "assistant";
             return e;
         }},
        {R"({"id":"e","kind":"image","image":{"mediaType":"image/png","bytes":2048.9}})",
         [] {
             TranscriptEvent e;
             e.id = "e";
             e.kind = "image";
             e.imageType = "image/png";
             // Unlike truncated, a fractional byte count is accepted and cut to its whole part:
             // 2048.9 becomes 2048.
             e.imageBytes = 2048;
             return e;
         }},
        {R"({"id":"e","image":{"mediaType":"","bytes":"2048"}})",
         [] {
             // An empty media type and a number written as a string both read as absent.
             TranscriptEvent e;
             e.id = "e";
             return e;
         }},
        {R"({"id":"e","image":{"bytes":1e300}})",
         [] {
             TranscriptEvent e;
             e.id = "e";
             return e;  // out of range: absent rather than a wrapped number
         }},
        {R"({"id":"e","tool":{},"result":"done"})",
         [] {
             TranscriptEvent e;
             e.id = "e";
             // An empty object still counts as a tool call with default fields, whereas a result
             // that is not an object leaves the result unset.
             e.tool = TranscriptEvent::ToolCall{};
             return e;
         }},
    };
    for (const Case& c : cases) {
        // The object is wrapped in an array because only an array is read as a list of events. The
        // temporary string lives until decode returns.
        const auto events = decode((std::string("[") + c.json + "]").c_str());
        ASSERT_EQ(events.size(), 1u) << c.json;
        EXPECT_EQ(events[0], c.expect()) << c.json;
    }
}

TEST(TranscriptEvent, ToolCallsAndResults) {
    const auto events = decode(R"([{"id":"c","kind":"tool_call",
        "tool":{"id":"t1","name":"Bash","input":{"command":"ls","n":2}}},
      {"id":"r","kind":"tool_result","result":{"content":"","isError":true,"stdout":"out",
        "stderr":"","filePath":"/a","toolUseId":7,"patch":[
          {"lines":["+added","",3,"ctx"]},{"other":1},"x",{"lines":[]}]}},
      {"id":"s","result":{"content":["structured"]},"tool":{"name":"","input":[1]}}])");
    ASSERT_EQ(events.size(), 3u);

    ASSERT_TRUE(events[0].tool);
    EXPECT_EQ(events[0].tool->id, "t1");
    EXPECT_EQ(events[0].tool->name, "Bash");
    EXPECT_EQ(events[0].tool->input.at("command"), JSONValue::string("ls"));
    EXPECT_EQ(events[0].tool->input.at("n"), JSONValue::number(2));

    ASSERT_TRUE(events[1].result);
    const TranscriptEvent::ToolResult& r = *events[1].result;
    EXPECT_EQ(r.toolUseId, "");          // not a string
    EXPECT_EQ(r.content, std::nullopt);  // empty reads as absent inside a result
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.stdoutText, "out");
    EXPECT_EQ(r.stderrText, std::nullopt);
    EXPECT_EQ(r.filePath, "/a");
    // Four patch entries go in and two come out: those without a lines array are dropped, while an
    // empty lines array stays as an empty hunk. Within the first hunk the empty string and the
    // number are left out.
    ASSERT_EQ(r.patch.size(), 2u);
    EXPECT_EQ(r.patch[0], QStringList({"+added", "ctx"}));
    EXPECT_TRUE(r.patch[1].isEmpty());

    ASSERT_TRUE(events[2].result && events[2].tool);
    EXPECT_EQ(events[2].result->content, std::nullopt);  // structured content is not text
    // The tool's input must be an object; an array in its place gives an empty map, and the call
    // itself remains.
    EXPECT_TRUE(events[2].tool->input.empty());
}

TEST(TranscriptEvent, EqualityCoversEveryField) {
    const auto a = decode(R"([{"id":"e","sidechain":false},{"id":"e","sidechain":true},
        {"id":"e","tool":{"input":{"a":1}}},{"id":"e","tool":{"input":{"a":2}}}])");
    ASSERT_EQ(a.size(), 4u);
    // The first two events differ only in a flag, the last two only in a value nested inside the
    // tool's input, so equality has to look into the shared part as well.
    EXPECT_NE(a[0], a[1]);
    EXPECT_NE(a[2], a[3]);
}

// A call and a result are held once by every copy of their event; changing one copy's leaves
// the others as they were, and equal parts held apart compare equal.
TEST(TranscriptEvent, CopiesShareTheirToolPartsUntilOneIsChanged) {
    const auto events = decode(R"([{"id":"c","tool":{"id":"t1","name":"Bash"}},
        {"id":"r","result":{"toolUseId":"t1","content":"ok"}}])");
    ASSERT_EQ(events.size(), 2u);
    TranscriptEvent call = events[0];
    TranscriptEvent result = events[1];
    // Addresses are compared here, since equal values would not show that the copies hold the same
    // object.
    EXPECT_EQ(&*call.tool, &*events[0].tool);
    EXPECT_EQ(&*result.result, &*events[1].result);

    // Access through edit() gives this copy a part of its own before the write, so the events it
    // was copied from must still show the old values.
    call.tool.edit().id = "t2";
    result.result.edit().content = "changed";
    EXPECT_EQ(events[0].tool->id, "t1");
    EXPECT_EQ(events[1].result->content, "ok");
    EXPECT_EQ(call.tool->id, "t2");
    EXPECT_NE(call, events[0]);

    // With the id set back the two calls have equal contents at different places, so equality has
    // to go by value.
    call.tool.edit().id = "t1";
    EXPECT_EQ(call, events[0]);
    TranscriptEvent plain;
    EXPECT_FALSE(plain.result);
    // Calling edit() on an unset part creates one with default fields and makes it present.
    plain.result.edit().isError = true;  // a part added where there was none
    ASSERT_TRUE(plain.result);
    EXPECT_TRUE(plain.result->isError);
}

}  // namespace
}  // namespace varnu
