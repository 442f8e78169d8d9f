/*
 * Pins down the client side of a WebSocket link: which events the frame reader makes of server
 * bytes, how client frames are encoded, and how the HTTP upgrade is requested and judged. The
 * reader is pulled rather than pushed: `read` offers it pieces, drops as many bytes as it reports
 * used, and stops once it is finished. Refusals arrive as ordinary `failure` events that carry a
 * close code, so one table covers good and bad input. The handshake comes first on a real
 * connection, and the last test checks where its bytes end and frames begin.
 */
#include <gtest/gtest.h>

#include "attach/AttachWebSocket.h"
#include "attach/WebSocketFrameReader.h"
#include "attach/WebSocketHandshake.h"
#include "support/RawWebSocketServer.h"

namespace varnu {
namespace {

using EventKind = WebSocketFrameReader::Event::Kind;

// Frames built here are unmasked, as a server's must be, so the masked case below is spelled out
// by hand. `rsv` is passed on in place: 0x40 is the first reserved bit of the opening byte.
QByteArray frame(bool fin, int opcode, const QByteArray& payload, int rsv = 0) {
    return test::RawWebSocketServer::frame(fin, opcode, payload, rsv);
}

// The code goes out high byte first: 4500 is 0x1194, so the body starts 11 94 and the reason
// follows. Codes are not checked, which lets the table build bodies that must be refused.
QByteArray closeBody(int code, const QByteArray& reason = {}) {
    // The leading QByteArray turns both + into appends; two bare chars would be added up as
    // integers.
    return QByteArray(1, char(code >> 8)) + char(code & 0xff) + reason;
}

// Everything the reader makes of `wire`, fed in pieces of `step` bytes (0: all at once).
std::vector<WebSocketFrameReader::Event> read(const QByteArray& wire, qsizetype step,
                                              qint64 max = 1024) {
    // The limit counts a whole message, not a frame: with 1024, fragments of 1000 and 25 bytes are
    // too much together.
    WebSocketFrameReader reader(max);
    std::vector<WebSocketFrameReader::Event> events;
    QByteArrayView rest(wire);
    // Once the reader is finished, the bytes left over are not offered to it. The row with a text
    // frame after a close depends on this.
    while (!rest.isEmpty() && !reader.finished()) {
        const qsizetype n = step > 0 ? std::min(step, rest.size()) : rest.size();
        qsizetype used = 0;
        // One call yields at most one event and may use less than it was offered, because it stops
        // at the end of a message. Advancing by `used` and not by `n` offers the remainder again.
        if (auto event = reader.take(rest.first(n), &used))
            events.push_back(*event);
        // Progress is required of every call, since the loop ends by using up the bytes or by
        // finishing the reader.
        EXPECT_GT(used, 0);
        rest = rest.sliced(used);
    }
    return events;
}

// `code` is compared for every event, so text, ping and pong must report 0; only close and failure
// rows set it.
struct Expected {
    EventKind kind;
    QByteArray payload;
    int code = 0;
};

TEST(WebSocketFrameReader, ReadsWhatAServerMaySendAndRefusesTheRest) {
    const QByteArray word = "Привет";  // "в" is D0 B2
    // Lands between the two bytes of that letter: it starts at byte 6, so `inside` is 7 and the
    // left part ends in a lone D0.
    const qsizetype inside = word.indexOf("\xd0\xb2") + 1;
    struct Case {
        const char* name;
        QByteArray wire;
        std::vector<Expected> events;
    };
    // Too long for the 7-bit length, which ends at 125, yet well under the 1024 limit.
    const QByteArray big(300, 'x');
    // A ping between fragments comes out before the text, which is not whole until its last
    // fragment. A close without a body is reported as 1005, while a body that names 1005 is
    // refused, as that code stands for a missing one. UTF-8 is judged on the joined message, so a
    // split character is fine but an unfinished one at the end gives 1007. The array with the
    // 64-bit length states its size because its zero bytes would otherwise cut the literal short.
    const std::vector<Case> cases = {
        {"one text frame", frame(true, 1, "hello"), {{EventKind::text, "hello"}}},
        {"16-bit length", frame(true, 1, big), {{EventKind::text, big}}},
        {"empty text", frame(true, 1, ""), {{EventKind::text, ""}}},
        {"a character split across fragments, a ping between",
         frame(false, 1, word.left(inside)) + frame(true, 9, "p") +
             frame(true, 0, word.mid(inside)),
         {{EventKind::ping, "p"}, {EventKind::text, word}}},
        {"binary is dropped",
         frame(false, 2, "ab") + frame(true, 0, "c") + frame(true, 1, "t"),
         {{EventKind::text, "t"}}},
        {"pong", frame(true, 10, "x"), {{EventKind::pong, "x"}}},
        {"close with code and reason",
         frame(true, 8, closeBody(4500, "gone")),
         {{EventKind::close, "gone", 4500}}},
        {"close without a body", frame(true, 8, ""), {{EventKind::close, "", 1005}}},
        {"service restart", frame(true, 8, closeBody(1012)), {{EventKind::close, "", 1012}}},
        {"bad gateway", frame(true, 8, closeBody(1014)), {{EventKind::close, "", 1014}}},
        {"nothing after a close",
         frame(true, 8, "") + frame(true, 1, "late"),
         {{EventKind::close, "", 1005}}},
        // Refused: the code to close with.
        {"not UTF-8 once joined",
         frame(false, 1, word.left(inside)) + frame(true, 0, "\xff"),
         {{EventKind::failure, "", 1007}}},
        {"a message that ends inside a character",
         frame(true, 1, word.left(inside)),
         {{EventKind::failure, "", 1007}}},
        {"masked", QByteArray("\x81\x81\x01\x02\x03\x04x", 7), {{EventKind::failure, "", 1002}}},
        {"reserved bit", frame(true, 1, "x", 0x40), {{EventKind::failure, "", 1002}}},
        {"unknown opcode", frame(true, 3, "x"), {{EventKind::failure, "", 1002}}},
        {"unknown control opcode", frame(true, 11, ""), {{EventKind::failure, "", 1002}}},
        {"fragmented ping", frame(false, 9, "x"), {{EventKind::failure, "", 1002}}},
        {"long ping", frame(true, 9, QByteArray(126, 'p')), {{EventKind::failure, "", 1002}}},
        {"continuation without a start", frame(true, 0, "x"), {{EventKind::failure, "", 1002}}},
        {"a new message inside one",
         frame(false, 1, "a") + frame(true, 1, "b"),
         {{EventKind::failure, "", 1002}}},
        {"64-bit length with the top bit",
         QByteArray("\x81\x7f\x80\0\0\0\0\0\0\x01", 10),
         {{EventKind::failure, "", 1002}}},
        {"over the limit in one frame",
         frame(true, 1, QByteArray(1025, 'x')),
         {{EventKind::failure, "", 1009}}},
        {"over the limit across fragments",
         frame(false, 1, QByteArray(1000, 'x')) + frame(true, 0, QByteArray(25, 'x')),
         {{EventKind::failure, "", 1009}}},
        {"close body of one byte", frame(true, 8, "\x03"), {{EventKind::failure, "", 1002}}},
        {"close code that may not be sent",
         frame(true, 8, closeBody(1005)),
         {{EventKind::failure, "", 1002}}},
        {"close code out of range",
         frame(true, 8, closeBody(5000)),
         {{EventKind::failure, "", 1002}}},
        {"close reason not UTF-8",
         frame(true, 8, closeBody(1000, "\xc0\x80")),
         {{EventKind::failure, "", 1007}}},
    };
    for (const Case& c : cases) {
        // The events must not depend on how the stream is cut. Single bytes split lengths and
        // characters; threes make a piece straddle header and payload, as in 81 05 `h` for the
        // first row.
        for (qsizetype step : {qsizetype(0), qsizetype(1), qsizetype(3)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << step);
            const auto events = read(c.wire, step);
            // Fatal, because the loop below indexes both lists by the same `i`.
            ASSERT_EQ(events.size(), c.events.size());
            for (std::size_t i = 0; i < events.size(); ++i) {
                EXPECT_EQ(events[i].kind, c.events[i].kind);
                EXPECT_EQ(events[i].payload, c.events[i].payload);
                EXPECT_EQ(events[i].code, c.events[i].code);
            }
        }
    }
}

// `wanted` lets a caller read just what the current piece still needs. The pieces here are the two
// fixed bytes, the extended length and the payload.
TEST(WebSocketFrameReader, WantsExactlyTheRestOfTheCurrentPiece) {
    WebSocketFrameReader reader(1 << 20);
    EXPECT_EQ(reader.wanted(), 2);
    // 70000 does not fit 16 bits, so the header is 2 + 8 bytes. The second frame is there to show
    // that the reader leaves it alone.
    const QByteArray wire = frame(true, 1, QByteArray(70000, 'a')) + frame(true, 1, "b");
    qsizetype used = 0;
    EXPECT_FALSE(reader.take(QByteArrayView(wire).first(2), &used));
    EXPECT_EQ(reader.wanted(), 8);  // the 64-bit length
    EXPECT_FALSE(reader.take(QByteArrayView(wire).sliced(2, 8), &used));
    EXPECT_EQ(reader.wanted(), 70000);
    // More than wanted: the reader stops at the end of the message.
    const auto event = reader.take(QByteArrayView(wire).sliced(10), &used);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->payload.size(), 70000);
    // 70003 bytes were offered; the three of the next frame stay with the caller, who must offer
    // them again.
    EXPECT_EQ(used, 70000);
    EXPECT_EQ(reader.wanted(), 2);
}

TEST(WebSocketFrameReader, Utf8IsStrict) {
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    // The rows sit on the edges of the encoding: F4 8F BF BF is the last code point, and F4 90 80
    // 80 would be the one after it. Eight ASCII bytes before the cut sequence put the error behind
    // a clean first block of eight.
    const std::vector<Case> cases = {
        {"plain ascii text, longer than eight bytes", true},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true},  // é € 😀
        {"\xef\xbb\xbf", true},                          // U+FEFF
        {"\xf4\x8f\xbf\xbf", true},                      // U+10FFFF
        {"\xc0\x80", false},                             // overlong NUL
        {"\xe0\x80\xaf", false},                         // overlong '/'
        {"\xed\xa0\x80", false},                         // a surrogate
        {"\xf4\x90\x80\x80", false},                     // above U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"abcdefgh\xe2\x82", false},  // cut short
        {"\x80", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebSocketFrameReader::isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().data();
}

// Byte i of the payload is XORed with byte i % 4 of the key, high byte first: 48 ^ 01 = 49 and 69
// ^ 02 = 6B. The second header byte is the mask bit 80 plus the length 2.
TEST(AttachWebSocket, ClientFramesAreMaskedWithTheGivenKey) {
    const QByteArray frameBytes = AttachWebSocket::encodeFrame(1, "Hi", 0x01020304);
    EXPECT_EQ(frameBytes, QByteArray("\x81\x82\x01\x02\x03\x04\x49\x6b", 8));
    // 300 is 0x012C, so the length byte becomes 80 + 7E and two more bytes follow; the four key
    // bytes come after them and before the payload.
    const QByteArray long16 = AttachWebSocket::encodeFrame(1, QByteArray(300, 'a'), 0);
    EXPECT_EQ(long16.left(4), QByteArray("\x81\xfe\x01\x2c", 4));
    EXPECT_EQ(long16.size(), 4 + 4 + 300);
    // 70000 is 0x11170, written as eight bytes after 80 + 7F.
    const QByteArray long64 = AttachWebSocket::encodeFrame(1, QByteArray(70000, 'a'), 0);
    EXPECT_EQ(long64.left(10), QByteArray("\x81\xff\0\0\0\0\0\x01\x11\x70", 10));
}

TEST(WebSocketHandshake, RequestCarriesTheKeyTheTokenAndTheTarget) {
    const QByteArray request = WebSocketHandshake::request(
        QUrl("ws://127.0.0.1:8123/workspaces/a%20b/attach?x=1"), "a2V5", "tok");
    // The path keeps its percent-encoding and the query stays attached; a decoded space would
    // split the request line.
    EXPECT_TRUE(request.startsWith("GET /workspaces/a%20b/attach?x=1 HTTP/1.1\r\n"));
    for (const char* line : {"Host: 127.0.0.1:8123\r\n", "Upgrade: websocket\r\n",
                             "Connection: Upgrade\r\n", "Sec-WebSocket-Key: a2V5\r\n",
                             "Sec-WebSocket-Version: 13\r\n", "Authorization: Bearer tok\r\n"})
        EXPECT_TRUE(request.contains(line)) << line;
    EXPECT_TRUE(request.endsWith("\r\n\r\n"));
    // A URL without a port gives a Host header without one.
    EXPECT_TRUE(WebSocketHandshake::request(QUrl("wss://example.test/a"), "k", "t")
                    .contains("Host: example.test\r\n"));
    // A token that could end the header line never reaches the request.
    for (const QByteArray& bad : {QByteArray("tok\r\nX-Injected: 1"), QByteArray("tok\nX: 1"),
                                  QByteArray("to k"), QByteArray("tok\0x", 5)}) {
        // A request is still built for a bad token, but with the whole Authorization header left
        // out rather than a cleaned-up token in it.
        const QByteArray refused =
            WebSocketHandshake::request(QUrl("ws://127.0.0.1:8123/a"), "a2V5", bad);
        EXPECT_FALSE(refused.contains("Authorization")) << bad.toStdString();
        EXPECT_FALSE(refused.contains("X-Injected"));
        // A second blank line would end the head early and leave the rest to be read as something
        // else.
        EXPECT_EQ(refused.count("\r\n\r\n"), 1);
        EXPECT_TRUE(refused.endsWith("\r\n\r\n"));
    }
    // The sample of RFC 6455 section 1.3.
    EXPECT_EQ(WebSocketHandshake::acceptFor("dGhlIHNhbXBsZSBub25jZQ=="),
              "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketHandshake, OnlyAMatchingUpgradeIsAccepted) {
    using A = WebSocketHandshake::Answer;
    // This key and the accept value in `good` belong together: they are the pair checked against
    // `acceptFor` in the previous test.
    const QByteArray key = "dGhlIHNhbXBsZSBub25jZQ==";
    const QByteArray good =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray answer;
        A expected;
    };
    // Differs from `good` in the case of names and values, in the missing space after a colon and
    // in the extra list entry, none of which may matter.
    QByteArray other = good;
    other.replace("Upgrade: websocket", "UPGRADE:WebSocket");
    other.replace("Connection: Upgrade", "connection: keep-alive, upgrade");
    // `replace` edits in place, so each altered row starts from its own copy of `good`. Without
    // its last two bytes the head lacks the blank line and is `incomplete`, which asks for more
    // data; 20000 bytes with no end must be `refused` instead, or a client would go on collecting
    // them.
    const std::vector<Case> cases = {
        {"as the server sends it", good, A::accepted},
        {"names and words in any case, a token list", other, A::accepted},
        {"not yet whole", good.left(good.size() - 2), A::incomplete},
        {"another status", QByteArray(good).replace("101", "200"), A::refused},
        {"a refusal", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", A::refused},
        {"wrong accept", QByteArray(good).replace("s3pP", "s3pQ"), A::refused},
        {"no upgrade", QByteArray(good).replace("Upgrade: websocket\r\n", ""), A::refused},
        {"an extension not offered",
         QByteArray(good).replace("\r\n\r\n", "\r\nSec-WebSocket-Extensions: x\r\n\r\n"),
         A::refused},
        {"a line without a colon", QByteArray(good).replace("\r\n\r\n", "\r\nbogus\r\n\r\n"),
         A::refused},
        {"a head that never ends", "HTTP/1.1 101 x\r\n" + QByteArray(20000, 'a'), A::refused},
    };
    for (const Case& c : cases) {
        qsizetype head = -1;
        EXPECT_EQ(WebSocketHandshake::readAnswer(c.answer, key, &head), c.expected) << c.name;
    }
    // The server's first frame may follow in the same read: the head ends before it.
    qsizetype head = 0;
    ASSERT_EQ(WebSocketHandshake::readAnswer(good + "\x81\x01x", key, &head), A::accepted);
    // `head` is the length of the answer including its blank line; the three bytes after it are
    // already frame data.
    EXPECT_EQ(head, good.size());
}

}  // namespace
}  // namespace varnu
