#include "e2e/SealedMemory.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QCoreApplication>

#include "e2e/EncryptionDriver.h"
#include "platform/Diagnostics.h"
#include "platform/VarnuKeychain.h"
#include "support/RecordingSecretStore.h"
#include "support/RunTask.h"

namespace varnu {
namespace {

using Verdict = SealedMemory::Verdict;

class SealedMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Diagnostics::setSink([this](const QByteArray& l) { lines << l; });
    }
    void TearDown() override { Diagnostics::setSink({}); }

    std::optional<QSet<QString>> stored() const {
        auto it = store.memory.items.find({service, "e2e-sealed"});
        if (it == store.memory.items.end())
            return std::nullopt;
        return SealedMemory::decode(it->second);
    }

    const QString service = VarnuKeychain::service();
    test::RecordingSecretStore store;
    QByteArrayList lines;
};

TEST_F(SealedMemoryTest, ASealedWorkspaceStaysSealedAcrossARestart) {
    {
        SealedMemory first(store, service);
        EXPECT_EQ(first.admit("ws1", true), Verdict::sealed);
        EXPECT_EQ(first.admit("ws2", false), Verdict::plain);
        EXPECT_EQ(first.admit("ws1", false), Verdict::lost);
    }
    EXPECT_EQ(stored(), (QSet<QString>{"ws1"}));

    SealedMemory next(store, service);  // a new process over the same keyring
    EXPECT_EQ(next.admit("ws1", false), Verdict::lost);
    EXPECT_EQ(next.admit("ws2", false), Verdict::plain);
    EXPECT_EQ(next.admit("ws3", true), Verdict::sealed);
    EXPECT_EQ(stored(), (QSet<QString>{"ws1", "ws3"}));
    // Seeing a remembered workspace sealed again writes nothing new.
    store.calls.clear();
    EXPECT_EQ(next.admit("ws3", true), Verdict::sealed);
    EXPECT_TRUE(store.writes().isEmpty()) << store.writes().join(", ").toStdString();
}

TEST_F(SealedMemoryTest, ARefusedReadNeverCountsAsNotSealed) {
    store.memory.items[{service, "e2e-sealed"}] = SealedMemory::encode({"ws1"});
    store.refuseReadOf << "e2e-sealed";
    SealedMemory memory(store, service);
    qint64 now = 0;
    memory.setClockForTesting([&] { return now; });
    EXPECT_EQ(memory.admit("ws1", false), Verdict::unknown);
    EXPECT_EQ(memory.admit("ws9", false), Verdict::unknown);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains("e2e-sealed")) << lines.last().toStdString();

    // A sealed answer is remembered in this process, and the refused item is not rewritten
    // (that would forget ws1).
    EXPECT_EQ(memory.admit("ws2", true), Verdict::sealed);
    EXPECT_TRUE(store.writes().isEmpty()) << store.writes().join(", ").toStdString();
    EXPECT_EQ(memory.admit("ws2", false), Verdict::lost);

    store.refuseReadOf.clear();
    now += SealedMemory::kFirstRetryMs;
    EXPECT_EQ(memory.admit("ws1", false), Verdict::lost);
    EXPECT_EQ(memory.admit("ws9", false), Verdict::plain);
}

TEST_F(SealedMemoryTest, ARefusedWriteStillHoldsForThisProcess) {
    store.refuseWriteOf << "e2e-sealed";
    SealedMemory memory(store, service);
    EXPECT_EQ(memory.admit("ws1", true), Verdict::sealed);
    EXPECT_EQ(memory.admit("ws1", false), Verdict::lost);
    EXPECT_FALSE(stored());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains("e2e-sealed")) << lines.last().toStdString();
}

TEST_F(SealedMemoryTest, AnUnreadableItemIsReportedAndReplaced) {
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray(R"({"workspaces":"ws1"})"),
                                  QByteArray(R"({"workspaces":[1]})"), QByteArray("[]")}) {
        EXPECT_FALSE(SealedMemory::decode(bad)) << bad.toStdString();
        store.memory.items[{service, "e2e-sealed"}] = bad;
        lines.clear();
        SealedMemory memory(store, service);
        EXPECT_EQ(memory.admit("ws1", false), Verdict::plain);
        EXPECT_EQ(lines.size(), 1);
        EXPECT_EQ(memory.admit("ws2", true), Verdict::sealed);
        EXPECT_EQ(stored(), (QSet<QString>{"ws2"})) << bad.toStdString();
    }
}

// With a keyring runner nothing touches the keyring where the memory is asked: the list is
// read once by load(), every judgement answers from memory, and writes go through the runner.
TEST_F(SealedMemoryTest, WithARunnerTheKeyringIsReadOnceAndWrittenThroughIt) {
    store.memory.items[{service, "e2e-sealed"}] = SealedMemory::encode({"ws1"});
    std::vector<std::function<void()>> held;
    SealedMemory memory(store, service, [&](std::function<void()> job) { held.push_back(job); });
    auto runHeld = [&] {
        while (!held.empty()) {
            auto jobs = std::move(held);
            held.clear();
            for (auto& job : jobs)
                job();
            QCoreApplication::processEvents();
        }
    };
    // Before the list is read, a plain answer is unchecked, never plain.
    EXPECT_EQ(memory.admit("ws9", false), Verdict::unknown);
    EXPECT_TRUE(store.calls.isEmpty()) << store.calls.join(", ").toStdString();

    QCoro::Task<> loading = memory.load();
    runHeld();
    test::runTask(std::move(loading));
    store.calls.clear();
    EXPECT_EQ(memory.admit("ws1", false), Verdict::lost);
    EXPECT_EQ(memory.admit("ws9", false), Verdict::plain);
    EXPECT_EQ(memory.admit("ws2", true), Verdict::sealed);
    EXPECT_TRUE(store.calls.isEmpty()) << store.calls.join(", ").toStdString();
    EXPECT_FALSE(memory.takeUnknownNotice());
    ASSERT_EQ(held.size(), 1u);
    runHeld();
    EXPECT_EQ(stored(), (QSet<QString>{"ws1", "ws2"}));
}

// A refused read leaves plain answers unchecked (the person is told once), asks the keyring
// again in the background, and keeps what this process saw sealed meanwhile.
TEST_F(SealedMemoryTest, WithARunnerARefusedReadIsAskedAgainAndSightingsJoinTheList) {
    store.memory.items[{service, "e2e-sealed"}] = SealedMemory::encode({"ws1"});
    store.refuseReadOf << "e2e-sealed";
    std::vector<std::function<void()>> held;
    SealedMemory memory(store, service, [&](std::function<void()> job) { held.push_back(job); });
    qint64 now = 0;
    memory.setClockForTesting([&] { return now; });
    auto drain = [&] {
        while (!held.empty()) {
            auto jobs = std::move(held);
            held.clear();
            for (auto& job : jobs)
                job();
            QCoreApplication::processEvents();
        }
    };
    QCoro::Task<> loading = memory.load();
    drain();
    test::runTask(std::move(loading));
    store.calls.clear();
    now += SealedMemory::kFirstRetryMs;
    EXPECT_EQ(memory.admit("ws1", false), Verdict::unknown);
    EXPECT_EQ(memory.admit("ws2", true), Verdict::sealed);
    EXPECT_EQ(memory.admit("ws2", false), Verdict::lost);
    EXPECT_TRUE(store.calls.isEmpty()) << store.calls.join(", ").toStdString();
    EXPECT_TRUE(memory.takeUnknownNotice());
    EXPECT_FALSE(memory.takeUnknownNotice());

    // Only one read is asked for at a time, on the runner.
    EXPECT_EQ(held.size(), 1u);
    store.refuseReadOf.clear();
    drain();
    EXPECT_EQ(memory.admit("ws1", false), Verdict::lost);
    EXPECT_EQ(memory.admit("ws9", false), Verdict::plain);
    EXPECT_EQ(stored(), (QSet<QString>{"ws1", "ws2"}));
}

// A keyring that refuses every read is not asked on every judgement (an upload asks for each
// chunk): after a refusal it is asked again after a pause that doubles, with a runner or not.
TEST_F(SealedMemoryTest, AKeyringThatRefusesIsAskedAgainAfterGrowingPauses) {
    store.refuseReadOf << "e2e-sealed";
    for (const bool withRunner : {false, true}) {
        SCOPED_TRACE(withRunner ? "with a runner" : "in place");
        store.calls.clear();
        std::vector<std::function<void()>> held;
        SealedMemory memory(
            store, service,
            withRunner ? WorkerRunner([&](std::function<void()> job) { held.push_back(job); })
                       : WorkerRunner{});
        qint64 now = 0;
        memory.setClockForTesting([&] { return now; });
        // 25 seconds of a plain upload: a judgement every 50 ms.
        for (int i = 0; i < 500; ++i, now += 50) {
            EXPECT_EQ(memory.admit("plain", false), Verdict::unknown);
            for (auto jobs = std::exchange(held, {}); auto& job : jobs)
                job();
            QCoreApplication::processEvents();
        }
        // Asked at 0, 1, 3, 7 and 15 seconds.
        EXPECT_EQ(store.calls.count("read e2e-sealed"), 5) << store.calls.join(", ").toStdString();
    }
}

// The stand-in driver turns each verdict into a preflight, and only a plain one lets typed
// input out in the clear.
TEST_F(SealedMemoryTest, TheDriverBlocksEveryVerdictButPlain) {
    using Readiness = EncryptionDriver::Readiness;
    store.memory.items[{service, "e2e-sealed"}] = SealedMemory::encode({"seen"});
    struct Case {
        const char* id;
        bool e2eEnabled;
        bool refuseRead;
        Readiness readiness;
        std::optional<E2EBlock::Kind> block;
    };
    const Case cases[] = {
        {"fresh", false, false, Readiness::notEncrypted, std::nullopt},
        {"seen", false, false, Readiness::blocked, E2EBlock::Kind::encryptionLost},
        {"other", true, false, Readiness::blocked, E2EBlock::Kind::channelUnusable},
        {"fresh", false, true, Readiness::blocked, E2EBlock::Kind::trustUnknown},
    };
    for (const Case& c : cases) {
        store.refuseReadOf = c.refuseRead ? QStringList{"e2e-sealed"} : QStringList{};
        // A process of its own each time: the list is read once and then kept.
        SealedMemory memory(store, service);
        PassThroughDriver driver(&memory);
        const auto preflight =
            test::runTask(driver.preflight(AttachTarget{c.id, c.e2eEnabled, false, {}}));
        EXPECT_EQ(preflight.readiness, c.readiness) << c.id;
        if (c.block) {
            EXPECT_EQ(preflight.block.kind, *c.block) << c.id;
        }
        // True: the driver took the text and nothing goes out plain.
        EXPECT_EQ(driver.sendInput("secret\r"), c.readiness != Readiness::notEncrypted) << c.id;
    }
}

}  // namespace
}  // namespace varnu
