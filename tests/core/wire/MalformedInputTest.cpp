// Every decoder of the wire layer against broken answers: each must fail with a
// DecodeError (or decode), never crash, hang or read out of bounds (run under sanitizers).
#include <gtest/gtest.h>

#include <functional>

#include "wire/HttpTransport.h"
#include "wire/Wire.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireAuth.h"
#include "wire/WireMe.h"
#include "wire/WireOrphans.h"
#include "wire/WireWorkspaces.h"

namespace varnu {
namespace {

using Decoder = std::function<void(const QByteArray&)>;

template <typename T>
Decoder decoderOf() {
    // The decoded value is dropped, which gives decoders of unrelated types one signature so that
    // they fit in a single list.
    return [](const QByteArray& bytes) { Wire::decodeStrict<T>(bytes); };
}

// The name is used only to label a failing expectation. A wire type is exercised by
// NoDecoderCrashes only if it is listed here.
std::vector<std::pair<const char*, Decoder>> allDecoders() {
    return {
        {"MeResponse", decoderOf<MeResponse>()},
        {"CursorApiKeyStatus", decoderOf<CursorApiKeyStatus>()},
        {"WorkspaceListResponse", decoderOf<WorkspaceListResponse>()},
        {"WorkspaceEnvelope", decoderOf<WorkspaceEnvelope>()},
        {"AgentHostsResponse", decoderOf<AgentHostsResponse>()},
        {"HostCLIsResponse", decoderOf<HostCLIsResponse>()},
        {"OrphansResponse", decoderOf<OrphansResponse>()},
        {"CloseOrphanResponse", decoderOf<CloseOrphanResponse>()},
        {"LoginResponse", decoderOf<LoginResponse>()},
        {"RefreshResponse", decoderOf<RefreshResponse>()},
        {"RevokeOtherSessionsResponse", decoderOf<RevokeOtherSessionsResponse>()},
        {"SsoProvidersResponse", decoderOf<SsoProvidersResponse>()},
        {"SsoCompletePending", decoderOf<SsoCompletePending>()},
        {"WireErrorBody", decoderOf<WireErrorBody>()},
        {"JSONValue", decoderOf<JSONValue>()},
    };
}

std::vector<QByteArray> malformedBodies() {
    // Cut at each length from 0 up to one byte short of the end, so the empty body is among the
    // prefixes and the complete answer is not.
    const QByteArray workspace =
        R"({"workspaces":[{"id":"w","name":"n","status":"running","createdAt":"2025-03-01T12:34:56.789Z"}]})";
    std::vector<QByteArray> bodies;
    // Every prefix of a valid answer.
    for (qsizetype i = 0; i < workspace.size(); ++i)
        bodies.push_back(workspace.left(i));
    // Wrong types at the top and inside.
    for (const char* b : {"null",
                          "true",
                          "0",
                          "\"text\"",
                          "[]",
                          "[null]",
                          "{\"user\":[]}",
                          "{\"hosts\":{}}",
                          "{\"workspaces\":[1,2,3]}",
                          "{\"workspaces\":[[]]}",
                          "{\"clis\":[\"codex\"]}",
                          "{\"providers\":[null]}",
                          "{\"featureFlags\":[true]}",
                          "{\"details\":{\"a\":[{}]}}",
                          "{\"scannedAt\":1e400}",
                          "{\"retryAfter\":-1e300}",
                          "{\"expiresIn\":NaN}",
                          "\xef\xbb\xbf{}",
                          "{\"a\":\"\\ud800\"}",
                          "{\"id\":\"\0\"}",
                          "{}{}",
                          "{\"x\":1,}"})
        bodies.emplace_back(b);
    // Huge: deep nesting, long strings, many elements.
    bodies.push_back(QByteArray(100000, '[') + QByteArray(100000, ']'));
    // Here the nesting sits under a key of an object, so a decoder that accepts the outer object
    // still has to cope with the depth inside it.
    bodies.push_back(QByteArray("{\"details\":") + QByteArray(5000, '[') + QByteArray(5000, ']') +
                     "}");
    // A single string of 4 MiB, which also puts the limit on the error text in
    // DecodeAlwaysBecomesAnAPIError to the test.
    bodies.push_back("{\"id\":\"" + QByteArray(4 * 1024 * 1024, 'x') + "\"}");
    QByteArray many = "{\"workspaces\":[";
    // The first element goes in without a leading comma, which keeps the long list well-formed
    // JSON.
    for (int i = 0; i < 20000; ++i)
        many += i ? ",{\"id\":\"w\"}" : "{\"id\":\"w\"}";
    // The odd element, with a number for its id, comes after the 20000 others, so the bad value
    // sits at the very end of a long list.
    bodies.push_back(many + ",{\"id\":7}]}");
    // 1 MiB of a byte that cannot occur anywhere in valid UTF-8.
    bodies.push_back(QByteArray(1 << 20, '\xff'));
    return bodies;
}

TEST(MalformedInput, NoDecoderCrashes) {
    // Built once and shared by every decoder, since some of the bodies run to megabytes.
    const auto bodies = malformedBodies();
    for (const auto& [name, decode] : allDecoders()) {
        for (const QByteArray& body : bodies) {
            try {
                decode(body);
            } catch (const DecodeError& e) {
                // Decoding without an error is accepted as well. If it does fail, the error has to
                // say something.
                EXPECT_FALSE(e.description().isEmpty()) << name;
            } catch (...) {
                // Catching everything else here lets the loop go on to the remaining bodies and
                // reports which decoder let the exception through.
                ADD_FAILURE() << name << " threw something other than DecodeError";
            }
        }
    }
}

TEST(MalformedInput, DecodeAlwaysBecomesAnAPIError) {
    for (const QByteArray& body : malformedBodies()) {
        try {
            // Unlike decodeStrict, decode must turn the failure into an APIError. A DecodeError
            // that got past it would not be caught here and would fail the test.
            Wire::decode<WorkspaceListResponse>(body);
        } catch (const APIError& e) {
            // The status stays 200: the answer itself counts as successful, and only the code
            // tells that its body could not be read.
            EXPECT_EQ(e.status, 200);
            EXPECT_EQ(e.code, "decode_failed");
            EXPECT_LT(e.detail->size(), 400);  // never the body itself
        }
    }
}

TEST(MalformedInput, ErrorAnswersOfAnyShape) {
    for (const QByteArray& body : malformedBodies()) {
        // Neither the unusable header nor the body with a retryAfter of -1e300 may produce a
        // delay, and the status passed in is kept whatever the body holds.
        const APIError e = errorFromAnswer(500, body, "not-a-number");
        EXPECT_EQ(e.status, 500);
        EXPECT_FALSE(e.retryAfter);
    }
}

TEST(RetryAfter, HeaderIsAWholeDecimalNumberOnly) {
    struct Case {
        const char* header;
        std::optional<qint64> value;
    };
    // One sign is allowed, but no spaces, fraction or HTTP date. Both ends of the qint64 range are
    // accepted and one step beyond either is not. -18446744073709551617 is -(2^64 + 1), which
    // would come out as -1 if the digits wrapped.
    for (const Case& c :
         {Case{"120", 120}, Case{"+7", 7}, Case{"-3", -3}, Case{"0", 0},
          Case{"9223372036854775807", std::numeric_limits<qint64>::max()},
          Case{"-9223372036854775808", std::numeric_limits<qint64>::min()},
          Case{"9223372036854775808", std::nullopt}, Case{"-9223372036854775809", std::nullopt},
          // Past 2^64 the digits must not wrap around into a small number.
          Case{"7955995106010035257000", std::nullopt}, Case{"-18446744073709551617", std::nullopt},
          Case{"", std::nullopt}, Case{"+", std::nullopt}, Case{" 5", std::nullopt},
          Case{"5 ", std::nullopt}, Case{"1.5", std::nullopt},
          Case{"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt}})
        EXPECT_EQ(parseRetryAfter(c.header), c.value) << c.header;

    // The body's 10 wins over the header's 120, and message serves as the detail when the body has
    // no detail of its own.
    const APIError bodyWins =
        errorFromAnswer(503, R"({"error":"x","message":"m","retryAfter":10})", "120");
    EXPECT_EQ(bodyWins.retryAfter, 10);
    EXPECT_EQ(bodyWins.detail, "m");
    const APIError headerOnly = errorFromAnswer(503, R"({"error":"x","message":"m"})", "120");
    EXPECT_EQ(headerOnly.retryAfter, 120);
    // With both present, detail is preferred to message, and the body's code ends up in agentCode,
    // which displayText puts in front of the detail.
    const APIError both =
        errorFromAnswer(409, R"({"error":"e","code":"c","detail":"d","message":"m"})", "");
    EXPECT_EQ(both.detail, "d");
    EXPECT_EQ(both.agentCode, "c");
    EXPECT_EQ(both.displayText(), "c: d");
    // One member of the wrong kind discards the whole body: "10" is a string, so the error name x
    // is lost too, and the delay comes from the header's 30.
    const APIError badBody = errorFromAnswer(429, R"({"error":"x","retryAfter":"10"})", "30");
    EXPECT_EQ(badBody.code, "");
    EXPECT_FALSE(badBody.body);
    EXPECT_EQ(badBody.retryAfter, 30);
}

}  // namespace
}  // namespace varnu
