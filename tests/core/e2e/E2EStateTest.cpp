#include <gtest/gtest.h>

#include "e2e/E2EBlock.h"
#include "e2e/E2EChannelState.h"
#include "e2e/E2EUTF8Stream.h"

namespace varnu {
namespace {

using K = E2EBlock::Kind;
using Tone = E2EBlock::Tone;
using Action = E2EBlock::Action;

TEST(E2EBlock, TitlesTonesAndActions) {
    struct Case {
        E2EBlock block;
        const char* title;
        Tone tone;
        Action action;
    };
    const Case cases[] = {
        {E2EBlock::hostKeyMissing("box"), "Waiting for this host's encryption key", Tone::waiting,
         Action::reconnect},
        {E2EBlock::trustUnknown("x"), "Couldn't check whether this host is trusted", Tone::waiting,
         Action::reconnect},
        {E2EBlock::trustRefused("x"), "Couldn't record your decision about this host",
         Tone::failure, Action::verifyFingerprint},
        {E2EBlock::deviceNotRegistered(), "This computer isn't set up for encrypted workspaces yet",
         Tone::waiting, Action::reconnect},
        {E2EBlock::sessionKeyRefused("no_live_session", {}), "That session has ended",
         Tone::failure, Action::none},
        {E2EBlock::sessionKeyRefused("no_salt", {}), "The agent refused the encrypted channel",
         Tone::waiting, Action::reconnect},
        {E2EBlock::sessionKeyRefused("No_Salt", {}), "The agent refused the encrypted channel",
         Tone::failure, Action::none},
        {E2EBlock::sessionKeyRefused("kid_mismatch", {}), "The agent refused the encrypted channel",
         Tone::failure, Action::none},
        {E2EBlock::sessionKeyUntrusted("x"), "Couldn't verify this host's key", Tone::failure,
         Action::none},
        {E2EBlock::of(K::trustDeclined), "Not connected", Tone::waiting, Action::verifyFingerprint},
        {E2EBlock::of(K::hostKeyChanged), "This host's key changed", Tone::failure,
         Action::verifyFingerprint},
        {E2EBlock::of(K::serverInconsistent), "This host's key doesn't match its own fingerprint",
         Tone::failure, Action::verifyFingerprint},
        {E2EBlock::of(K::deviceRejected), "This computer isn't registered with your account",
         Tone::failure, Action::none},
        {E2EBlock::of(K::handshakeStalled), "Couldn't set up encryption with the agent",
         Tone::failure, Action::reconnect},
        {E2EBlock::of(K::channelUnusable), "This secure session keeps failing", Tone::failure,
         Action::reconnect},
        {E2EBlock::of(K::cryptoFailing), "This secure session keeps failing", Tone::failure,
         Action::reconnect},
        {E2EBlock::of(K::encryptionLost), "This workspace is no longer reported as encrypted",
         Tone::failure, Action::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.block.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(c.block.tone(), c.tone) << c.title;
        EXPECT_EQ(c.block.action(), c.action) << c.title;
    }
}

TEST(E2EBlock, DetailsEmbedTheirPayloads) {
    EXPECT_EQ(E2EBlock::hostKeyMissing("build-box").detail(),
              "build-box hasn't published its encryption key. Restart the agent on that machine "
              "— it registers the key when it reconnects.");
    EXPECT_EQ(E2EBlock::trustUnknown("HTTP 500").detail(),
              "HTTP 500. Reconnect to try again — until we can check, nothing is sent to this "
              "workspace.");
    EXPECT_EQ(E2EBlock::trustRefused("boom").detail(),
              "boom. Reconnect and verify the fingerprint again.");
    EXPECT_EQ(E2EBlock::deviceNotRegistered().detail(),
              "This computer isn't registered for encrypted workspaces yet. Check your connection "
              "and reopen the workspace.");
    EXPECT_EQ(E2EBlock::deviceNotRegistered(QString("offline")).detail(),
              "This computer isn't registered for encrypted workspaces yet (offline). Check your "
              "connection and reopen the workspace.");
    EXPECT_EQ(E2EBlock::sessionKeyRefused("weird", {}).detail(),
              "The agent couldn't set up the encrypted channel.");
    EXPECT_EQ(E2EBlock::sessionKeyRefused("weird", QString("disk full")).detail(),
              "The agent couldn't set up the encrypted channel. disk full.");
    EXPECT_EQ(E2EBlock::sessionKeyRefused("not_e2e", QString("ignored")).detail(),
              "This workspace isn't in zero-knowledge mode, so there's no encrypted channel to "
              "open. Reopen it from the list.");
    EXPECT_EQ(E2EBlock::sessionKeyUntrusted("Bad.").detail(),
              "Bad. Don't type anything here. Run `varnu-agent doctor` on the host and compare "
              "its fingerprint, then reconnect.");
    EXPECT_EQ(E2EBlock::of(K::cryptoFailing).detail(), E2EBlock::of(K::channelUnusable).detail());
}

TEST(E2EBlock, EqualityByCaseAndUnicodeText) {
    EXPECT_EQ(E2EBlock::trustUnknown("caf\u00e9"), E2EBlock::trustUnknown("cafe\u0301"));
    EXPECT_NE(E2EBlock::trustUnknown("Cafe"), E2EBlock::trustUnknown("cafe"));
    EXPECT_NE(E2EBlock::of(K::channelUnusable), E2EBlock::of(K::cryptoFailing));
    EXPECT_NE(E2EBlock::sessionKeyRefused("no_salt", {}),
              E2EBlock::sessionKeyRefused("no_salt", QString("x")));
    EXPECT_EQ(E2EChannelState::failed(E2EBlock::deviceNotRegistered()),
              E2EChannelState::failed(E2EBlock::deviceNotRegistered(std::nullopt)));
    EXPECT_NE(E2EChannelState::handshaking(1), E2EChannelState::handshaking(2));
}

TEST(E2EUTF8Stream, ReassemblesCharactersAcrossChunks) {
    const QByteArray box("\xe2\x94\x8c\xe2\x94\x80 x");
    E2EUTF8Stream s;
    EXPECT_EQ(s.append(box.left(4)), QString::fromUtf8("\xe2\x94\x8c"));
    EXPECT_EQ(s.carry(), QByteArray("\xe2"));
    EXPECT_EQ(s.append(box.mid(4)), QString::fromUtf8("\xe2\x94\x80 x"));
    EXPECT_TRUE(s.carry().isEmpty());

    EXPECT_EQ(s.append("a\xf0\x9f\x98\x80"), QString::fromUtf8("a\xf0\x9f\x98\x80"));
    EXPECT_TRUE(s.carry().isEmpty());
    EXPECT_EQ(s.append("b\xe2\x94"), "b");
    EXPECT_EQ(s.append("\x80"), QString::fromUtf8("\xe2\x94\x80"));
    EXPECT_EQ(s.append({}), "");
}

TEST(E2EUTF8Stream, BrokenBytesAreReplacedAtOnceAndFlushEmpties) {
    for (const char* tail : {"\xc0", "\xc1", "\xf5", "\xff", "\x80"}) {
        E2EUTF8Stream s;
        EXPECT_EQ(s.append(QByteArray("a") + tail), QString("a") + QChar(0xfffd)) << int(*tail);
        EXPECT_TRUE(s.carry().isEmpty());
    }
    E2EUTF8Stream s;
    s.append("\xe2\x94");
    EXPECT_EQ(s.flush(), QString(QChar(0xfffd)));
    EXPECT_EQ(s.flush(), "");
}

}  // namespace
}  // namespace varnu

namespace varnu {
namespace {

TEST(E2EUTF8Stream, OneReplacementPerMaximalSubpart) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const QChar r(0xfffd);
    const Case cases[] = {
        {"\xe2\x94x", QString(r) + "x"},
        {"\xed\xa0\x80", QString(3, r)},      // a surrogate: every byte on its own
        {"\xf0\x9f\x98", QString(r)},         // an incomplete four-byte character
        {"\xf4\x90\x80\x80", QString(4, r)},  // beyond U+10FFFF
        {"\xc3\xa9\xe2\x82\xac", "\u00e9\u20ac"},
    };
    for (const Case& c : cases) {
        E2EUTF8Stream s;
        const QString head = s.append(c.bytes);
        EXPECT_EQ(head + s.flush(), c.text) << c.bytes.toHex().toStdString();
    }
}

// U+FEFF inside output is a character like any other (a zero-width no-break space), at the
// start of a chunk too; a decoder that takes it for a byte-order mark loses it.
TEST(E2EUTF8Stream, KeepsZeroWidthNoBreakSpace) {
    const QString bom(QChar(0xfeff));
    E2EUTF8Stream s;
    EXPECT_EQ(s.append("A\xef\xbb\xbf"
                       "B"),
              "A" + bom + "B");
    EXPECT_EQ(s.append("\xef\xbb\xbf"), bom);
    EXPECT_EQ(s.append("\xef"), "");
    EXPECT_EQ(s.append("\xbb\xbf\xef\xbb\xbf"), bom + bom);
    EXPECT_EQ(s.append("\xf0\x9f\x98\x80\xef\xbb\xbf"),
              QString::fromUtf8("\xf0\x9f\x98\x80") + bom);
}

}  // namespace
}  // namespace varnu
