#include "attach/OutputFrameScan.h"

#include <gtest/gtest.h>

#include "attach/ServerFrame.h"

namespace varnu {
namespace {

// What the full parser makes of an output frame's content, as UTF-8.
std::optional<QByteArray> fullParser(const QByteArray& json) {
    const std::optional<RawServerFrame> raw = RawServerFrame::decode(json);
    if (!raw)
        return std::nullopt;
    const ServerFrame frame(*raw);
    const auto* output = std::get_if<ServerFrame::Output>(&frame.value);
    if (!output)
        return std::nullopt;
    return output->text.toUtf8();
}

TEST(OutputFrameScan, ReadsPlainOutputAsTheFullParserDoes) {
    struct Case {
        const char* name;
        QByteArray json;
        std::optional<QByteArray> content;  // nothing: left to the full parser
    };
    const std::vector<Case> cases = {
        {"plain", R"({"type":"output","content":"ls -l"})", "ls -l"},
        {"content first, spaces", " {\n\"content\" : \"a\" ,\t\"type\":\"output\"}\r\n", "a"},
        {"empty", R"({"type":"output","content":""})", ""},
        {"every escape", R"({"type":"output","content":"\"\\\/\b\f\n\r\t\u001b[0m"})",
         "\"\\/\b\f\n\r\t\x1b[0m"},
        {"two- and three-byte escapes", R"({"type":"output","content":"\u00e9\u20AC"})",
         "\xc3\xa9\xe2\x82\xac"},
        {"a surrogate pair", R"({"type":"output","content":"\ud83d\ude00"})", "\xf0\x9f\x98\x80"},
        {"raw UTF-8", "{\"type\":\"output\",\"content\":\"\xd0\x9f\xf0\x9f\x98\x80\"}",
         "\xd0\x9f\xf0\x9f\x98\x80"},
        {"NUL escaped", R"({"type":"output","content":"a\u0000b"})", QByteArray("a\0b", 3)},
        // Left to the full parser.
        {"another type", R"({"type":"snapshot","content":"x"})", std::nullopt},
        {"another member", R"({"type":"output","content":"x","seq":1})", std::nullopt},
        {"no content", R"({"type":"output","enc":{"v":1}})", std::nullopt},
        {"type twice", R"({"type":"output","type":"output"})", std::nullopt},
        {"an escaped key", R"({"\u0074ype":"output","content":"x"})", std::nullopt},
        {"content not a string", R"({"type":"output","content":1})", std::nullopt},
        {"lone high surrogate", R"({"type":"output","content":"\ud83d"})", std::nullopt},
        {"lone low surrogate", R"({"type":"output","content":"\ude00"})", std::nullopt},
        {"raw control character", "{\"type\":\"output\",\"content\":\"a\nb\"}", std::nullopt},
        {"not UTF-8", "{\"type\":\"output\",\"content\":\"\xc0\x80\"}", std::nullopt},
        {"bad escape", R"({"type":"output","content":"\x41"})", std::nullopt},
        {"short unicode escape", R"({"type":"output","content":"\u12"})", std::nullopt},
        {"unterminated", R"({"type":"output","content":"abc)", std::nullopt},
        {"trailing text", R"({"type":"output","content":"a"} x)", std::nullopt},
        {"an array", R"([{"type":"output","content":"a"}])", std::nullopt},
        {"a key without a value after a comma", R"({"type":"output","content":"a","k"})",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> quick = OutputFrameScan::content(c.json);
        EXPECT_EQ(quick, c.content);
        if (quick) {
            EXPECT_EQ(fullParser(c.json), quick);
        }
        // In place: the same bytes, or the message left as it was for the full parser.
        QByteArray message = c.json;
        EXPECT_EQ(OutputFrameScan::takeContent(message), quick.has_value());
        EXPECT_EQ(message, quick.value_or(c.json));
    }
}

// Long contents are walked many bytes at a time: whatever stands at any place of a block (a
// control character, an escape, a stray quote, valid and invalid UTF-8) is read as the full
// parser reads it.
TEST(OutputFrameScan, ReadsEveryPlaceOfALongContentAsTheFullParserDoes) {
    struct Insert {
        const char* name;
        QByteArray bytes;
        bool taken;
    };
    const std::vector<Insert> inserts = {
        {"raw control", "\x01", false},
        {"raw newline", "\n", false},
        {"escape", "\\u001b", true},
        {"escaped quote", "\\\"", true},
        {"stray quote", "\"", false},
        {"two-byte UTF-8", "\xc3\xa9", true},
        {"lone continuation", "\x80", false},
        {"DEL", "\x7f", true},
        {"overlong NUL", "\xc0\x80", false},
        {"escape in capitals", "\\u001B", true},
        {"escapes side by side", "\\u001b\\u001b[\\u0007", true},
    };
    const QByteArray filler(48, 'x');
    for (const Insert& insert : inserts) {
        for (qsizetype at = 0; at <= filler.size(); ++at) {
            SCOPED_TRACE(std::string(insert.name) + " at " + std::to_string(at));
            const QByteArray content = filler.left(at) + insert.bytes + filler.mid(at);
            const QByteArray json = R"({"type":"output","content":")" + content + "\"}";
            const std::optional<QByteArray> quick = OutputFrameScan::content(json);
            EXPECT_EQ(quick.has_value(), insert.taken);
            if (quick) {
                EXPECT_EQ(fullParser(json), quick);
            }
            QByteArray message = json;  // in place, as a received message is read
            EXPECT_EQ(OutputFrameScan::takeContent(message), insert.taken);
            EXPECT_EQ(message, quick.value_or(json));
        }
    }
}

// Every frame's head is read once: plain output is taken, any other frame keeps its bytes and
// is named by its type wherever the member stands, whatever comes before it.
TEST(OutputFrameScan, ReadsTheTypeOfEveryOtherFrameOnce) {
    using Kind = OutputFrameScan::Head::Kind;
    struct Case {
        const char* name;
        QByteArray json;
        Kind kind;
        QByteArray type;
    };
    const std::vector<Case> cases = {
        {"plain output", R"({"content":"a","type":"output"})", Kind::plainOutput, ""},
        {"type first", R"({"type":"pong","seq":3})", Kind::typed, "pong"},
        {"type last, after a nested body",
         R"({"body":{"events":[{"id":"a","text":"}\"]"}],"n":[1,{"x":null}]},"type":"transcript_page"})",
         Kind::typed, "transcript_page"},
        {"after escaped quotes and backslashes",
         R"({"reason":"a\\\"b\\","seq":-1.5e3,"ok":true,"type":"transcript_state"})", Kind::typed,
         "transcript_state"},
        {"sealed output", R"({"enc":{"v":1,"ct":"QUJD"},"seq":7,"type":"output"})", Kind::typed,
         "output"},
        {"output with content and more", R"({"content":"x","seq":1,"type":"output"})", Kind::typed,
         "output"},
        {"output whose content is not a string", R"({"content":1,"type":"output"})", Kind::typed,
         "output"},
        {"spaces everywhere", " { \"a\" : [ 1 , 2 ] ,\n\"type\" :\t\"error\" } ", Kind::typed,
         "error"},
        {"no type", R"({"content":"x","seq":1})", Kind::unread, ""},
        {"an escaped type", R"({"type":"transcript\u005fpage"})", Kind::unread, ""},
        {"a type that is not a string", R"({"type":1})", Kind::unread, ""},
        // Read from the end as the frame says it; the full parser refuses it later.
        {"unclosed before a type listed last", R"({"body":{"a":"b","type":"pong"})", Kind::typed,
         "pong"},
        {"a last type with escapes, walked", R"({"body":1,"type":"po\u006eg"})", Kind::unread, ""},
        {"unterminated string before the type", R"({"body":"abc)", Kind::unread, ""},
        {"not an object", R"(["type","pong"])", Kind::unread, ""},
        {"empty", "", Kind::unread, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray message = c.json;
        const OutputFrameScan::Head head = OutputFrameScan::readHead(message);
        EXPECT_EQ(head.kind, c.kind);
        EXPECT_EQ(head.type.toByteArray(), c.type);
        if (c.kind != Kind::plainOutput) {
            EXPECT_EQ(message, c.json);  // left for the reader it goes to
        }
        // Where the full parser reads a type, it is the same one.
        if (c.kind == Kind::typed) {
            if (const std::optional<RawServerFrame> raw = RawServerFrame::decode(c.json)) {
                EXPECT_EQ(raw->type.toUtf8(), c.type);
            }
        }
    }
}

}  // namespace
}  // namespace varnu
