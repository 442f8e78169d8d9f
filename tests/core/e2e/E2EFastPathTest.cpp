// The quick paths of the encrypted traffic (vectorised Base64, in-place frame reading,
// narrowing JSON strings) against plain reference readings, on valid and invalid inputs.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>

#include "e2e/E2EEncoding.h"
#include "e2e/E2EFrameScan.h"
#include "e2e/E2EFrames.h"
#include "e2e/E2EJsonText.h"

namespace varnu {
namespace {

// The padding character "=" is left out on purpose, so referenceDecode refuses it wherever it
// stands before the counted padding.
const QString kAlphabet =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

// The strict rules spelled out: a multiple of four, "=" only as one or two final padding
// characters, everything else from the alphabet; the bytes as Qt's own decoder reads them.
std::optional<QByteArray> referenceDecode(const QString& text) {
    // Empty text passes this check, since 0 % 4 is 0, and ends as an empty array. A refusal is
    // nullopt, so the two stay apart.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Non-empty text has at least four characters here, so size() - 2 is a valid index. At most
    // two "=" are counted: "Q===" gets padding 2, and the loop then meets the remaining "=" at
    // index 1 and refuses it.
    qsizetype padding = 0;
    if (!text.isEmpty() && text.back() == u'=')
        padding = text[text.size() - 2] == u'=' ? 2 : 1;
    for (qsizetype i = 0; i < text.size() - padding; ++i)
        if (!kAlphabet.contains(text[i]))
            return std::nullopt;
    // By default fromBase64 skips characters it doesn't know instead of refusing them, so it may
    // only run once the checks above have passed. By then the text is pure ASCII and toLatin1
    // loses nothing.
    return QByteArray::fromBase64(text.toLatin1());
}

// Every path is checked on its own: a processor with AVX2 would otherwise only run the
// narrower ones on the tails.
constexpr E2ESimd kLevels[] = {E2ESimd::scalar, E2ESimd::sse, E2ESimd::avx2, E2ESimd::avx512};

// The Base64 of `bytes` written as bytes, with a guard after it that must stay untouched.
QByteArray encodedAsBytes(const QByteArray& bytes, E2ESimd level) {
    // One byte more than the encoded length is allocated. "#" is not a Base64 character, so an
    // encoder that writes one character too many changes it and the check below fails.
    QByteArray out(e2eBase64Length(bytes.size()) + 1, '#');
    e2eBase64Into(bytes, out.data(), level);
    EXPECT_EQ(out.back(), '#');
    // The guard has to go before the caller compares the result with toBase64().
    out.chop(1);
    return out;
}

// The byte-input counterpart of the QString decoder, shaped to return the same optional so that
// both can be compared with one expected value.
std::optional<QByteArray> decodedFromBytes(const QByteArray& text, E2ESimd level) {
    // The buffer starts with content, so a refusal must clear it and a success must replace it;
    // bytes that merely got appended would show up in the caller's comparison.
    QByteArray out = "left over";
    if (!e2eBase64DecodeInto(QByteArrayView(text), out, level)) {
        EXPECT_TRUE(out.isEmpty());
        return std::nullopt;
    }
    return out;
}

// The same length and seed give the same bytes on each run, so a failure can be reproduced from
// the length printed with it.
QByteArray randomBytes(qsizetype n, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(n, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

TEST(E2EFastPath, Base64EncodesLikeTheStandardEncoderAtEveryLength) {
    // The lengths cover all three remainders modulo 3, hence no, two and one padding characters,
    // and gather around 12, 16, 28 and 48, where a step over a whole block hands over to the tail.
    // 16400 adds a long run of whole steps.
    for (qsizetype n : {0, 1, 2, 3, 11, 12, 13, 15, 16, 17, 27, 28, 29, 47, 48, 49, 100, 16400}) {
        const QByteArray bytes = randomBytes(n, quint32(n));
        // These two calls name no level and so exercise what ordinary callers get; the loop below
        // then forces each level in turn.
        EXPECT_EQ(e2eBase64(bytes), QString::fromLatin1(bytes.toBase64())) << n;
        EXPECT_EQ(e2eBase64Decode(e2eBase64(bytes)), bytes) << n;
        for (E2ESimd level : kLevels) {
            EXPECT_EQ(e2eBase64(bytes, level), QString::fromLatin1(bytes.toBase64()))
                << n << " level " << int(level);
            // The text to decode comes from the call without a level, so an encoder and a decoder
            // that share a mistake at one level can't cancel each other out.
            EXPECT_EQ(e2eBase64Decode(e2eBase64(bytes), level), bytes)
                << n << " level " << int(level);
            EXPECT_EQ(encodedAsBytes(bytes, level), bytes.toBase64())
                << n << " level " << int(level);
            EXPECT_EQ(decodedFromBytes(bytes.toBase64(), level), bytes)
                << n << " level " << int(level);
        }
    }
    // Every byte value in every position of a vector step.
    QByteArray all(256 * 3, Qt::Uninitialized);
    // Since 7 is odd, i * 7 runs through all 256 byte values in each block of 256, and i / 256
    // shifts the later blocks by one and two: index 0 gives 0, index 256 gives 1793 & 0xff = 1. As
    // 256 is not a multiple of 3, the blocks also meet the three-byte groups at different offsets.
    for (int i = 0; i < all.size(); ++i)
        all[i] = char((i * 7 + i / 256) & 0xff);
    EXPECT_EQ(e2eBase64(all), QString::fromLatin1(all.toBase64()));
    for (E2ESimd level : kLevels) {
        EXPECT_EQ(e2eBase64(all, level), QString::fromLatin1(all.toBase64())) << int(level);
        EXPECT_EQ(encodedAsBytes(all, level), all.toBase64()) << int(level);
    }
}

TEST(E2EFastPath, Base64DecodeRefusesExactlyWhatTheStrictRulesRefuse) {
    const QByteArray bytes = randomBytes(70, 7);  // 96 characters with "=" padding
    const QString good = e2eBase64(bytes);
    ASSERT_TRUE(good.endsWith(u'='));
    // The first 0x110 units take in all byte values and the first sixteen units beyond them, whose
    // low bytes are 0 to 15.
    QList<char16_t> units;
    for (char16_t u = 0; u < 0x110; ++u)
        units.append(u);
    // These units catch narrowing mistakes: 0x141 and 0xff41 have the low byte 0x41, an "A", and
    // would pass if the high byte were dropped. 0x7fff and 0x8000 lie on either side of the sign
    // change of a 16-bit lane, and 0xd800 is a lone surrogate.
    for (char16_t u : {char16_t(0x141), char16_t(0x7fff), char16_t(0x8000), char16_t(0xff41),
                       char16_t(0xffff), char16_t(0xd800)})
        units.append(u);
    // The last two positions hold the padding. A letter at index 94 leaves a valid text with one
    // "=", whereas a letter at index 95 leaves an "=" in front of it and must be refused.
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (char16_t u : units) {
            QString text = good;
            text[at] = QChar(u);
            // Not each altered text is invalid: one alphabet letter in place of another still
            // decodes, only to different bytes, so the expected value is worked out anew for each
            // text.
            const std::optional<QByteArray> expected = referenceDecode(text);
            for (E2ESimd level : kLevels) {
                // ASSERT ends the test at the first difference; with 96 positions, 278 units and
                // four levels, a broken decoder would otherwise flood the log.
                ASSERT_EQ(e2eBase64Decode(text, level), expected)
                    << "position " << at << " unit " << int(u) << " level " << int(level);
                // As bytes, every unit below 256 is one byte: those above 127 are no
                // ASCII and outside the alphabet.
                if (u < 0x100) {
                    ASSERT_EQ(decodedFromBytes(text.toLatin1(), level), expected)
                        << "position " << at << " byte " << int(u) << " level " << int(level);
                }
            }
        }
    }
    // Padding and length mistakes around vector-sized texts.
    for (const QString& text :
         {good.left(good.size() - 1), good + "====", good.left(64) + "QQ==" + good.left(64),
          good.left(60) + "Q===", good.left(64) + " ", good.left(62) + "==", good.left(63) + "="})
        for (E2ESimd level : kLevels) {
            // Two of the seven texts are valid: 62 characters with "==" and 63 with "=" both make
            // 64. The others fail by their length, as with 95 or 65 characters, or by "=" standing
            // too early, as in the 132-character text with "QQ==" in its middle.
            EXPECT_EQ(e2eBase64Decode(text, level), referenceDecode(text))
                << text.toStdString() << " level " << int(level);
            // All of these texts are ASCII, so toLatin1 changes nothing and both decoders share
            // one expected result.
            EXPECT_EQ(decodedFromBytes(text.toLatin1(), level), referenceDecode(text))
                << text.toStdString() << " level " << int(level);
        }
}

TEST(E2EFastPath, PlainPrefixStopsAtTheFirstCharacterNeedingCare) {
    // Lengths one below, at and one above 16 and 32 make the stop fall in a whole vector step as
    // well as in the tail after it.
    for (qsizetype length : {1, 15, 16, 17, 31, 32, 33, 40}) {
        for (qsizetype at = 0; at < length; ++at) {
            for (char16_t stop : {u'"', u'\\', char16_t(0), char16_t(0x1f), char16_t(0x80),
                                  char16_t(0xe9), char16_t(0x100), char16_t(0x8000)}) {
                // Everything but the unit at `at` is a plain "a", so the prefix length must be
                // exactly `at`, including 0 when the stop comes first.
                QString text(length, u'a');
                // 0x1f and 0x80 are the nearest units outside the plain range. 0x100 has a zero
                // low byte and 0x8000 is negative as a signed 16-bit value, so neither may be
                // judged by its low byte or by a signed comparison alone.
                text[at] = QChar(stop);
                for (E2ESimd level : kLevels) {
                    // The output has room for the full length and not just for the prefix. Only
                    // the first `at` bytes are compared, so what lies behind them is left open
                    // here.
                    QByteArray out(length, '\0');
                    EXPECT_EQ(e2ePlainPrefix(reinterpret_cast<const char16_t*>(text.utf16()),
                                             length, out.data(), level),
                              at)
                        << "level " << int(level);
                    EXPECT_EQ(out.left(at), QByteArray(at, 'a'));
                }
            }
        }
        // 0x7f is the highest unit that still counts as plain, so a text made only of it must be
        // taken whole.
        const QString plain(length, QChar(0x7f));
        // With a null output the call only measures: the prefix length must come back without
        // anything being written.
        for (E2ESimd level : kLevels)
            EXPECT_EQ(e2ePlainPrefix(reinterpret_cast<const char16_t*>(plain.utf16()), length,
                                     nullptr, level),
                      length);
    }
}

TEST(E2EFastPath, JsonStringsGoInPlainOrEscapedAndReadBack) {
    // The special characters sit behind or between plain runs of 20 and 40 characters, so the
    // quick copy has to stop midway, let the escaping take over and lose nothing at the seam. The
    // 33 DEL characters need no escaping.
    QStringList values{QString(),
                       "plain",
                       QString(40, u'x') + "\"" + QString(40, u'y'),
                       QString(20, u'z') + "\\",
                       "tab\there",
                       "é and 日本",
                       QString(33, QChar(0x7f))};
    // Adds one value for each control character from 0 to 0x1f, behind 17 plain characters. U+0000
    // is among them, so the text may not be cut at a zero.
    for (char16_t u = 0; u < 0x20; ++u)
        values.append(QString(17, u'q') + QChar(u));
    for (const QString& value : values) {
        const QByteArray text = E2EJsonText().string(QLatin1StringView("k"), value).finish();
        const QJsonObject parsed = QJsonDocument::fromJson(text).object();
        EXPECT_EQ(parsed.value("k").toString(), value) << text.toStdString();
        // The same rule as for the plain prefix, written out by hand. An empty value counts as
        // plain, because all_of is true on an empty range, and must give {"k":""}.
        const bool plain = std::all_of(value.begin(), value.end(), [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x80 && c != u'"' && c != u'\\';
        });
        // Only plain values have their exact text pinned. JSON allows several spellings of an
        // escaped character, so for the others reading back is what counts.
        if (plain) {
            EXPECT_EQ(text, "{\"k\":\"" + value.toLatin1() + "\"}");
        }
    }
}

// The reading that decodes the payload on the way takes what the plain reading takes, to
// the same values, with the payload decoded whole unless the strict decoder refuses it.
void expectSamePayloadReading(const QString& text, const std::optional<E2EInboundFrame>& scanned) {
    // Both outputs start out wrong for a declined frame, which must report decoded as false; a
    // function that returns early without setting it is noticed.
    QByteArray ct = "left over";
    bool decoded = true;
    std::optional<E2EInboundFrame> read =
        e2eScanSimpleFrameDecodingPayload(text.toUtf8(), ct, decoded);
    ASSERT_EQ(read.has_value(), scanned.has_value()) << text.toStdString();
    if (!read) {
        EXPECT_FALSE(decoded);
        return;
    }
    // When decoded is true, the payload has moved to `ct` and the frame's own field is left empty.
    // Callers must therefore look at the flag before reading either one.
    if (decoded) {
        ASSERT_TRUE(read->enc && scanned->enc);
        EXPECT_TRUE(read->enc->ct.isEmpty());
        EXPECT_EQ(ct, e2eBase64Decode(scanned->enc->ct)) << text.toStdString();
        // Putting the Base64 text back lets the comparison at the end cover the whole frame, the
        // other envelope fields included.
        read->enc->ct = scanned->enc->ct;
    } else if (scanned->enc && !scanned->enc->ct.isEmpty()) {
        // A payload may stay undecoded only if the strict decoder refuses it, so false can't
        // simply mean that the quick path gave up. A missing envelope or an empty payload is not
        // judged here.
        EXPECT_FALSE(e2eBase64Decode(scanned->enc->ct)) << text.toStdString();
    }
    EXPECT_EQ(*read, *scanned) << text.toStdString();
}

// The quick reading either declines (the full parser decides) or reads exactly what the
// full parser reads.
void expectSameReading(const QString& text, std::optional<bool> quick = std::nullopt) {
    // Without `quick`, either outcome of the scan is accepted and only agreement counts, which
    // suits the damaged frames whose outcome isn't worked out in advance.
    const std::optional<E2EInboundFrame> scanned = e2eScanSimpleFrame(text.toUtf8());
    const std::optional<E2EInboundFrame> full = E2EInboundFrame::decode(text.toUtf8());
    if (quick) {
        EXPECT_EQ(scanned.has_value(), *quick) << text.toStdString();
    }
    // A scan that declines demands nothing of the full parser. A scan that accepts needs the full
    // parser to accept as well, with equal values.
    if (scanned) {
        ASSERT_TRUE(full.has_value()) << text.toStdString();
        EXPECT_EQ(*scanned, *full) << text.toStdString();
    }
    expectSamePayloadReading(text, scanned);
}

// A complete output frame with all six envelope fields. The last test cuts and alters it at each
// position, so it should stay short: the number of readings grows with its length.
const QString kOutput = QStringLiteral(
    R"({"type":"output","seq":7,"enc":{"v":1,"alg":"x25519-hkdf-aes256gcm","nonce":"AAECAwQFBgcICQoL","ct":"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=","salt":"","kid":"a2lk"}})");

TEST(E2EFastPath, FrameReadingAgreesWithTheFullParser) {
    struct Case {
        QString text;
        bool quick;  // whether the in-place reading takes it
    };
    // Declined doesn't mean invalid: 1.0 or an unknown "content" key may still suit the full
    // parser. Among the taken cases, null counts as an absent field and key order is free.
    // Integers of 15 digits are taken, while the one of 16 digits, which is above 2^53, is left to
    // the full parser.
    const QList<Case> cases{
        {kOutput, true},
        {" \t\r\n{ \"type\" : \"output\" , \"seq\" : 0 , \"enc\" : { } } \n", true},
        {R"({})", true},
        {R"({"type":null,"seq":null,"enc":null,"code":null,"ts":null})", true},
        {R"({"type":"session_key","salt":"c2FsdA==","agentX25519Pub":"cHVi","sig":"c2ln","ts":-123456789012345})",
         true},
        {QStringLiteral(R"({"type":"error","code":"device_not_registered","message":"no ~ DEL)") +
             QChar(0x7f) + "\"}",
         true},
        {R"({"type":"session_key_invalidated","reason":"mac_fail"})", true},
        {R"({"type":"upload_ack","uploadId":"u1","seq":3,"enc":{"v":1}})", true},
        {R"({"enc":{"v":null,"alg":null,"nonce":null,"ct":null,"salt":null,"kid":null}})", true},
        {R"({"seq":999999999999999})", true},
        // Declined: the full parser decides.
        {R"({"seq":9999999999999999})", false},
        {R"({"seq":-0})", false},
        {R"({"seq":007})", false},
        {R"({"seq":1.0})", false},
        {R"({"seq":1.5})", false},
        {R"({"seq":1e3})", false},
        {R"({"seq":"7"})", false},
        {R"({"type":7})", false},
        {R"({"type":true})", false},
        {R"({"type":["output"]})", false},
        {R"({"enc":"x"})", false},
        {R"({"enc":{"v":"1"}})", false},
        {R"({"enc":{"ct":5}})", false},
        {R"({"enc":{"extra":1}})", false},
        {R"({"enc":{"v":1,"v":2}})", false},
        {R"({"type":"a","type":"b"})", false},
        {R"({"type":"output","content":"hi"})", false},
        {R"({"type":"out\"put"})", false},
        {R"({"type":"out\u0070ut"})", false},
        {R"({"type":"é"})", false},
        {"{\"type\":\"a\tb\"}", false},
        {R"({"type":"output"} x)", false},
        {R"({"type":"output"}{})", false},
        {R"({"type":"output",})", false},
        {R"({"type" "output"})", false},
        {R"([])", false},
        {R"("output")", false},
        {QString(), false},
        {R"({"type":nul})", false},
        {R"({"type":nullx})", false},
    };
    for (const Case& c : cases)
        expectSameReading(c.text, c.quick);
}

// Typed input's UTF-8 is Qt's, wherever the first non-ASCII unit falls, a surrogate pair
// or a lone surrogate included.
TEST(E2EFastPath, InputUtf8IsQtsAtEveryBreakOfTheAsciiRun) {
    // One sample for each UTF-8 length beyond ASCII: two bytes for U+0080 and é, three for U+2500,
    // four for the surrogate pair. The lone halves have no UTF-8 form of their own, so whatever
    // toUtf8() puts in their place is expected.
    const QList<QString> odd{QStringLiteral("é"),          QString(QChar(0x2500)),
                             QStringLiteral("\U0001F600"), QString(QChar(0xd800)),
                             QString(QChar(0xdc00)),       QString(QChar(0x80))};
    for (qsizetype n : {0, 1, 31, 32, 33, 63, 64, 65, 200})
        for (const QString& tail : odd) {
            // With n = 0 the odd unit comes first; with 32 it directly follows a full block of 32.
            // The text with ASCII on both sides checks that the conversion carries on properly
            // after the break.
            const QString ascii = QString(n, u'k');
            for (const QString& text : {ascii, ascii + tail, ascii + tail + ascii, tail + ascii})
                EXPECT_EQ(e2eUtf8(text), text.toUtf8()) << n;
        }
}

// The envelope's payload decoded while the frame is read, then the rest by the strict
// decoder, gives exactly what the strict decoder gives for the whole text, and the frame
// reads as it does without that: whatever sits in the payload and wherever.
TEST(E2EFastPath, PayloadDecodedOnTheWayGivesTheStrictDecodersBytes) {
    QList<QString> payloads;
    // 24 bytes give 32 characters and 48 give 64, so these sizes and their neighbours end the
    // payload at, before or after a full block, with and without padding.
    for (qsizetype n : {0, 1, 2, 3, 23, 24, 25, 47, 48, 100, 16384})
        payloads << e2eBase64(randomBytes(n, quint32(n) + 7));
    // 3000 bytes divide by 3, so the text has exactly 4000 characters and no padding, and 3999 is
    // its last index.
    const QString longText = e2eBase64(randomBytes(3000, 99));
    // Each of these disturbs the payload differently: a quote ends the string early, a backslash
    // starts an escape, "-" belongs only to the URL alphabet, and 0x141 would look like "A" if
    // narrowed. "=" is wrong except at index 3999, where it is valid padding and the text decodes
    // to 2999 bytes.
    const QList<QChar> spoilers{u'=', u'"',        u'\\',        u'\n',
                                u'-', QChar(0xe9), QChar(0x141), QChar(0)};
    for (qsizetype at : {0, 5, 31, 32, 33, 1000, 3999})
        for (QChar c : spoilers) {
            QString text = longText;
            text[at] = c;
            payloads << text;
        }
    // "\/" is a legal JSON escape, so the characters in the frame and the string they stand for
    // differ here.
    payloads << longText.left(1000) + QStringLiteral("\\/") + longText.mid(1003);
    payloads << longText + QStringLiteral("=");
    for (const QString& ct : payloads) {
        // The nonce follows the payload, so the reading has to find the right place to go on after
        // decoding and still deliver a later field.
        const QString frame = QStringLiteral(R"({"type":"output","seq":1,"enc":{"v":1,"ct":")") +
                              ct + QStringLiteral(R"(","nonce":"AAECAwQFBgcICQoL"}})");
        QByteArray bytes = "left over";
        bool decoded = false;
        auto read = e2eScanSimpleFrameDecodingPayload(frame.toUtf8(), bytes, decoded);
        const std::optional<E2EInboundFrame> plain = e2eScanSimpleFrame(frame.toUtf8());
        ASSERT_EQ(read.has_value(), plain.has_value()) << ct.left(40).toStdString();
        if (!read) {
            EXPECT_FALSE(decoded);
            continue;
        }
        // `whole` stays empty unless the payload was decoded. The comparison with the reference
        // thus works both ways: valid Base64 must be decoded on the way, and a refused one must
        // not be.
        std::optional<QByteArray> whole;
        if (decoded) {
            whole = bytes;
        } else {
            EXPECT_TRUE(bytes.isEmpty());
        }
        EXPECT_EQ(whole, referenceDecode(ct)) << ct.size();
        expectSamePayloadReading(frame, plain);
    }
}

TEST(E2EFastPath, TruncatedAndAlteredFramesNeverReadDifferently) {
    // Goes through each proper prefix, from the empty text up to the frame without its closing
    // brace.
    for (qsizetype n = 0; n < kOutput.size(); ++n)
        expectSameReading(kOutput.left(n));
    const QList<QChar> substitutes{u'"',        u'\\', u'{', u'}', u',', u':',
                                   u' ',        u'\n', u'0', u'-', u'.', u'n',
                                   QChar(0xe9), u'x',  u'[', u'e', u'=', QChar(0)};
    // Each position is tried with a character replaced, one inserted in front of it and one
    // removed. Some results are still valid frames, such as seq 0 in place of 7, and then both
    // readings must give the new value.
    for (qsizetype at = 0; at < kOutput.size(); ++at) {
        for (QChar c : substitutes) {
            QString text = kOutput;
            text[at] = c;
            expectSameReading(text);
            expectSameReading(kOutput.left(at) + c + kOutput.mid(at));
        }
        expectSameReading(kOutput.left(at) + kOutput.mid(at + 1));
    }
}

}  // namespace
}  // namespace varnu
