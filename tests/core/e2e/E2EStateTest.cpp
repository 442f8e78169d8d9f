/*
 * Pins down what the encryption blocks show the person and how the streaming UTF-8 decoder treats
 * every cut and malformed sequence tried here. Block tests build values through the E2EBlock
 * factories and compare the title, tone, action, detail and equality that follow from them. Stream
 * tests feed chunks to append() or appendUtf8(), inspect carry() for bytes held between calls, and
 * finish with flush() or flushUtf8(), so each stream's call order matters. One table of hard
 * sequences, maximalSubpartCases(), feeds the text answers, the byte answers and the comparison of
 * both.
 */
#include <gtest/gtest.h>

#include "e2e/E2EBlock.h"
#include "e2e/E2EChannelState.h"
#include "e2e/E2EUTF8Stream.h"

namespace varnu {
namespace {

using E2EBlockKind = E2EBlock::Kind;
using BlockTone = Tone;
using Action = E2EBlock::Action;

TEST(E2EBlock, TitlesTonesAndActions) {
    struct Case {
        E2EBlock block;
        const char* title;
        BlockTone tone;
        Action action;
    };
    // For sessionKeyRefused the reason code picks the row's outcome and is matched
    // case-sensitively: "no_salt" waits and offers a reconnect, while "No_Salt" ends up failed
    // with no action, just like "kid_mismatch".
    const Case cases[] = {
        {E2EBlock::hostKeyMissing("box"), "Waiting for this host's encryption key",
         BlockTone::waiting, Action::reconnect},
        {E2EBlock::trustUnknown("x"), "Couldn't check whether this host is trusted",
         BlockTone::waiting, Action::reconnect},
        {E2EBlock::trustRefused("x"), "Couldn't record your decision about this host",
         BlockTone::failed, Action::verifyFingerprint},
        {E2EBlock::deviceNotRegistered(), "This computer isn't set up for encrypted workspaces yet",
         BlockTone::waiting, Action::reconnect},
        {E2EBlock::sessionKeyRefused("no_live_session", {}), "That session has ended",
         BlockTone::failed, Action::none},
        {E2EBlock::sessionKeyRefused("no_salt", {}), "The agent refused the encrypted channel",
         BlockTone::waiting, Action::reconnect},
        {E2EBlock::sessionKeyRefused("No_Salt", {}), "The agent refused the encrypted channel",
         BlockTone::failed, Action::none},
        {E2EBlock::sessionKeyRefused("kid_mismatch", {}), "The agent refused the encrypted channel",
         BlockTone::failed, Action::none},
        {E2EBlock::sessionKeyUntrusted("x"), "Couldn't verify this host's key", BlockTone::failed,
         Action::none},
        {E2EBlock::of(E2EBlockKind::trustDeclined), "Not connected", BlockTone::waiting,
         Action::verifyFingerprint},
        {E2EBlock::of(E2EBlockKind::hostKeyChanged), "This host's key changed", BlockTone::failed,
         Action::verifyFingerprint},
        {E2EBlock::of(E2EBlockKind::serverInconsistent),
         "This host's key doesn't match its own fingerprint", BlockTone::failed,
         Action::verifyFingerprint},
        {E2EBlock::of(E2EBlockKind::deviceRejected),
         "This computer isn't registered with your account", BlockTone::failed, Action::none},
        {E2EBlock::of(E2EBlockKind::handshakeStalled), "Couldn't set up encryption with the agent",
         BlockTone::failed, Action::reconnect},
        {E2EBlock::of(E2EBlockKind::channelUnusable), "This secure session keeps failing",
         BlockTone::failed, Action::reconnect},
        {E2EBlock::of(E2EBlockKind::cryptoFailing), "This secure session keeps failing",
         BlockTone::failed, Action::reconnect},
        {E2EBlock::of(E2EBlockKind::encryptionLost),
         "This workspace is no longer reported as encrypted", BlockTone::failed, Action::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.block.title(), QString::fromUtf8(c.title));
        // The title narrows down a failing row but doesn't always identify it: three of the
        // refused-key rows share one title.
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
    // Without a reason the parentheses disappear altogether; with "offline" they are inserted
    // before the full stop.
    EXPECT_EQ(E2EBlock::deviceNotRegistered().detail(),
              "This computer isn't registered for encrypted workspaces yet. Check your connection "
              "and reopen the workspace.");
    EXPECT_EQ(E2EBlock::deviceNotRegistered(QString("offline")).detail(),
              "This computer isn't registered for encrypted workspaces yet (offline). Check your "
              "connection and reopen the workspace.");
    EXPECT_EQ(E2EBlock::sessionKeyRefused("weird", {}).detail(),
              "The agent couldn't set up the encrypted channel.");
    // The agent's own message is appended as a sentence, so "disk full" gains a full stop. Without
    // a message the general sentence stands alone.
    EXPECT_EQ(E2EBlock::sessionKeyRefused("weird", QString("disk full")).detail(),
              "The agent couldn't set up the encrypted channel. disk full.");
    // This code has its own explanation, and the agent's message is dropped from it.
    EXPECT_EQ(E2EBlock::sessionKeyRefused("not_e2e", QString("ignored")).detail(),
              "This workspace isn't in zero-knowledge mode, so there's no encrypted channel to "
              "open. Reopen it from the list.");
    // Text that already ends in a full stop doesn't get a second one: "Bad." stays "Bad.", whereas
    // "HTTP 500" above became "HTTP 500."
    EXPECT_EQ(E2EBlock::sessionKeyUntrusted("Bad.").detail(),
              "Bad. Don't type anything here. Run `varnu-agent doctor` on the host and compare "
              "its fingerprint, then reconnect.");
    EXPECT_EQ(E2EBlock::of(E2EBlockKind::cryptoFailing).detail(),
              E2EBlock::of(E2EBlockKind::channelUnusable).detail());
}

TEST(E2EBlock, EqualityByCaseAndUnicodeText) {
    // A precomposed é and an e followed by a combining acute are canonically equivalent but differ
    // in code units, so a plain QString comparison would call these blocks different.
    EXPECT_EQ(E2EBlock::trustUnknown("caf\u00e9"), E2EBlock::trustUnknown("cafe\u0301"));
    EXPECT_NE(E2EBlock::trustUnknown("Cafe"), E2EBlock::trustUnknown("cafe"));
    // These two kinds share title and detail, so equality has to look at the kind and not at the
    // displayed text.
    EXPECT_NE(E2EBlock::of(E2EBlockKind::channelUnusable),
              E2EBlock::of(E2EBlockKind::cryptoFailing));
    // An absent message and a present one are different values, even under the same reason code.
    EXPECT_NE(E2EBlock::sessionKeyRefused("no_salt", {}),
              E2EBlock::sessionKeyRefused("no_salt", QString("x")));
    EXPECT_EQ(E2EChannelState::failed(E2EBlock::deviceNotRegistered()),
              E2EChannelState::failed(E2EBlock::deviceNotRegistered(std::nullopt)));
    // The number passed to handshaking() takes part in equality, so two handshakes that differ
    // just in it are distinct states.
    EXPECT_NE(E2EChannelState::handshaking(1), E2EChannelState::handshaking(2));
}

TEST(E2EUTF8Stream, ReassemblesCharactersAcrossChunks) {
    const QByteArray box("\xe2\x94\x8c\xe2\x94\x80 x");
    E2EUTF8Stream s;
    // The first four bytes are one whole character, e2 94 8c, plus the lead byte of the next. The
    // whole one is answered now and e2 waits in the carry until 94 80 arrive with the second
    // chunk.
    EXPECT_EQ(s.append(box.left(4)), QString::fromUtf8("\xe2\x94\x8c"));
    EXPECT_EQ(s.carry(), QByteArray("\xe2"));
    EXPECT_EQ(s.append(box.mid(4)), QString::fromUtf8("\xe2\x94\x80 x"));
    EXPECT_TRUE(s.carry().isEmpty());

    EXPECT_EQ(s.append("a\xf0\x9f\x98\x80"), QString::fromUtf8("a\xf0\x9f\x98\x80"));
    EXPECT_TRUE(s.carry().isEmpty());
    // Complete text isn't delayed by an unfinished character behind it: "b" comes out at once, and
    // e2 94 stay held until the lone 80 completes them.
    EXPECT_EQ(s.append("b\xe2\x94"), "b");
    EXPECT_EQ(s.append("\x80"), QString::fromUtf8("\xe2\x94\x80"));
    EXPECT_EQ(s.append({}), "");
}

TEST(E2EUTF8Stream, BrokenBytesAreReplacedAtOnceAndFlushEmpties) {
    // None of these bytes can begin a character: c0 and c1 would only start overlong forms, f5 and
    // ff lie outside UTF-8, and 80 is a continuation without a lead. More input can't repair them,
    // so holding them back would only delay the replacement.
    for (const char* tail : {"\xc0", "\xc1", "\xf5", "\xff", "\x80"}) {
        E2EUTF8Stream s;
        EXPECT_EQ(s.append(QByteArray("a") + tail), QString("a") + QChar(0xfffd)) << int(*tail);
        EXPECT_TRUE(s.carry().isEmpty());
    }
    E2EUTF8Stream s;
    s.append("\xe2\x94");
    // Two held bytes yield one replacement, because e2 94 is a single truncated character. The
    // flush also clears the carry, so a second one has nothing to answer.
    EXPECT_EQ(s.flush(), QString(QChar(0xfffd)));
    EXPECT_EQ(s.flush(), "");
}

}  // namespace
}  // namespace varnu

namespace varnu {
namespace {

// Input bytes and the text expected once the stream has been flushed, replacement characters
// included.
struct MaximalSubpartCase {
    QByteArray bytes;
    QString text;
};

// Decoded whole; the boundaries of each lead's first continuation byte on both sides.
const QList<MaximalSubpartCase>& maximalSubpartCases() {
    const QChar r(0xfffd);
    // Static, so the returned reference stays valid after the call. The number of replacements is
    // the point of each malformed row: e2 94 is a valid beginning and collapses into one, but a0
    // may not follow ed, so ed a0 80 gives three.
    static const QList<MaximalSubpartCase> cases = {
        {"\xe2\x94x", QString(r) + "x"},
        {"\xed\xa0\x80", QString(3, r)},      // a surrogate: every byte on its own
        {"\xf0\x9f\x98", QString(r)},         // an incomplete four-byte character
        {"\xf4\x90\x80\x80", QString(4, r)},  // beyond U+10FFFF
        {"\xc3\xa9\xe2\x82\xac", "\u00e9\u20ac"},
        {"\xc0\x80\xc1\xbf", QString(4, r)},          // overlong two-byte forms
        {"\xe0\x80\x80\xe0\x9f\xbf", QString(6, r)},  // overlong three-byte forms
        {"\xf0\x80\x80\x80\xf0\x8f\xbf\xbf", QString(8, r)},
        {"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80", QString::fromUcs4(U"\u0800\ud7ff\ue000", 3)},
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", QString::fromUcs4(U"\U00010000\U0010ffff", 2)},
        {"\xf5\x80\xff\xfe", QString(4, r)},
        {"\xe2\x94\xf0\x9f\x98\xe2", QString(3, r)},  // truncated one after another
    };
    return cases;
}

TEST(E2EUTF8Stream, OneReplacementPerMaximalSubpart) {
    for (const MaximalSubpartCase& c : maximalSubpartCases()) {
        E2EUTF8Stream s;
        // Kept in its own statement because the operands of + have no fixed evaluation order, and
        // a flush that ran first would miss the tail. For f0 9f 98 the head is empty and the
        // replacement comes from the flush.
        const QString head = s.append(c.bytes);
        EXPECT_EQ(head + s.flush(), c.text) << c.bytes.toHex().toStdString();
    }
}

// The bytes answer is the text answer's UTF-8 for any cut of the input, across the carry,
// and with both kinds of call on one stream.
TEST(E2EUTF8Stream, Utf8AnswersAreTheTextsUtf8) {
    QList<QByteArray> inputs;
    for (const MaximalSubpartCase& c : maximalSubpartCases())
        inputs << c.bytes;
    for (const char* tail : {"\xc0", "\xc1", "\xf5", "\xff", "\x80"})
        inputs << QByteArray("a") + tail;
    // The literal is split before B because a hex escape takes in every hex digit after it; joined
    // up, \xbfB would be read as one escape.
    inputs << "\xe2\x94\x8c\xe2\x94\x80 x"
           << "A\xef\xbb\xbf"
              "B\xef\xbb\xbf\xf0\x9f\x98\x80\xef\xbb\xbf"
           << "ok \xe2\x94\x80\xed\xa0\x80 \xf0\x9f\x98\x80\xf4\x90\xc3\xa9\xe0\x80 z\xe2";
    // Past the vector steps: a character or a fault at each offset of a longer ASCII run.
    for (const char* inner : {"\xe2\x94\x80", "\xe0\x80\xbf", "\x80", "\xf0\x9f\x98"})
        for (int at = 0; at <= 70; ++at)
            inputs << QByteArray(at, 'a') + inner + QByteArray(70 - at, 'b');

    // Runs three streams in step over the same pieces: one answers text, one answers bytes, and
    // one alternates, to show that both calls share the same carry.
    const auto check = [](const QByteArray& in, const QList<qsizetype>& cuts) {
        E2EUTF8Stream text, bytes, mixed;
        QByteArray fromText, fromBytes, fromMixed;
        qsizetype at = 0;
        // One more round than there are cuts, for the piece from the last cut to the end: cuts 2
        // and 5 in 8 bytes give 0-2, 2-5 and 5-8.
        for (int i = 0; i <= cuts.size(); ++i) {
            const qsizetype end = i < cuts.size() ? cuts[i] : in.size();
            const QByteArray chunk = in.mid(at, end - at);
            at = end;
            fromText += text.append(chunk).toUtf8();
            fromBytes += bytes.appendUtf8(chunk);
            fromMixed += i % 2 ? mixed.appendUtf8(chunk) : mixed.append(chunk).toUtf8();
            // Compared after each piece, so a wrong carry is caught where it arises, even if the
            // final output would happen to agree.
            ASSERT_EQ(bytes.carry(), text.carry());
            ASSERT_EQ(mixed.carry(), text.carry());
        }
        fromText += text.flush().toUtf8();
        fromBytes += bytes.flushUtf8();
        fromMixed += mixed.flushUtf8();
        EXPECT_TRUE(bytes.carry().isEmpty());
        // Only the first two cuts are named; -1 stands for one that doesn't exist.
        const std::string where = in.toHex(' ').toStdString() + " cut at " +
                                  QByteArray::number(cuts.value(0, -1)).toStdString() + "," +
                                  QByteArray::number(cuts.value(1, -1)).toStdString();
        ASSERT_EQ(fromBytes, fromText) << where;
        ASSERT_EQ(fromMixed, fromText) << where;
        ASSERT_TRUE(QUtf8StringView(fromBytes).isValidUtf8()) << where;
    };
    // Up to 40 bytes, every pair i <= j is tried, and equal cuts put an empty chunk in the middle.
    // Beyond that j steps by the full length, leaving {i, i} and {0, size}, so the work per input
    // grows with its length and not with its square.
    for (const QByteArray& in : inputs) {
        // Whole, in two pieces, and in three for the short ones (a carry carried on).
        for (qsizetype i = 0; i <= in.size(); ++i)
            for (qsizetype j = i; j <= in.size(); j += in.size() > 40 ? in.size() : 1)
                check(in, {i, j});
        // A cut before every byte but the first, so the stream gets one byte at a time and each
        // multi-byte character has to build up in the carry.
        QList<qsizetype> single;
        for (qsizetype i = 1; i < in.size(); ++i)
            single << i;
        check(in, single);
        // A failed ASSERT leaves only the lambda, so the other cuts of this input still run before
        // the test stops here.
        if (HasFatalFailure())
            return;  // the first input that differs says enough
    }
    // The comparison above proves only that both answers agree; this ties the byte answer to the
    // expected text itself.
    for (const MaximalSubpartCase& c : maximalSubpartCases()) {
        E2EUTF8Stream s;
        const QByteArray head = s.appendUtf8(c.bytes);
        EXPECT_EQ(head + s.flushUtf8(), c.text.toUtf8()) << c.bytes.toHex().toStdString();
    }
}

// Well-formed output is handed back as the caller's own bytes: no copy on the hot path.
TEST(E2EUTF8Stream, WellFormedChunkIsAnsweredWithoutCopy) {
    const QByteArray chunk = QByteArray(16 * 1024, 'a') + "\xe2\x94\x80\xf0\x9f\x98\x80 end";
    E2EUTF8Stream s;
    const QByteArray same = s.appendUtf8(chunk);
    // Equal addresses prove that the buffer is shared. constData() is needed for this, since it
    // never detaches a shared QByteArray.
    EXPECT_EQ(same.constData(), chunk.constData());
    EXPECT_EQ(same, chunk);

    // With a character cut in two: its head is held, the complete part answered.
    const QByteArray cut = chunk + "\xe2\x94";
    // Only the content is compared here, because the answer is shorter than the chunk by the two
    // held bytes.
    EXPECT_EQ(s.appendUtf8(cut), chunk);
    EXPECT_EQ(s.carry(), QByteArray("\xe2\x94"));
    EXPECT_EQ(s.appendUtf8("\x80z"), QByteArray("\xe2\x94\x80z"));
    EXPECT_TRUE(s.carry().isEmpty());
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
    // The mark is cut after its first byte: ef is held, then bb bf complete it and a second whole
    // mark follows in the same chunk, hence two.
    EXPECT_EQ(s.append("\xef"), "");
    EXPECT_EQ(s.append("\xbb\xbf\xef\xbb\xbf"), bom + bom);
    EXPECT_EQ(s.append("\xf0\x9f\x98\x80\xef\xbb\xbf"),
              QString::fromUtf8("\xf0\x9f\x98\x80") + bom);
}

}  // namespace
}  // namespace varnu
