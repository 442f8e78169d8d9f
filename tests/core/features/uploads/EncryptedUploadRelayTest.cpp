// The encrypted relays: the channel's states as blocker sentences, the session's refusals as
// upload failures, and the deferred relay before and after a session is attached.
#include <gtest/gtest.h>

#include "features/uploads/EncryptedUploadRelay.h"
#include "support/E2ESessionHarness.h"
#include "support/RunTask.h"
#include "support/UploadFakes.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;

// Runs a relay's send to its end, moving the session's pacing clock along.
std::optional<UploadFailure> send(EncryptedUploadRelay& relay, test::ManualClock& clock,
                                  const QString& name, qint64 size) {
    auto probe = test::startTask(relay.sendEncryptedUpload(name, QByteArray(size, 'z'), "up-1"));
    for (int i = 0; i < 10000 && !probe->done; ++i)
        clock.advance(45ms);
    EXPECT_TRUE(probe->done);
    try {
        probe->get();
    } catch (const UploadFailure& f) {
        return f;
    }
    return std::nullopt;
}

TEST(E2ESessionUploadRelay, ChannelStatesBecomeTheBlocker) {
    test::E2ESessionHarness h;
    E2ESessionUploadRelay relay(h.session.get());
    EXPECT_FALSE(relay.encryptedUploadBlocker().has_value());
    const QString handshaking =
        "Still setting up the encrypted channel. Try the attachment again in a moment.";
    relay.channelStateChanged(E2EChannelState::handshaking(1));
    EXPECT_EQ(relay.encryptedUploadBlocker().value_or(QString()), handshaking);
    relay.channelStateChanged(E2EChannelState::handshaking(3));
    EXPECT_EQ(relay.encryptedUploadBlocker().value_or(QString()), handshaking);
    relay.channelStateChanged(E2EChannelState::holdingInput(5000));
    EXPECT_EQ(relay.encryptedUploadBlocker().value_or(QString()),
              "The encrypted channel is still opening — anything you send is being held. Try "
              "again in a moment.");
    const E2EBlock block = E2EBlock::deviceNotRegistered();
    relay.channelStateChanged(E2EChannelState::failed(block));
    EXPECT_EQ(relay.encryptedUploadBlocker().value_or(QString()), block.detail());
    relay.channelStateChanged(E2EChannelState::ready());
    EXPECT_FALSE(relay.encryptedUploadBlocker().has_value());
}

TEST(E2ESessionUploadRelay, RefusalsBecomeSentences) {
    {
        // Without a key the not-ready sentence comes first, whatever the size.
        test::E2ESessionHarness h;
        E2ESessionUploadRelay relay(h.session.get());
        EXPECT_EQ(send(relay, h.clock, "a.bin", 21 * 1024 * 1024),
                  UploadFailure::channelNotReady("Establishing the secure connection — try the "
                                                 "attachment again in a moment."));
    }
    test::E2ESessionHarness h;
    h.connect();
    E2ESessionUploadRelay relay(h.session.get());
    EXPECT_EQ(send(relay, h.clock, "a.bin", 21 * 1024 * 1024),
              UploadFailure::channelNotReady("That file is too large (max 20 MiB)."));
    for (const QString& name : {QString(), QString("a/b"), QString(".."), QString(256, u'x')})
        EXPECT_EQ(send(relay, h.clock, name, 1),
                  UploadFailure::channelNotReady(
                      "That filename can't be used — the agent accepts a single name, not a "
                      "path."))
            << name.toStdString();
    EXPECT_EQ(send(relay, h.clock, "fine.txt", 20000), std::nullopt);
}

TEST(DeferredEncryptedUploadRelay, EmptyThenAttachedAndReplayed) {
    DeferredEncryptedUploadRelay relay;
    EXPECT_EQ(relay.encryptedUploadBlocker().value_or(QString()),
              "The encrypted channel isn't up yet. Try the attachment again in a moment.");
    test::ManualClock clock;
    EXPECT_EQ(send(relay, clock, "a.txt", 1), UploadFailure::sealingUnavailable());

    // A state seen before any session is replayed to the first one attached.
    relay.channelStateChanged(E2EChannelState::handshaking(1));
    relay.attach(nullptr);
    EXPECT_FALSE(relay.hasSession());
    test::E2ESessionHarness h;
    relay.attach(h.session.get());
    EXPECT_EQ(relay.encryptedUploadBlocker().value_or(QString()),
              "Still setting up the encrypted channel. Try the attachment again in a moment.");
    relay.channelStateChanged(E2EChannelState::ready());
    // The same session again keeps its relay (and its ready state); none leaves it in place.
    relay.attach(h.session.get());
    relay.attach(nullptr);
    EXPECT_FALSE(relay.encryptedUploadBlocker().has_value());
    h.connect();
    EXPECT_EQ(send(relay, h.clock, "a.txt", 100), std::nullopt);
}

// A ready channel that goes away refuses every sealed upload until its next state says
// otherwise, with the block's words when one stopped it; the session it had is let go.
TEST(DeferredEncryptedUploadRelay, AClosedChannelRefusesUntilItsNextState) {
    test::E2ESessionHarness h;
    h.connect();
    DeferredEncryptedUploadRelay relay;
    relay.attach(h.session.get());
    relay.channelStateChanged(E2EChannelState::ready());
    ASSERT_FALSE(relay.encryptedUploadBlocker().has_value());

    relay.channelClosed(std::nullopt);
    EXPECT_EQ(relay.encryptedUploadBlocker(), UploadFailure::sealingUnavailable().message());
    EXPECT_FALSE(relay.hasSession());
    EXPECT_EQ(send(relay, h.clock, "a.txt", 100), UploadFailure::sealingUnavailable());
    relay.channelClosed(QString("The host's key changed."));
    // A session seen again (nothing new says it is ready) does not lift the refusal.
    relay.attach(h.session.get());
    EXPECT_EQ(relay.encryptedUploadBlocker(), QString("The host's key changed."));

    relay.channelStateChanged(E2EChannelState::ready());
    EXPECT_FALSE(relay.encryptedUploadBlocker().has_value());
    EXPECT_EQ(send(relay, h.clock, "b.txt", 100), std::nullopt);
}

}  // namespace
}  // namespace varnu
