/*
 * Drives a session through its key handshake with a simulated agent, hand-built frames and a clock
 * that moves only when told to. A test opens the socket, passes frames to receive() or lets the
 * harness exchange them, and then looks at outbound texts, published states and log lines. The
 * take calls hand over what has gathered since the last one, so many tests empty them first to see
 * only later effects. A handshake leads from a numbered attempt to ready or failed; an invalidated
 * key or a newly opened socket starts it again, and shutdown ends it for good.
 */
#include <gtest/gtest.h>

#include "e2e/E2EAAD.h"
#include "e2e/E2EEncoding.h"
#include "platform/Crypto.h"
#include "support/E2ESessionHarness.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::E2ESessionHarness;
using test::jsonText;
using test::vectorSessionKeyFrame;
using ChannelState = E2EChannelState;

// These texts must match exactly, since they are part of the compared state. They stand in the
// order in which an answer is checked: fields, sizes, identity key, signature, agreement. The pin
// is compared after the sizes and before the signature.
const QString kMissing = "The session key arrived without the fields we have to check.";
const QString kSizes = "The session key didn't decode to the sizes it has to be.";
const QString kIdentityKey = "This host's identity key isn't usable.";
const QString kSignature = "The signature on the session key didn't check out.";
const QString kAgreement = "This host's key can't be used for key agreement.";

// Takes the object by value, so the good frame shared by all cases stays as it is.
QJsonObject without(QJsonObject o, const QString& key) {
    o.remove(key);
    return o;
}

// insert() replaces a value that is already there, so this serves for altering a field as well as
// adding one.
QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& value) {
    o.insert(key, value);
    return o;
}

// Opens one of the vector envelopes sealed by the independent implementation.
void expectOpensVectorEnvelopes(E2ESession& session) {
    for (const QJsonValue& v : test::e2eVectors()["sealed"].toArray()) {
        const QJsonObject o = v.toObject();
        // Only envelopes from the agent can be opened by the client session; the "out" ones are
        // sealed for the other direction.
        if (o["direction"].toString() != "in")
            continue;
        const std::optional<EncBlock> enc = EncBlock::fromJson(o["enc"]);
        ASSERT_TRUE(enc);
        // Type and sequence number must be those the envelope was sealed with, because they are
        // bound into its additional data.
        EXPECT_EQ(session.open(*enc, o["type"].toString(), o["seq"].toInteger()),
                  test::fromHex(o["plaintext"]))
            << o["type"].toString().toStdString();
    }
}

TEST(E2ESessionHandshake, NothingHappensUntilTheSocketOpensThenHelloIsFirst) {
    E2ESessionHarness h;
    // Before the socket opens, neither a hello nor a state may be waiting; a state published too
    // early would also break the exact lists below.
    EXPECT_TRUE(h.session->takeOutbound().isEmpty());
    EXPECT_TRUE(h.session->takeStates().isEmpty());
    h.session->socketOpened();
    const QStringList out = h.session->takeOutbound();
    ASSERT_EQ(out.size(), 1);
    const DeviceIdentity id = test::vectorIdentity();
    EXPECT_EQ(out[0], QString(R"({"type":"hello","deviceKid":")" + id.kidB64 +
                              R"(","devicePubB64":")" + id.devicePubB64 + R"("})"));
    // The number in the state is the attempt, starting at 1.
    EXPECT_EQ(h.session->takeStates(), QList<ChannelState>{ChannelState::handshaking(1)});
}

TEST(E2ESessionHandshake, TheVectorAnswerInstallsTheVectorKeyWhateverItsTimestamp) {
    // ts far in the past, negative and zero: covered by the signature, never compared.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        E2ESessionHarness h;
        h.session->socketOpened();
        // The session deals with the key frame itself, and the caller only learns that it was
        // handled.
        EXPECT_EQ(h.session->receive(jsonText(vectorSessionKeyFrame(i))), E2EInbound::handled());
        EXPECT_TRUE(h.session->isReady());
        EXPECT_EQ(h.session->takeStates(),
                  (QList<ChannelState>{ChannelState::handshaking(1), ChannelState::ready()}));
        // The session doesn't show its key here. Opening envelopes that were sealed elsewhere
        // proves that it derived the right one.
        expectOpensVectorEnvelopes(*h.session);
    }
}

// Every check refuses in its own case, and where several faults meet, the earlier check
// is the one reported.
TEST(E2ESessionHandshake, ChecksRefuseInTheirOrder) {
    const QJsonObject good = vectorSessionKeyFrame();
    // 64 bytes is the right size for a signature, so it gets past the size check and fails only
    // where its content is verified.
    const QByteArray badSig = QByteArray(64, 1);
    // Valid Base64 but one byte short, so only the decoded length can give it away.
    const QString salt31 = e2eBase64(QByteArray(31, 2));
    struct Case {
        const char* name;
        QJsonObject frame;
        // Empty means that no key is pinned, and the pin comparison has nothing to refuse.
        std::optional<QString> pinned;
        // Replaces the host's identity key when set, for the case in which that key itself can't
        // be used.
        std::optional<QByteArray> ed25519;
        E2EBlock expected;
    };
    const QString wrongPin = QString(64, u'0');
    // Most "beats" cases carry two faults and expect the earlier check's text. A null ts counts as
    // missing. The upper-case pin names the same key yet is refused, so pins must be stored in
    // lower case. Raising ts by one without signing again shows that the signature covers it.
    const std::vector<Case> cases = {
        {"no salt", without(good, "salt"), {}, {}, E2EBlock::sessionKeyUntrusted(kMissing)},
        {"no agent key",
         without(good, "agentX25519Pub"),
         {},
         {},
         E2EBlock::sessionKeyUntrusted(kMissing)},
        {"no sig", without(good, "sig"), {}, {}, E2EBlock::sessionKeyUntrusted(kMissing)},
        {"null ts",
         with(good, "ts", QJsonValue::Null),
         {},
         {},
         E2EBlock::sessionKeyUntrusted(kMissing)},
        {"missing beats wrong pin",
         without(good, "ts"),
         wrongPin,
         {},
         E2EBlock::sessionKeyUntrusted(kMissing)},
        {"salt of 31 bytes",
         with(good, "salt", salt31),
         {},
         {},
         E2EBlock::sessionKeyUntrusted(kSizes)},
        {"sig not base64",
         with(good, "sig", "not base64!"),
         {},
         {},
         E2EBlock::sessionKeyUntrusted(kSizes)},
        {"unpadded salt",
         with(good, "salt", good["salt"].toString().chopped(1)),
         {},
         {},
         E2EBlock::sessionKeyUntrusted(kSizes)},
        {"sizes beat wrong pin",
         with(good, "sig", e2eBase64(QByteArray(63, 1))),
         wrongPin,
         {},
         E2EBlock::sessionKeyUntrusted(kSizes)},
        {"pinned in upper case",
         good,
         test::vectorHostKey().fingerprint.toUpper(),
         {},
         E2EBlock::of(E2EBlock::Kind::hostKeyChanged)},
        {"pin beats bad signature",
         with(good, "sig", e2eBase64(badSig)),
         wrongPin,
         {},
         E2EBlock::of(E2EBlock::Kind::hostKeyChanged)},
        {"unusable identity key",
         with(good, "sig", e2eBase64(badSig)),
         {},
         QByteArray(31, 3),
         E2EBlock::sessionKeyUntrusted(kIdentityKey)},
        {"bad signature",
         with(good, "sig", e2eBase64(badSig)),
         {},
         {},
         E2EBlock::sessionKeyUntrusted(kSignature)},
        {"signature over another ts",
         with(good, "ts", good["ts"].toInteger() + 1),
         {},
         {},
         E2EBlock::sessionKeyUntrusted(kSignature)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostKeyIdentity host = test::vectorHostKey();
        if (c.ed25519)
            host.ed25519Raw = *c.ed25519;
        E2ESessionHarness h(c.pinned, host);
        h.session->socketOpened();
        // Throws away the first handshaking state so that the comparison below sees only what the
        // answer caused.
        h.session->takeStates();
        // A refused answer is still reported as handled; the failure shows only in the published
        // state.
        EXPECT_EQ(h.session->receive(jsonText(c.frame)), E2EInbound::handled());
        EXPECT_FALSE(h.session->isReady());
        EXPECT_EQ(h.session->takeStates(), QList<ChannelState>{ChannelState::failed(c.expected)});
    }
}

TEST(E2ESessionHandshake, APinMismatchIsLoggedWithBothFingerprints) {
    const QString pinned = QString(64, u'a');
    E2ESessionHarness h(pinned);
    h.session->socketOpened();
    h.session->receive(jsonText(vectorSessionKeyFrame()));
    // last() may not be called on an empty list, so the test has to stop here if nothing was
    // logged.
    ASSERT_FALSE(h.lines.isEmpty());
    // The line contains a dash outside ASCII, hence the comparison as UTF-8 bytes.
    EXPECT_EQ(h.lines.last(), QString("[varnu/e2e] host key pin mismatch — pinned " + pinned +
                                      ", served " + test::vectorHostKey().fingerprint + "\n")
                                  .toUtf8());
}

TEST(E2ESessionHandshake, AnAgentKeyThatCannotAgreeFailsAfterAValidSignature) {
    // The all-zero X25519 point: pinned and correctly signed, but no shared secret exists.
    const QByteArray zero(32, 0);
    // Signing with the vector agent's own seed makes the signature fit the host's identity key, so
    // the checks before the agreement all pass.
    const QByteArray seed = test::fromHex(test::vectorAgent()["ed25519Seed"]);
    const DeviceIdentity id = test::vectorIdentity();
    const QString salt = e2eBase64(QByteArray(32, 7));
    const QString pub = e2eBase64(zero);
    // The signed text joins workspace, device key id, salt, agent key and timestamp with "|". Salt
    // and key go in as their Base64 texts, not as raw bytes, and the 42 must be the ts of the
    // frame below.
    const QString text =
        E2ESessionHarness::kWorkspace + "|" + id.kidB64 + "|" + salt + "|" + pub + "|42";
    const QJsonObject frame{{"type", "session_key"},
                            {"salt", salt},
                            {"agentX25519Pub", pub},
                            {"sig", e2eBase64(Crypto::ed25519Sign(seed, text.toUtf8()))},
                            {"ts", 42}};
    // The pin is the fingerprint of this very key; any other would end the handshake at the pin
    // comparison.
    E2ESessionHarness h(e2eFingerprint(zero));
    h.session->socketOpened();
    h.session->takeStates();
    h.session->receive(jsonText(frame));
    EXPECT_EQ(h.session->takeStates(),
              QList<ChannelState>{ChannelState::failed(E2EBlock::sessionKeyUntrusted(kAgreement))});
}

TEST(E2ESessionHandshake, FourUnansweredHellosThenStalled) {
    E2ESessionHarness h;
    h.agent.silent = true;
    h.session->socketOpened();
    // Five steps of 7 s give 35 s in all, enough for four attempts to run out one after another.
    for (int i = 0; i < 5; ++i)
        h.clock.advance(7s);
    EXPECT_EQ(h.session->takeStates(),
              (QList<ChannelState>{
                  ChannelState::handshaking(1), ChannelState::handshaking(2),
                  ChannelState::handshaking(3), ChannelState::handshaking(4),
                  ChannelState::failed(E2EBlock::of(E2EBlock::Kind::handshakeStalled))}));
    // One hello for each of the four attempts, and none after the failure.
    EXPECT_EQ(h.session->takeOutbound().size(), 4);
    // No timer remains, so a stalled channel does not try again by itself.
    EXPECT_EQ(h.clock.nextWake(), std::nullopt);
}

TEST(E2ESessionHandshake, AnAnswerCancelsTheHelloTimer) {
    E2ESessionHarness h;
    h.agent.silent = true;
    h.session->socketOpened();
    // Still within the first wait: only the original hello has gone out when the answer comes.
    h.clock.advance(6s);
    h.session->receive(jsonText(vectorSessionKeyFrame()));
    // If the answer left the timer running, a second hello would go out during this minute and the
    // count below would be 2.
    h.clock.advance(60s);
    EXPECT_EQ(h.session->takeOutbound().size(), 1);
    EXPECT_TRUE(h.session->isReady());
}

TEST(E2ESessionHandshake, RoundTripWithTheSimulatedAgent) {
    E2ESessionHarness h;
    h.connect();
    EXPECT_TRUE(h.session->isReady());
    // Both sides must have arrived at a key, not only the session.
    EXPECT_TRUE(h.agent.hasKey());
    EXPECT_EQ(h.agent.sessionKey().size(), 32);
    EXPECT_EQ(h.session->currentState(), ChannelState::ready());
}

TEST(E2ESessionHandshake, SixInvalidationsWithin15SecondsFailTheChannel) {
    E2ESessionHarness h;
    h.connect();
    h.session->takeStates();
    // Each round takes the key away and wins it back. The invalidations come one second apart, so
    // all six lie within about five seconds.
    for (int i = 0; i < 5; ++i) {
        h.clock.advance(1s);
        EXPECT_EQ(h.session->receive(h.agent.invalidate("mac_fail")), E2EInbound::handled());
        EXPECT_FALSE(h.session->isReady());
        h.pump();  // hello, answered
        EXPECT_TRUE(h.session->isReady()) << i;
    }
    // One hello from connecting and one for each of the five rounds.
    EXPECT_EQ(h.agent.hellos, 6);
    // The sixth within the window ends the attempts: the channel fails instead of greeting the
    // agent once more.
    h.session->receive(h.agent.invalidate("mac_fail"));
    EXPECT_EQ(h.session->currentState(),
              ChannelState::failed(E2EBlock::of(E2EBlock::Kind::channelUnusable)));
    EXPECT_TRUE(
        h.lines.contains("[varnu/e2e] session key invalidated (mac_fail) — "
                         "re-handshaking\n"));
}

TEST(E2ESessionHandshake, InvalidationsOutsideTheWindowDoNotCount) {
    E2ESessionHarness h;
    h.connect();
    // Eight invalidations are more than the six that fail a channel, so a counter that didn't
    // forget old ones would fail here.
    for (int i = 0; i < 8; ++i) {
        h.clock.advance(4s);  // at most four inside any 15 s
        h.session->receive(h.agent.invalidate("salt_drift"));
        h.pump();
    }
    EXPECT_TRUE(h.session->isReady());
}

TEST(E2ESessionHandshake, ASecondInvalidationBeforeTheAnswerIsIgnoredAndReasonsAreExact) {
    E2ESessionHarness h;
    h.connect();
    // Removes what connecting has left, so that the count below covers only the new hello.
    h.session->takeOutbound();
    // The reason differs from a known one only in case and is logged as unknown, like the missing
    // one in the next frame.
    h.session->receive(jsonText({{"type", "session_key_invalidated"}, {"reason", "MAC_FAIL"}}));
    h.session->receive(jsonText({{"type", "session_key_invalidated"}}));
    EXPECT_EQ(h.session->takeOutbound().size(), 1);  // one hello
    EXPECT_EQ(h.lines.last(), "[varnu/e2e] session key invalidated (unknown) — re-handshaking\n");
}

TEST(E2ESessionHandshake, InputTypedWhileClosedIsSentAfterTheNextKeyInOrder) {
    E2ESessionHarness h;
    h.connect();
    // The key is gone with the socket, so what is typed now has to wait in the session; the agent
    // sees none of it until a new key is agreed.
    h.session->socketClosed();
    h.session->sendInput("ab");
    h.session->sendInput("c");
    EXPECT_TRUE(h.agent.inputs.isEmpty());
    h.session->socketOpened();
    h.pump();
    // The two inputs arrive as two messages and aren't joined. Their numbers 1 and 2 show that
    // waiting neither used up nor reordered any.
    EXPECT_EQ(h.agent.inputs, (QList<QByteArray>{"ab", "c"}));
    EXPECT_EQ(h.agent.inputSeqs, (QList<qint64>{1, 2}));
}

TEST(E2ESessionHandshake, ShutdownEndsTheStreamsForGood) {
    E2ESessionHarness h;
    h.connect();
    // Both queues are emptied first, so the checks at the end speak only of what happens after the
    // shutdown.
    h.session->takeStates();
    h.session->takeOutbound();
    h.session->shutdown();
    EXPECT_TRUE(h.session->streamsEnded());
    EXPECT_FALSE(h.session->isReady());
    // Opening the socket, typing and letting time pass would each cause traffic in a live session;
    // here none may have an effect.
    h.session->socketOpened();
    h.session->sendInput("x");
    h.clock.advance(std::chrono::minutes(1));
    EXPECT_TRUE(h.session->takeOutbound().isEmpty());
    EXPECT_TRUE(h.session->takeStates().isEmpty());
}

TEST(E2ESessionHandshake, AKeyAnswerArrivingAfterShutdownInstallsNothing) {
    E2ESessionHarness h;
    h.session->socketOpened();
    // The hello is taken out by hand instead of being exchanged at once, so that its answer can be
    // held back until after the shutdown.
    const QStringList hello = h.session->takeOutbound();
    ASSERT_EQ(hello.size(), 1);
    h.session->shutdown();
    for (const QString& answer : h.agent.handleClientFrame(hello.front()))
        h.session->receive(answer);
    EXPECT_FALSE(h.session->isReady());
    // The agent seals this with the key it has just agreed on. If the session had installed that
    // key after all, it would return an output here.
    const E2EInbound late = h.session->receive(h.agent.sealOutput("late"));
    EXPECT_FALSE(std::holds_alternative<E2EInbound::Output>(late.value));
}

TEST(E2ESessionHandshake, AFailureAlreadyShownIsNotPublishedAgainAndHeldInputIsDropped) {
    E2ESessionHarness h;
    // The simulated agent now answers each hello with a refusal carrying this reason.
    h.agent.refuseReason = "no_salt";
    h.session->socketOpened();
    h.session->sendInput("12345");
    h.pump();
    // Opening again starts a new attempt at 1. With that state in between, the same failure counts
    // as new and is published a second time.
    h.session->socketOpened();
    h.pump();
    const E2EBlock refused = E2EBlock::sessionKeyRefused("no_salt", std::nullopt);
    EXPECT_EQ(h.session->takeStates(),
              (QList<ChannelState>{ChannelState::handshaking(1), ChannelState::failed(refused),
                                   ChannelState::handshaking(1), ChannelState::failed(refused)}));
    // The count is in bytes of the held input, five for "12345". The input is given up at the
    // failure and isn't kept for a later key.
    EXPECT_TRUE(h.lines.contains("[varnu/e2e] dropping 5 queued bytes — channel failed\n"));
    // The same refusal without a new attempt before it changes nothing, so no state may follow.
    h.session->receive(jsonText({{"type", "session_key_refused"}, {"reason", "no_salt"}}));
    EXPECT_TRUE(h.session->takeStates().isEmpty());
}

TEST(E2ESessionHandshake, AValidAnswerAfterAFailureMakesTheChannelReady) {
    E2ESessionHarness h;
    h.session->socketOpened();
    // A refusal without a reason is treated as "agent_error".
    h.session->receive(jsonText({{"type", "session_key_refused"}}));
    EXPECT_EQ(h.session->currentState(),
              ChannelState::failed(E2EBlock::sessionKeyRefused("agent_error", std::nullopt)));
    // Failed is not final while the session lives: a valid answer is still checked and installed,
    // even without a new hello. Only shutdown closes that way.
    h.session->receive(jsonText(vectorSessionKeyFrame()));
    EXPECT_EQ(h.session->currentState(), ChannelState::ready());
}

}  // namespace
}  // namespace varnu
