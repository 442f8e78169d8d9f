// Encodings, envelope and frame coding, additional data and the stateless crypto.
#include <gtest/gtest.h>

#include <QByteArrayList>

#include "e2e/E2EAAD.h"
#include "e2e/E2ECrypto.h"
#include "e2e/E2EEncoding.h"
#include "e2e/E2EFrames.h"
#include "e2e/EncBlock.h"
#include "platform/Crypto.h"
#include "platform/Diagnostics.h"
#include "support/E2EVectors.h"

namespace varnu {
namespace {

TEST(E2EEncoding, Hex) {
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(e2eHexLowercase(QByteArray("\x00\xff", 2)), "00ff");
    EXPECT_EQ(e2eHexLowercase(QByteArray()), "");
    EXPECT_EQ(e2eHex(u"aBcD"), QByteArray("\xab\xcd"));
    // Empty text is valid and gives empty bytes; nullopt is kept for text that isn't hex.
    EXPECT_EQ(e2eHex(u""), QByteArray());
    EXPECT_EQ(e2eHex(u"abc"), std::nullopt);
    EXPECT_EQ(e2eHex(u"zz"), std::nullopt);
    EXPECT_EQ(e2eHex(u"é0"), std::nullopt);  // three UTF-8 bytes: odd
}

TEST(E2EEncoding, StrictStandardBase64) {
    EXPECT_EQ(e2eBase64Decode(u"QUJD"), QByteArray("ABC"));
    EXPECT_EQ(e2eBase64Decode(u"QQ=="), QByteArray("A"));
    EXPECT_EQ(e2eBase64Decode(u""), QByteArray());
    // These cover missing padding, too much of it, padding at the start or in the middle, white
    // space, and "-" and "_" from the URL alphabet. A trailing line break alone is enough for a
    // refusal, so callers must strip it themselves.
    for (const char16_t* bad : {u"QQ", u"QQ=", u"Q===", u"QQ==QQ==", u"Q Q=", u"QQ\n==", u"QU-D",
                                u"QU_D", u"=QQQ", u"QUJD\n"})
        EXPECT_EQ(e2eBase64Decode(bad), std::nullopt) << QString::fromUtf16(bad).toStdString();
    // The three characters stand for 62, 63 and 60, or 111110 111111 111100 in bits. The first
    // sixteen bits are fb ff and the last two are dropped. Decoding takes the text with or without
    // "=", while encoding writes none.
    EXPECT_EQ(e2eBase64URLDecode(u"-_8"), QByteArray("\xfb\xff", 2));
    EXPECT_EQ(e2eBase64URLDecode(u"-_8="), QByteArray("\xfb\xff", 2));
    EXPECT_EQ(e2eBase64URL(QByteArray("\xfb\xff", 2)), "-_8");
}

TEST(E2EEncoding, GroupedFingerprint) {
    const QString fp = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const QString grouped = E2EFingerprint::grouped(fp);
    // 64 digits, plus two lines with three double spaces each (12), plus one line break make 77.
    EXPECT_EQ(grouped.size(), 77);
    EXPECT_EQ(grouped,
              "01234567  89abcdef  01234567  89abcdef\n"
              "01234567  89abcdef  01234567  89abcdef");
    // Only a text of exactly 64 characters is grouped. One shorter or longer comes back unchanged,
    // so a malformed fingerprint is still shown in full.
    EXPECT_EQ(E2EFingerprint::grouped(fp.left(63)), fp.left(63));
    EXPECT_EQ(E2EFingerprint::grouped(fp + "0"), fp + "0");
}

TEST(E2EEncoding, LogLineIsOnePrefixedLine) {
    QByteArrayList lines;
    // The sink holds a reference to the local list, so it must be removed again before the test
    // returns; later log lines would otherwise write to a dead object.
    Diagnostics::setSink([&](const QByteArray& l) { lines << l; });
    E2ELog::note("x");
    Diagnostics::setSink({});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "[varnu/e2e] x\n");
    // The prefix with its space takes 12 bytes, and "x" and the line break bring it to 14.
    EXPECT_EQ(lines[0].size(), 14);
}

TEST(EncBlock, EncodesAllSixKeysInOrder) {
    EncBlock b{1, EncBlock::kAlgorithm, "bm9uY2Vub25jZW5v", "Y3Q=", "", "uxYcfvKjpkc="};
    // The text is compared byte for byte, so key order is part of the contract, and an empty salt
    // is written out instead of being left away.
    EXPECT_EQ(b.toJsonText(), R"({"v":1,"alg":"x25519-hkdf-aes256gcm","nonce":"bm9uY2Vub25jZW5v",)"
                              R"("ct":"Y3Q=","salt":"","kid":"uxYcfvKjpkc="})");
    EXPECT_EQ(EncBlock::fromJson(QJsonDocument::fromJson(b.toJsonText()).object()), b);
}

TEST(EncBlock, DecodesAnySubsetAndRefusesWrongTypes) {
    auto decode = [](const char* json) {
        return EncBlock::fromJson(QJsonDocument::fromJson(json).object());
    };
    EXPECT_EQ(decode("{}"), EncBlock{});
    // Null counts as absent and leaves the default, 0 or an empty string. The payload is kept as
    // text here and isn't decoded.
    EXPECT_EQ(decode(R"({"v":null,"ct":"abc="})"), (EncBlock{0, "", "", "abc=", "", ""}));
    EXPECT_EQ(decode(R"({"v":"1"})"), std::nullopt);
    // A fraction is refused and not rounded. Any field of the wrong type makes the whole block
    // fail.
    EXPECT_EQ(decode(R"({"v":1.5})"), std::nullopt);
    EXPECT_EQ(decode(R"({"kid":7})"), std::nullopt);
    // An unknown version, a foreign algorithm and extra keys all get through, so successful
    // decoding says nothing about whether the block can be opened.
    EXPECT_EQ(decode(R"({"v":2,"alg":"other","extra":true})"),
              (EncBlock{2, "other", "", "", "", ""}));
}

TEST(E2EFrames, InboundFramesDecodeLeniently) {
    using F = E2EInboundFrame;
    const auto output = F::decode(R"({"type":"output"})");
    ASSERT_TRUE(output);
    EXPECT_EQ(output->type, "output");
    EXPECT_FALSE(output->enc);
    EXPECT_FALSE(output->seq);
    // A missing type becomes an empty string, not a failure, unlike a type that is a number, which
    // is refused below.
    EXPECT_EQ(F::decode(R"({"seq":1})")->type, "");
    // The magnitude is 2^53 + 1, which a double can't hold; reading it by way of a double would
    // give ...992.
    EXPECT_EQ(F::decode(R"({"type":"session_key","ts":-9007199254740993})")->ts,
              qint64(-9007199254740993LL));
    EXPECT_EQ(F::decode(R"({"type":"session_key","ts":1.5})"), std::nullopt);
    // A bad envelope spoils the entire frame; it isn't dropped so that the rest can be used.
    EXPECT_EQ(F::decode(R"({"type":"output","enc":{"v":"1"}})"), std::nullopt);
    EXPECT_EQ(F::decode(R"({"type":"output","enc":"x"})"), std::nullopt);
    EXPECT_EQ(F::decode(R"({"type":3})"), std::nullopt);
    EXPECT_EQ(F::decode("[]"), std::nullopt);
    EXPECT_EQ(F::decode("nope"), std::nullopt);
    const auto full = F::decode(R"({"type":"upload_ack","uploadId":"u","code":null,"seq":4,)"
                                R"("enc":{},"unknown":[1]})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->uploadId, "u");
    // Null in an optional field reads as absent, but an empty envelope object is a present block
    // with default values. That differs from the frame without "enc" above, where the optional is
    // empty.
    EXPECT_EQ(full->code, std::nullopt);
    EXPECT_EQ(full->enc, EncBlock{});
}

TEST(E2EFrames, OutboundFramesAndPayloads) {
    // "/" and "+" must stay as they are; escaping the slash would be legal JSON but another text.
    EXPECT_EQ((E2EHelloFrame{"a=", "b/+="}.toJsonText()),
              R"({"type":"hello","deviceKid":"a=","devicePubB64":"b/+="})");
    // The expected value is a raw string, so its \" and \n are two-character escapes in the JSON
    // and not a real quote and line break.
    EXPECT_EQ((E2EUploadBeginPayload{"we\"ird\n.txt", 12}.toJsonText()),
              R"({"filename":"we\"ird\n.txt","size":12})");
    EXPECT_EQ(E2EUploadAckPayload::decode("{}"), E2EUploadAckPayload{});
    EXPECT_EQ(E2EUploadAckPayload::decode(R"({"path":1})"), std::nullopt);
}

TEST(E2EFrames, InvalidationReasonsMatchExactly) {
    using R = E2EInvalidationReason;
    EXPECT_EQ(e2eInvalidationReason(QString("mac_fail")), R::macFail);
    EXPECT_EQ(e2eInvalidationReason(QString("unknown_kid")), R::unknownKid);
    EXPECT_EQ(e2eInvalidationReason(QString("salt_drift")), R::saltDrift);
    // Matching is case-sensitive, and both an unfamiliar reason and a missing one fall back to
    // unknown.
    EXPECT_EQ(e2eInvalidationReason(QString("Mac_Fail")), R::unknown);
    EXPECT_EQ(e2eInvalidationReason(std::nullopt), R::unknown);
    EXPECT_EQ(e2eInvalidationReasonRaw(R::saltDrift), "salt_drift");
}

TEST(E2EAAD, MatchesTheVectorTexts) {
    for (const QJsonValue& v : test::e2eVectors()["aad"].toArray()) {
        const QJsonObject o = v.toObject();
        // The two builders take the key id and the workspace in opposite order. All of these are
        // strings, so swapped arguments would compile and only this comparison would show it.
        const QString built =
            o["direction"].toString() == "out"
                ? E2EAAD::clientToAgent(o["kidHex"].toString(), o["workspaceId"].toString(),
                                        o["type"].toString(), o["seq"].toInteger())
                : E2EAAD::agentToClient(o["workspaceId"].toString(), o["kidHex"].toString(),
                                        o["type"].toString(), o["seq"].toInteger());
        EXPECT_EQ(built, o["text"].toString());
    }
    // The sequence number comes last, in decimal after a "|".
    EXPECT_TRUE(E2EAAD::clientToAgent("k", "w", "t", 12).endsWith("|12"));
    EXPECT_EQ(E2EAAD::bytes("é"), QByteArray("\xc3\xa9"));
}

TEST(E2ECrypto, DeriveMatchesTheVectors) {
    for (const QJsonValue& v : test::e2eVectors()["derivations"].toArray()) {
        const QJsonObject o = v.toObject();
        // The workspace id is an input of the derivation beside the two keys and the salt, so the
        // same keys give each workspace its own session key.
        EXPECT_EQ(E2ECrypto::derive(test::fromHex(o["privateKey"]), test::fromHex(o["peerPublic"]),
                                    test::fromHex(o["salt"]), o["workspaceId"].toString()),
                  test::fromHex(o["key"]))
            << o["workspaceId"].toString().toStdString();
    }
}

TEST(E2ECrypto, DeriveRefusesPeerKeysOfTheWrongLength) {
    const QByteArray priv = Crypto::x25519GeneratePrivateKey();
    // One byte too short and one too long, around the 32 bytes of an X25519 key. FAIL() catches
    // the case in which nothing is thrown.
    for (int size : {31, 33}) {
        try {
            E2ECrypto::derive(priv, QByteArray(size, 9), QByteArray(32, 1), "w");
            FAIL();
        } catch (const E2ECryptoError& e) {
            EXPECT_EQ(e.code(), E2ECryptoError::Code::malformed);
        }
    }
    // 32 zero bytes have the right length, so the refusal has to come from something other than
    // the length check.
    EXPECT_THROW(E2ECrypto::derive(priv, QByteArray(32, 0), QByteArray(32, 1), "w"), CryptoError);
}

TEST(E2ECrypto, OpenChecksSizesThenAuthenticates) {
    const QByteArray key = Crypto::randomBytes(32);
    const QByteArray nonce = Crypto::randomBytes(12);
    // The sealed form is the ciphertext followed by a 16-byte tag, 18 bytes for "hi". The nonce
    // isn't part of it and must travel separately.
    const QByteArray sealed = E2ECrypto::seal("hi", key, nonce, "aad");
    EXPECT_EQ(E2ECrypto::open(sealed, key, nonce, "aad"), "hi");
    for (const QByteArray& n : {nonce.left(11), nonce + "x"})
        EXPECT_THROW(E2ECrypto::open(sealed, key, n, "aad"), E2ECryptoError);
    // 15 bytes can't even hold the tag, so this is an error of size and not of authentication.
    EXPECT_THROW(E2ECrypto::open(sealed.left(15), key, nonce, "aad"), E2ECryptoError);
    // Only the last letter of the additional data differs. Sizes are all right, so the failure has
    // its own exception type, which callers can tell from malformed input.
    EXPECT_THROW(E2ECrypto::open(sealed, key, nonce, "aae"), CryptoAuthenticationError);
    // The tag alone is an empty plaintext, not a malformed one.
    const QByteArray empty = E2ECrypto::seal({}, key, nonce, "aad");
    // No plaintext plus the 16-byte tag. The lower limit for open() is therefore 16 bytes, not 17.
    EXPECT_EQ(empty.size(), 16);
    EXPECT_EQ(E2ECrypto::open(empty, key, nonce, "aad"), QByteArray());
}

}  // namespace
}  // namespace varnu
