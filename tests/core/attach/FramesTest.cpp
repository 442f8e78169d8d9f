/*
 * Checks both directions of the attach protocol and the meaning of close codes. Client frames are
 * encoded and compared as JSON or byte for byte. Server frames go through two steps:
 * RawServerFrame::decode refuses a frame whose fields have the wrong types, then ServerFrame maps
 * what is left to a case by its type. Closes are classified from the number, the reason and the
 * last error code, with labels supplying the text shown.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "attach/ClientFrame.h"
#include "attach/CloseCodes.h"
#include "attach/ServerFrame.h"

namespace varnu {
namespace {

// Comparing objects rather than bytes leaves key order out of it, while an extra or missing key
// still fails. Input that is not an object gives an empty one, which matches none of the expected
// values.
QJsonObject parsed(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(ClientFrame, EncodesExactlyTheKeysOfEachCase) {
    EXPECT_EQ(parsed(ClientFrame::input("ls\n").encode()),
              (QJsonObject{{"type", "input"}, {"data", "ls\n"}}));
    // In the raw string \n is a backslash and an n, so this checks that the newline was escaped on
    // the wire.
    EXPECT_TRUE(ClientFrame::input("ls\n").encode().contains(R"("data":"ls\n")"));
    EXPECT_EQ(parsed(ClientFrame::resize(120, 40).encode()),
              (QJsonObject{{"type", "resize"}, {"cols", 120}, {"rows", 40}}));
    EXPECT_EQ(parsed(ClientFrame::ping(7).encode()), (QJsonObject{{"type", "ping"}, {"seq", 7}}));
    EXPECT_EQ(ClientFrame::snapshotRequest().encode(),
              QByteArray(R"({"type":"snapshot.request"})"));
}

// Typed text is written straight from its UTF-8: byte for byte what QJsonDocument writes for
// the same text, every control character, quote, backslash and multi-byte character included.
TEST(ClientFrame, InputIsWrittenFromItsBytesAsQJsonDocumentWritesIt) {
    std::vector<QByteArray> texts;
    // Puts each of the 128 ASCII values first, then a plain x and the DEL character, so the writer
    // must also carry on correctly after an escape. Building from a count and a char keeps the
    // zero byte, which a C string would end at.
    for (int c = 0; c < 0x80; ++c)
        texts.push_back(QByteArray(1, char(c)) + "x\x7f");
    texts.push_back("");
    texts.push_back("ls -la \"$HOME\"\\\r");
    // Characters of two, three and four bytes, followed by an escape sequence as a terminal key
    // sends it.
    texts.push_back("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 \xe4\xb8\xad\x1b[A");
    for (const QByteArray& utf8 : texts) {
        const QByteArray expected =
            QJsonDocument(QJsonObject{{"type", "input"}, {"data", QString::fromUtf8(utf8)}})
                .toJson(QJsonDocument::Compact);
        // The text is reported in hex because many of the cases cannot be printed.
        EXPECT_EQ(ClientFrame::input(utf8).encode(), expected) << utf8.toHex().toStdString();
    }
}

TEST(ServerFrame, DecodesAndMapsByExactType) {
    using F = ServerFrame;
    // The smallest block used here, dereferenced at once because the parse has to succeed for the
    // snapshot case below.
    const EncBlock enc = *EncBlock::fromJson(QJsonObject{{"v", 1}});
    struct Case {
        QByteArray json;
        F expected;
    };
    // For output, the presence of content decides: an empty string is still Output, while no
    // content means EncryptedOutput, with or without an enc block. A snapshot prefers content over
    // initialContent, so "y" wins over "x". An error without a code becomes "unknown", a null seq
    // counts as absent, extra keys are ignored, and types match by exact case, so "Attached" is
    // Ignored.
    const std::vector<Case> cases = {
        {R"({"type":"attached"})", F(F::Attached{"", std::nullopt, std::nullopt})},
        {R"({"type":"attached","initialContent":"$ ","seq":3,"extra":true})",
         F(F::Attached{"$ ", std::nullopt, 3})},
        {R"({"type":"output","content":"hi"})", F(F::Output{"hi"})},
        {R"({"type":"output","content":""})", F(F::Output{""})},
        {R"({"type":"output"})", F(F::EncryptedOutput{})},
        {R"({"type":"output","enc":{"v":1}})", F(F::EncryptedOutput{})},
        {R"({"type":"snapshot","initialContent":"x"})", F(F::LateSnapshot{"x", {}, {}})},
        {R"({"type":"snapshot","initialContent":"x","content":"y"})",
         F(F::LateSnapshot{"y", {}, {}})},
        {R"({"type":"snapshot","enc":{"v":1},"seq":4})", F(F::LateSnapshot{"", enc, 4})},
        {R"({"type":"pong","seq":null})", F(F::Pong{std::nullopt, std::nullopt})},
        {R"({"type":"pong","seq":2,"agentStatus":"ok"})", F(F::Pong{2, "ok"})},
        {R"({"type":"error"})", F(F::Error{"unknown", std::nullopt})},
        {R"({"type":"error","code":"rate_limited","message":"slow down"})",
         F(F::Error{"rate_limited", "slow down"})},
        {R"({"type":"Attached"})", F(F::Ignored{"Attached"})},
        {R"({"type":""})", F(F::Ignored{""})},
    };
    for (const auto& c : cases) {
        const auto raw = RawServerFrame::decode(c.json);
        // Stops here on a refused frame, since the next line dereferences it.
        ASSERT_TRUE(raw.has_value()) << c.json.constData();
        EXPECT_EQ(ServerFrame(*raw), c.expected) << c.json.constData();
    }
}

TEST(ServerFrame, SequenceNumbersAreWholeNumbersADoubleHoldsExactly) {
    struct Case {
        QByteArray seq;
        std::optional<qint64> expected;  // nothing: the frame is refused
    };
    // The limit is 2^53 = 9007199254740992 in both directions, itself included. The next number up
    // has no double of its own and rounds to the limit, so it passes as that value; the one ending
    // in 994 is a double of its own, beyond the limit, and is refused. How the number is written
    // does not matter: 1e3 and 2.0 are whole.
    const std::vector<Case> cases = {
        {"0", 0},
        {"-3", -3},
        {"1e3", 1000},
        {"2.0", 2},
        {"9007199254740992", 9007199254740992LL},
        {"-9007199254740992", -9007199254740992LL},
        {"9007199254740993", 9007199254740992LL},  // read as the nearest double
        {"9007199254740994", std::nullopt},
        {"1e300", std::nullopt},
        {"0.5", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto raw = RawServerFrame::decode(R"({"type":"pong","seq":)" + c.seq + "}");
        EXPECT_EQ(raw.has_value(), c.expected.has_value()) << c.seq.constData();
        // A mismatch was already reported above; the guard keeps the comparison from reading a
        // refused frame.
        if (raw && c.expected) {
            EXPECT_EQ(raw->seq, c.expected) << c.seq.constData();
        }
    }
}

// One bad field refuses the frame even when the rest is usable, and so does a missing type. An
// unknown type is different: it decodes and is mapped to Ignored.
TEST(ServerFrame, RejectsFramesWithWrongTypesAsAWhole) {
    for (const QByteArray& json : {
             QByteArray(R"({"type":"pong","seq":"7"})"),
             QByteArray(R"({"type":"pong","seq":1.5})"),
             QByteArray(R"({"content":"x"})"),
             QByteArray(R"({"type":3})"),
             QByteArray(R"({"type":"output","content":5})"),
             QByteArray(R"({"type":"attached","enc":"sealed"})"),
             QByteArray(R"({"type":"snapshot","enc":{"v":"one"}})"),
             QByteArray(R"(["type","output"])"),
             QByteArray("not json"),
         })
        EXPECT_FALSE(RawServerFrame::decode(json).has_value()) << json.constData();
}

// Codes without a text of their own, inside the application range or not, fall back to
// "disconnected".
TEST(CloseCodes, LabelsAndStuckSet) {
    EXPECT_EQ(CloseCodes::label(4412),
              "not registered on this agent — ask an admin to map you to a UNIX user");
    EXPECT_EQ(CloseCodes::label(4500), "attach failed — agent lost the PTY");
    EXPECT_EQ(CloseCodes::label(4400), "disconnected");
    EXPECT_EQ(CloseCodes::label(1234), "disconnected");
    EXPECT_EQ(CloseCodes::stuckCodes(), (QSet<int>{4412, 4500}));
}

TEST(CloseCodes, ClassifyFollowsErrorCodeThenReasonThenNumber) {
    using C = CloseClass;
    const auto none = std::optional<QString>();
    struct Case {
        int numeric;
        std::optional<QString> reason;
        std::optional<QString> lastError;
        C expected;
    };
    const QString pty = CloseCodes::label(4500);
    // An error code that is recognised wins: 4404 with reason "forbidden" and error
    // "capture_failed" is stuck with 4500. The reason is trimmed before matching but the error
    // code is not, so " session_gone " counts as a reason, while as an error code it is passed
    // over and 4404 decides. Matching is case-sensitive, so "Control-plane restarting" is a plain
    // retry. By number alone, the unlisted 4999 is terminal and 5000, past the range, is retried.
    const std::vector<Case> cases = {
        {1000, none, none, {C::Retry{}}},
        {0, none, none, {C::Retry{}}},
        {1012, none, none, {C::Restart{}}},
        {1006, QString("  control-plane restarting\n"), none, {C::Restart{}}},
        {1006, QString("Control-plane restarting"), none, {C::Retry{}}},
        {1012, none, QString("rate_limited"), {C::Retry{}}},
        {4401, none, none, {C::Reauthenticate{}}},
        {4401, none, QString("no_agent_user"), {C::Stuck{CloseCodes::label(4412), 4412}}},
        {1011, QString("session_gone"), none, {C::Stuck{pty, 4500}}},
        {1011, QString(" session_gone "), none, {C::Stuck{pty, 4500}}},
        {1011, none, QString(" session_gone "), {C::Retry{}}},
        {4404, none, QString(" session_gone "), {C::Terminal{"workspace not found"}}},
        {4400, none, none, {C::Terminal{"disconnected"}}},
        {4403, none, none, {C::Terminal{"forbidden"}}},
        {4404, none, none, {C::Terminal{"workspace not found"}}},
        {4423, none, none, {C::Terminal{"account suspended"}}},
        {4412, none, none, {C::Stuck{CloseCodes::label(4412), 4412}}},
        {4500, none, none, {C::Stuck{pty, 4500}}},
        {4999, none, none, {C::Terminal{"disconnected"}}},
        {5000, none, none, {C::Retry{}}},
        {4429, none, none, {C::Retry{}}},
        {4503, none, none, {C::Retry{}}},
        {1006, none, QString("agent_not_connected"), {C::Retry{}}},
        {4404, QString("   "), none, {C::Terminal{"workspace not found"}}},
        {1006, QString(""), none, {C::Retry{}}},
        {4404, QString("forbidden"), QString("capture_failed"), {C::Stuck{pty, 4500}}},
        {1000, QString("unauthenticated"), none, {C::Reauthenticate{}}},
    };
    // The three inputs are printed on failure, with "-" for an absent one, because these rows have
    // no names.
    for (const auto& c : cases)
        EXPECT_EQ(CloseCodes::classify(c.numeric, c.reason, c.lastError), c.expected)
            << c.numeric << " " << c.reason.value_or("-").toStdString() << " "
            << c.lastError.value_or("-").toStdString();
}

}  // namespace
}  // namespace varnu
