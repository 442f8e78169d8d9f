/*
 * Feeds frame texts to an encrypted session and checks what comes back from receive, which states
 * it publishes and which frames it wants sent. The harness supplies the session, a simulated agent
 * holding the other end of the key, a manual clock and the captured log lines. States and outbound
 * frames pile up until takeStates or takeOutbound empties them, so tests drain the handshake first
 * and then assert on what their own steps added. Later tests cover the two failure counters:
 * frames that do not open, measured over ten seconds, and seals that fail in a row.
 */
#include <gtest/gtest.h>

#include "e2e/E2EAAD.h"
#include "e2e/E2ECrypto.h"
#include "e2e/E2EEncoding.h"
#include "e2e/EncryptionDriver.h"
#include "platform/Crypto.h"
#include "support/E2ESessionHarness.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::E2ESessionHarness;
using test::jsonText;
using ChannelState = E2EChannelState;

// Both optionals are dereferenced unchecked, so the text must decode and must carry an envelope.
EncBlock encOf(const QString& frameText) {
    const auto frame = E2EInboundFrame::decode(frameText.toUtf8());
    return *frame->enc;
}

// The sequence number sits beside the envelope, not inside it, so a test can pair one envelope
// with any number. An empty seq leaves the key out of the frame altogether.
QString outputFrame(const EncBlock& enc, std::optional<qint64> seq) {
    QJsonObject o{{"type", "output"}, {"enc", enc.toJson()}};
    if (seq)
        o.insert("seq", *seq);
    return jsonText(o);
}

TEST(E2ESessionTraffic, FramesThatAreNotTheChannelsPassThroughUntouched) {
    E2ESessionHarness h;
    h.connect();
    h.session->takeStates();
    // Near misses as well as foreign frames: a known type whose seq is a string, a session_key
    // lacking its fields, an envelope whose version is a string, an upload_ack with no envelope,
    // and an error code that is not about the device.
    const char* frames[] = {
        "not json",
        "[1,2]",
        R"({"type":"output","seq":"4","enc":{}})",
        R"({"type":"session_key","ts":1.5})",
        R"({"type":"output","enc":{"v":"1"}})",
        R"({"type":"attached","initialContent":"x"})",
        R"({"type":"upload_ack","uploadId":"u1"})",
        R"({"type":"error","code":"workspace_gone"})",
        R"({"seq":3})",
    };
    for (const char* f : frames)
        EXPECT_EQ(h.session->receive(QString::fromUtf8(f)), E2EInbound::passthrough()) << f;
    EXPECT_TRUE(h.session->takeStates().isEmpty());
    EXPECT_TRUE(h.session->isReady());
}

// A live session offers its driver only the types EncryptionDriver::reads names; every other
// type must pass the channel untouched, even with a sealed envelope the key would open.
TEST(E2ESessionTraffic, OnlyTheTypesADriverReadsAreTheChannels) {
    E2ESessionHarness h;
    h.connect();
    h.session->takeStates();
    const QString sealed = h.agent.sealOutput("hi");
    const EncBlock enc = encOf(sealed);
    for (const char* type : {"attached", "snapshot", "pong", "transcript_page", "transcript_events",
                             "transcript_state", "something_new"}) {
        EXPECT_FALSE(EncryptionDriver::reads(type)) << type;
        const QJsonObject frame{{"type", type}, {"enc", enc.toJson()}, {"seq", 0}};
        EXPECT_EQ(h.session->receive(jsonText(frame)), E2EInbound::passthrough()) << type;
    }
    for (const char* type : {"output", "session_key", "session_key_invalidated",
                             "session_key_refused", "error", "upload_ack"})
        EXPECT_TRUE(EncryptionDriver::reads(type)) << type;
    // The same envelope in its original output frame is taken by the channel, so the results in
    // the loop above come from the type and not from a bad envelope.
    EXPECT_NE(h.session->receive(sealed), E2EInbound::passthrough());
    EXPECT_TRUE(h.session->takeStates().isEmpty());
}

TEST(E2ESessionTraffic, RefusalsAndRejectedDevicesFailTheChannelAndStillPassThrough) {
    struct Case {
        QJsonObject frame;
        E2EBlock block;
    };
    // Without a reason field the refusal is recorded as "agent_error" with no message; when both
    // fields are present they are carried into the block unchanged.
    const Case cases[] = {
        {{{"type", "session_key_refused"}}, E2EBlock::sessionKeyRefused("agent_error", {})},
        {{{"type", "session_key_refused"}, {"reason", "no_live_session"}, {"message", "gone"}},
         E2EBlock::sessionKeyRefused("no_live_session", QString("gone"))},
        {{{"type", "error"}, {"code", "device_not_registered"}},
         E2EBlock::of(E2EBlock::Kind::deviceRejected)},
    };
    for (const Case& c : cases) {
        // A fresh harness for each case, because the previous one ends with its channel failed.
        E2ESessionHarness h;
        h.connect();
        EXPECT_EQ(h.session->receive(jsonText(c.frame)), E2EInbound::passthrough());
        EXPECT_EQ(h.session->currentState(), ChannelState::failed(c.block));
        EXPECT_FALSE(h.session->isReady());
    }
}

TEST(E2ESessionTraffic, OutputFromTheAgentOpensWithTheInboundData) {
    E2ESessionHarness h;
    h.connect();
    // sealOutput numbers the agent's frames itself, starting at 1, and the session must rebuild
    // the same additional data from the frame's seq for the tag to verify.
    EXPECT_EQ(h.session->receive(h.agent.sealOutput("$ ls\r\n")), E2EInbound::output("$ ls\r\n"));
    // An empty chunk is its tag alone and opens to nothing.
    EXPECT_EQ(h.session->receive(h.agent.sealOutput({})), E2EInbound::output({}));
    // Once the workspace is encrypted, output without an envelope is refused instead of being
    // handed on as it stands. The text "plain" does not appear in the result.
    EXPECT_EQ(h.session->receive(jsonText({{"type", "output"}, {"content", "plain"}})),
              E2EInbound::dropped("cleartext output frame on an encrypted workspace"));
}

TEST(E2ESessionTraffic, InputIsSealedWithTheOutboundDataOfTheVectors) {
    E2ESessionHarness h;
    h.session->socketOpened();
    // The fixed key frame from the test vectors replaces the simulated agent here, so the session
    // key is known in advance and can be used directly below.
    h.session->receive(jsonText(test::vectorSessionKeyFrame()));
    h.session->takeOutbound();
    h.session->sendInput("ls -la\n");
    const QStringList out = h.session->takeOutbound();
    ASSERT_EQ(out.size(), 1);
    const auto frame = E2EInboundFrame::decode(out[0].toUtf8());
    ASSERT_TRUE(frame && frame->enc);
    EXPECT_EQ(frame->type, "input");
    EXPECT_EQ(frame->seq, 1);
    const EncBlock& enc = *frame->enc;
    EXPECT_EQ(enc.v, 1);
    EXPECT_EQ(enc.alg, "x25519-hkdf-aes256gcm");
    EXPECT_EQ(enc.salt, "");
    EXPECT_EQ(enc.kid, test::vectorIdentity().kidB64);
    // The assertion on the type guards against the vector list being reordered, which would
    // otherwise show up only as an unexplained authentication failure further down.
    const QJsonObject aad = test::e2eVectors()["aad"].toArray()[0].toObject();
    ASSERT_EQ(aad["type"].toString(), "workspace.input");
    const QByteArray key =
        test::fromHex(test::e2eVectors()["sessionKeys"].toArray()[0].toObject()["sessionKey"]);
    // The nonce is new on each seal, so the ciphertext cannot be compared with a stored one.
    // Opening it with the vector's key and additional data proves the same thing: a single
    // differing byte in either would fail the tag.
    EXPECT_EQ(Crypto::aes256GcmOpen(key, *e2eBase64Decode(enc.nonce), *e2eBase64Decode(enc.ct),
                                    aad["text"].toString().toUtf8()),
              QByteArray("ls -la\n"));
}

TEST(E2ESessionTraffic, SealedTrafficRoundTripsWithTheAgentInBothDirections) {
    E2ESessionHarness h;
    h.connect();
    // The empty string is sent too and uses up a number, hence three inputs numbered 1 to 3.
    for (const char* typed : {"echo hi\r", "ü", ""})
        h.session->sendInput(QString::fromUtf8(typed));
    h.pump();
    EXPECT_EQ(h.agent.inputs, (QList<QByteArray>{"echo hi\r", "ü", ""}));
    EXPECT_EQ(h.agent.inputSeqs, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(h.agent.openFailures, 0);
    EXPECT_EQ(h.session->receive(h.agent.sealOutput("hi\r\n")), E2EInbound::output("hi\r\n"));
}

// The typed-input frame is written in one go, Base64 and all; it must be exactly the text
// the frame record writes for the same envelope.
TEST(E2ESessionTraffic, TheInputFrameIsTheRecordsTextForItsEnvelope) {
    E2ESessionHarness h;
    h.connect();
    // Incremented before each call, so the three frames carry 42, 43 and 44; the caller chooses
    // the number here, not the session.
    qint64 seq = 41;
    for (const QByteArray& typed : {QByteArray(), QByteArray("ls\r"), QByteArray(16384, 'z')}) {
        const QByteArray frame = h.session->sealedInputFrame(typed, ++seq);
        const auto decoded = E2EInboundFrame::decode(frame);
        ASSERT_TRUE(decoded && decoded->enc);
        // Sealing again would give another nonce and another text, so the frame's own envelope is
        // decoded and written out through the record for the comparison.
        EXPECT_EQ(frame, (E2ESealedInputFrame{*decoded->enc, seq}.toJsonText()));
        EXPECT_EQ(h.agent.handleClientFrame(QString::fromUtf8(frame)), QStringList());
    }
    EXPECT_EQ(h.agent.inputs, (QList<QByteArray>{QByteArray(), "ls\r", QByteArray(16384, 'z')}));
    EXPECT_EQ(h.agent.openFailures, 0);
}

// The cipher is set up once per key: a new key, after the agent dropped the old one or after
// a reconnect, seals and opens under the new key only.
TEST(E2ESessionTraffic, EveryNewKeyReplacesTheCipherInBothDirections) {
    E2ESessionHarness h;
    h.connect();
    // Sealed now but held back until the key has been replaced, to stand for a frame that arrives
    // late.
    const QString underFirstKey = h.agent.sealOutput("old");
    h.session->sendInput("a");
    h.pump();

    // The invalidation makes the session ask for a new key; the pump that follows carries the
    // request to the agent and the answer back, after which the channel is ready again.
    h.session->receive(h.agent.invalidate("mac_fail"));
    h.pump();
    ASSERT_TRUE(h.session->isReady());
    h.session->sendInput("b");
    h.pump();
    EXPECT_EQ(h.session->receive(h.agent.sealOutput("new")), E2EInbound::output("new"));
    EXPECT_NE(h.session->receive(underFirstKey), E2EInbound::output("old"));

    // Second way to a new key: the socket closes and a whole new handshake runs. That openFailures
    // stays at 0 at the end shows each input was sealed under the key the agent held at that
    // moment.
    h.session->socketClosed();
    h.connect();
    h.session->sendInput("c");
    h.pump();
    EXPECT_EQ(h.session->receive(h.agent.sealOutput("again")), E2EInbound::output("again"));
    EXPECT_EQ(h.agent.inputs, (QList<QByteArray>{"a", "b", "c"}));
    EXPECT_EQ(h.agent.openFailures, 0);
}

// Every tampered field is refused with its own error and counted against the budget.
TEST(E2ESessionTraffic, TamperedEnvelopesAreRefusedAndCounted) {
    E2ESessionHarness h;
    h.connect();
    const EncBlock good = encOf(h.agent.sealOutput("secret"));  // sealed under seq 1
    // Flips the lowest bit of one decoded byte and encodes the result again. The text stays valid
    // Base64 of the same length, so the envelope passes the format checks and fails at
    // authentication instead.
    auto flip = [](const QString& b64, int at) {
        QByteArray bytes = *e2eBase64Decode(b64);
        bytes[at] = char(bytes[at] ^ 0x01);
        return e2eBase64(bytes);
    };
    struct Case {
        const char* name;
        EncBlock enc;
        qint64 seq;
        std::optional<E2ECryptoError::Code> code;  // else the library's authentication error
    };
    std::vector<Case> cases;
    EncBlock e = good;
    e.v = 2;
    cases.push_back({"version", e, 1, E2ECryptoError::Code::unsupportedEnvelope});
    e = good;
    e.alg = "x25519-hkdf-chacha";
    cases.push_back({"algorithm", e, 1, E2ECryptoError::Code::unsupportedEnvelope});
    e = good;
    // Eleven bytes, one fewer than the 12 that the GCM nonce takes.
    e.nonce = e2eBase64(QByteArray(11, 1));
    cases.push_back({"short nonce", e, 1, E2ECryptoError::Code::malformed});
    e = good;
    // The decoder must be strict: if it skipped the blank, the nonce would be the right one and
    // the envelope would open.
    e.nonce = good.nonce + " ";
    cases.push_back({"nonce with a blank", e, 1, E2ECryptoError::Code::malformed});
    e = good;
    // Fifteen bytes cannot hold even the 16-byte tag, so this is refused as malformed before any
    // decryption is tried.
    e.ct = e2eBase64(QByteArray(15, 1));
    cases.push_back({"ct shorter than the tag", e, 1, E2ECryptoError::Code::malformed});
    e = good;
    e.nonce = flip(good.nonce, 0);
    cases.push_back({"nonce bit", e, 1, {}});
    e = good;
    e.ct = flip(good.ct, 0);
    cases.push_back({"ciphertext bit", e, 1, {}});
    e = good;
    // The tag follows the ciphertext: "secret" gives 6 + 16 = 22 bytes, so index 21 is the tag's
    // last byte.
    e.ct = flip(good.ct, int(e2eBase64Decode(good.ct)->size()) - 1);
    cases.push_back({"tag bit", e, 1, {}});
    // The envelope is intact, but it was sealed under seq 1. The number is part of the
    // authenticated data, so presenting it as 2 fails like a forged tag.
    cases.push_back({"another seq", good, 2, {}});

    int counted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling open directly shows which error was raised, which receive hides behind a dropped
        // result. These direct calls do not add to the failure count, as the total in the last log
        // line shows.
        try {
            h.session->open(c.enc, E2EAAD::kOutputChunk, c.seq);
            ADD_FAILURE() << "opened";
        } catch (const E2ECryptoError& error) {
            EXPECT_EQ(c.code, error.code());
        } catch (const CryptoAuthenticationError&) {
            EXPECT_EQ(c.code, std::nullopt);
        }
        // Through the socket each is a dropped chunk that counts.
        h.clock.advance(3s);
        const E2EInbound result = h.session->receive(outputFrame(c.enc, c.seq));
        EXPECT_EQ(result, E2EInbound::dropped(QString("output chunk seq %1").arg(c.seq)));
        ++counted;
        // Within any 10 s at most four fall: the fifth would fail the channel.
        EXPECT_TRUE(h.session->isReady());
    }
    EXPECT_EQ(h.lines.last(),
              "[varnu/e2e] could not open output chunk seq 2 (4 in the last 10s)\n");
    // The refusals leave the key and the channel usable: the untouched envelope still opens under
    // its own number.
    EXPECT_EQ(h.session->receive(outputFrame(good, 1)), E2EInbound::output("secret"));
}

TEST(E2ESessionTraffic, FiveUnopenableFramesWithin10SecondsFailTheChannel) {
    E2ESessionHarness h;
    h.connect();
    const EncBlock good = encOf(h.agent.sealOutput("x"));
    // The envelope belongs to seq 1, so each attempt under 4 fails authentication. All four happen
    // at the same clock time, one short of the limit.
    for (int i = 0; i < 4; ++i)
        h.session->receive(outputFrame(good, 4));
    EXPECT_EQ(h.lines.first(),
              "[varnu/e2e] could not open output chunk seq 4 (1 in the last 10s)\n");
    EXPECT_TRUE(h.session->isReady());
    h.clock.advance(10s);  // exactly 10 s old still counts
    h.session->receive(outputFrame(good, 4));
    EXPECT_EQ(h.session->currentState(),
              ChannelState::failed(E2EBlock::of(E2EBlock::Kind::channelUnusable)));
}

TEST(E2ESessionTraffic, ASuccessfulOpenEmptiesTheFailureList) {
    E2ESessionHarness h;
    h.connect();
    const EncBlock good = encOf(h.agent.sealOutput("x"));
    for (int i = 0; i < 4; ++i)
        h.session->receive(outputFrame(good, 9));
    // The envelope under its real number opens and clears the four failures. Without that, the
    // first failure of the next loop would be the fifth and would fail the channel.
    h.session->receive(outputFrame(good, 1));
    for (int i = 0; i < 4; ++i)
        h.session->receive(outputFrame(good, 9));
    EXPECT_TRUE(h.session->isReady());
}

TEST(E2ESessionTraffic, OutputBeforeAnyKeyIsDroppedButNeverFailsTheChannel) {
    E2ESessionHarness h;
    // The agent does not answer the hello, so the session stays in its first handshake attempt
    // without a key.
    h.agent.silent = true;
    h.session->socketOpened();
    EncBlock enc;
    enc.v = 1;
    enc.alg = EncBlock::kAlgorithm;
    // Eight is past the limit of five: drops that happen for want of a key must not count, or
    // output arriving early would end the handshake.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h.session->receive(outputFrame(enc, 7)),
                  E2EInbound::dropped("output chunk seq 7"));
    EXPECT_EQ(h.session->currentState(), ChannelState::handshaking(1));
    // And the version check comes before the key check.
    enc.v = 2;
    try {
        h.session->open(enc, E2EAAD::kOutputChunk, 0);
        FAIL();
    } catch (const E2ECryptoError& e) {
        EXPECT_EQ(e.code(), E2ECryptoError::Code::unsupportedEnvelope);
    }
}

TEST(E2ESessionTraffic, UploadAcknowledgementsBecomeReceipts) {
    E2ESessionHarness h;
    h.connect();
    // The outer frame gives the upload id, while the sealed JSON gives either the two paths or the
    // error. The last field of the receipt marks one whose contents could not be read.
    EXPECT_EQ(h.session->receive(
                  h.agent.sealUploadAck("u1", R"({"path":"/srv/a.txt","relPath":"a.txt"})")),
              E2EInbound::uploadAck({"u1", QString("/srv/a.txt"), QString("a.txt"), {}, false}));
    EXPECT_EQ(h.session->receive(h.agent.sealUploadAck("u2", R"({"error":"disk full"})")),
              E2EInbound::uploadAck({"u2", {}, {}, QString("disk full"), false}));
    // Opens, but the plaintext is not an object: unreadable, and one failure noted.
    EXPECT_EQ(h.session->receive(h.agent.sealUploadAck("u3", "[]")),
              E2EInbound::uploadAck({"u3", {}, {}, {}, true}));
    // The agent numbers its sealed frames in one run, so the third acknowledgement is seq 3. The
    // count is 1 because the first two opened.
    EXPECT_EQ(h.lines.last(), "[varnu/e2e] could not open upload ack seq 3 (1 in the last 10s)\n");
    // Unopenable, without an upload id.
    const QJsonObject broken{{"type", "upload_ack"},
                             {"seq", 4},
                             {"enc", QJsonObject{{"v", 1}, {"alg", EncBlock::kAlgorithm}}}};
    // An acknowledgement that cannot be opened still yields a receipt, not a dropped frame; the
    // missing id becomes an empty string.
    EXPECT_EQ(h.session->receive(jsonText(broken)), E2EInbound::uploadAck({"", {}, {}, {}, true}));
}

TEST(E2ESessionTraffic, InputHeldWithoutAKeyIsPublishedAbove2048BytesAndFlushedInOrder) {
    E2ESessionHarness h;
    h.agent.silent = true;
    h.session->socketOpened();
    h.session->takeStates();
    h.session->takeOutbound();
    // One byte per call, so the number of calls equals the number of bytes held. The letters
    // repeat after 26, which lets the order be checked later.
    for (int i = 0; i < 3000; ++i)
        h.session->sendInput(QString(QChar(u'a' + i % 26)));
    const QList<ChannelState> states = h.session->takeStates();
    // Nothing is published up to and including 2048 bytes; from 2049 on each keystroke publishes
    // the new total, giving 3000 - 2048 = 952 states.
    ASSERT_EQ(states.size(), 3000 - 2048);
    EXPECT_EQ(states.first(), ChannelState::holdingInput(2049));
    EXPECT_EQ(states.last(), ChannelState::holdingInput(3000));

    h.agent.silent = false;
    h.session->socketOpened();  // a fresh hello, answered
    h.pump();
    ASSERT_EQ(h.agent.inputs.size(), 3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(h.agent.inputSeqs[i], i + 1);
    // 27 % 26 = 1, the second letter.
    EXPECT_EQ(h.agent.inputs[27], "b");
    // The held bytes survive the second hello, and flushing them publishes no shrinking
    // holdingInput totals on the way to ready.
    EXPECT_EQ(h.session->takeStates(),
              (QList<ChannelState>{ChannelState::handshaking(1), ChannelState::ready()}));
    EXPECT_EQ(h.session->queuedBytes(), 0);
}

TEST(E2ESessionTraffic, InputTypedWhileFailedIsDroppedWithoutATrace) {
    E2ESessionHarness h;
    h.connect();
    // A refusal puts the channel in its failed state. Input typed from here on is discarded,
    // unlike input typed while a key is still awaited, which is held for the flush.
    h.session->receive(jsonText({{"type", "session_key_refused"}, {"reason", "not_e2e"}}));
    h.session->takeOutbound();
    h.session->sendInput("rm -rf");
    EXPECT_TRUE(h.session->takeOutbound().isEmpty());
    EXPECT_EQ(h.session->queuedBytes(), 0);
}

TEST(E2ESessionTraffic, SealingUsesAFreshNonceAndAddsTheTag) {
    E2ESessionHarness h;
    h.connect();
    const EncBlock a = h.session->seal("same", E2EAAD::kInput, 1);
    const EncBlock b = h.session->seal("same", E2EAAD::kInput, 1);
    EXPECT_NE(a.nonce, b.nonce);
    // Sixteen Base64 characters are exactly 12 bytes, with no padding.
    EXPECT_EQ(a.nonce.size(), 16);
    EXPECT_EQ(e2eBase64Decode(a.ct)->size(), 4 + 16);
    EXPECT_EQ(a.kid.size(), 12);
    // Closing the socket takes the key away, and seal then throws; holding input for later is done
    // by sendInput, not by seal.
    h.session->socketClosed();
    EXPECT_THROW(h.session->seal("x", E2EAAD::kInput, 1), E2ECryptoError);
}

// A session whose sealing fails on demand.
class FlakySession : public E2ESession {
public:
    using E2ESession::E2ESession;
    // How many of the coming seals are to throw; each failure uses one up.
    int failures = 0;

protected:
    QByteArray sealPayload(const QByteArray& key, const QByteArray& nonce,
                           const QByteArray& plaintext, const QByteArray& aad) const override {
        if (failures > 0) {
            // The overridden hook is const, so the countdown has to cast that away. This is well
            // defined as long as the session object itself is not declared const.
            --const_cast<FlakySession*>(this)->failures;
            throw CryptoError("sealing failed");
        }
        return E2ESession::sealPayload(key, nonce, plaintext, aad);
    }
};

TEST(E2ESessionTraffic, TwoSealFailuresInARowFailTheChannel) {
    E2ESessionHarness h;
    const HostKeyIdentity host = test::vectorHostKey();
    // Built by hand because the harness's own session is not a FlakySession. It uses the vector
    // identity and host key so that the vector key frame is accepted, and shares the harness
    // clock.
    FlakySession session(E2ESessionHarness::kWorkspace, test::vectorIdentity(), host.fingerprint,
                         host, h.clock);
    session.socketOpened();
    session.receive(jsonText(test::vectorSessionKeyFrame()));
    session.takeStates();
    session.takeOutbound();

    session.failures = 1;
    session.sendInput("a");  // lost
    session.sendInput("b");  // a success resets the count
    session.failures = 1;
    session.sendInput("c");
    EXPECT_TRUE(session.isReady());
    EXPECT_TRUE(h.lines.contains("[varnu/e2e] input seal failed (1 consecutive)\n"));
    // "c" already left the count at 1, so "d" makes it 2 and fails the channel. "e" then meets a
    // failed channel and is discarded before sealing, which is why the log stops at 2.
    session.failures = 2;
    session.sendInput("d");
    session.sendInput("e");
    EXPECT_EQ(
        session.takeStates(),
        QList<ChannelState>{ChannelState::failed(E2EBlock::of(E2EBlock::Kind::cryptoFailing))});
    EXPECT_TRUE(h.lines.contains("[varnu/e2e] input seal failed (2 consecutive)\n"));
    // Only "b" made it out, with the number after the lost "a".
    const QStringList out = session.takeOutbound();
    ASSERT_EQ(out.size(), 1);
    // A number is spent even when sealing fails: "a" used 1 and was lost, so "b" carries 2.
    EXPECT_EQ(E2EInboundFrame::decode(out[0].toUtf8())->seq, 2);
}

TEST(E2ESessionTraffic, AFailureWhileFlushingHeldInputLeavesTheChannelFailedNotReady) {
    E2ESessionHarness h;
    const HostKeyIdentity host = test::vectorHostKey();
    FlakySession session(E2ESessionHarness::kWorkspace, test::vectorIdentity(), host.fingerprint,
                         host, h.clock);
    session.socketOpened();
    // No key has arrived yet, so all four are held, and the key frame below triggers sealing them
    // one after another.
    for (const char* typed : {"a", "b", "c", "d"})
        session.sendInput(typed);
    // Enough for "a" and "b" alone; the failures logged for "c" and "d" do not come from this
    // counter.
    session.failures = 2;
    session.takeStates();
    session.receive(jsonText(test::vectorSessionKeyFrame()));
    EXPECT_FALSE(session.isReady());
    // Exactly one state is published: a ready state before or after the failure would tell
    // listeners that the channel works when it does not.
    EXPECT_EQ(
        session.takeStates(),
        QList<ChannelState>{ChannelState::failed(E2EBlock::of(E2EBlock::Kind::cryptoFailing))});
    // "c" and "d" were counted as further failures after the channel failed.
    EXPECT_TRUE(h.lines.contains("[varnu/e2e] input seal failed (4 consecutive)\n"));
}

}  // namespace
}  // namespace varnu
