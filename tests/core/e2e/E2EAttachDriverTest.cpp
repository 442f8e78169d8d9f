/*
 * Drives the encrypted attach driver and its gate with fake services, a simulated agent and a
 * clock moved by hand. A preflight settles registration and trust and makes a session, opening the
 * socket sends a hello, and the agent's answer, passed to `consume`, gives the driver its key;
 * from then on typing and output travel sealed. The tests keep to that order and break into it at
 * chosen points: a held answer, a forged one, a silent agent, a lost frame. Two drivers that share
 * one peer registry show how siblings on a workspace affect each other.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QSet>

#include "e2e/E2EAttachDriver.h"
#include "e2e/E2EPeerChannels.h"
#include "e2e/E2ESession.h"
#include "support/E2ESessionHarness.h"
#include "support/RunTask.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;
using test::runTask;
using test::startTask;
using Readiness = EncryptionDriver::Readiness;
using Resolution = HostTrustService::Resolution;
using ConfirmOutcome = HostTrustService::ConfirmOutcome;

// Holds a fake answer until the test lets it go.
class Latch : public QObject {
    Q_OBJECT
public:
    // The flag is set before the signal, so code resumed by the signal already finds the latch
    // open.
    void release() {
        open = true;
        Q_EMIT released();
    }
    // Remembers the release for a waiter that arrives after it; the signal alone would already be
    // gone and the wait would never end.
    bool open = false;
Q_SIGNALS:
    void released();
};

// Answers at once when there is no latch or it is already open, and otherwise suspends until the
// release. Both arguments are taken by value, so the coroutine keeps the latch and the answer
// alive while it is suspended, even after the caller's queue has let them go.
template <class T>
QCoro::Task<T> heldAnswer(std::shared_ptr<Latch> latch, T value) {
    if (latch && !latch->open)
        co_await qCoro(latch.get(), &Latch::released);
    co_return value;
}

// What the Rig's resolver answers when a test has queued nothing, so that a plain preflight gets
// through the trust step.
Resolution trustedVectorHost() {
    Resolution r;
    r.kind = Resolution::Kind::trusted;
    r.key = test::vectorHostKey();
    r.fingerprint = r.key.fingerprint;
    return r;
}

// The occasion is left at its default; the admission test replaces it to describe a changed key.
HostTrustPrompt firstUsePrompt() {
    return HostTrustPrompt{"devbox", test::vectorHostKey(), {}};
}

// One driver of the vector workspace over fake services, wired to a simulated agent: what
// the driver sends goes to the agent and the agent's answers come back through `consume`.
struct Rig {
    // The callbacks and fakes hold a raw `this`, so a Rig must stay where it was built. Without
    // `peers` the driver has no siblings to notify.
    explicit Rig(test::ManualClock& clock, E2EPeerChannels* peers = nullptr)
        : agent(kWorkspace, test::vectorHostKeys()) {
        Diagnostics::setSink([this](const QByteArray& line) { lines << line; });
        driver = std::make_unique<E2EAttachDriver>(services(clock), clock, peers);
        // Frames are only queued here. Nothing reaches the agent until `pump`, which lets a test
        // inspect, delay or withhold them.
        driver->sendRaw = [this](const QByteArray& t) { sent << QString::fromUtf8(t); };
        driver->writeOutput = [this](const QByteArray& t) { screen += QString::fromUtf8(t); };
        driver->clearScreen = [this] { ++clears; };
        driver->requestSnapshot = [this] { ++snapshotRequests; };
        driver->keyReady = [this] { ++keyReadies; };
        driver->mustDisconnect = [this](const E2EBlock& b) { disconnects << b; };
    }
    // The driver goes first because its callbacks write to members declared after it, which would
    // otherwise be destroyed before it. The sink captures `this` too and has to be cleared before
    // the Rig is gone.
    ~Rig() {
        driver.reset();
        Diagnostics::setSink({});
    }

    E2EGateServices services(test::ManualClock& clock) {
        E2EGateServices s;
        s.ensureRegistered = [this] {
            return heldAnswer<E2EDeviceRegistry::Registration>(nullptr, registration);
        };
        s.identity = [] { return test::vectorIdentity(); };
        // Each call takes the next latch and the next resolution, in call order, before it can
        // suspend. A held call therefore keeps the answer of its own turn. A null latch in the
        // queue means "do not hold this one".
        s.resolve = [this](QString, QString) {
            std::shared_ptr<Latch> latch =
                resolveLatches.isEmpty() ? nullptr : resolveLatches.takeFirst();
            Resolution r = resolutions.isEmpty() ? trustedVectorHost() : resolutions.takeFirst();
            return heldAnswer<Resolution>(latch, r);
        };
        s.confirm = [this](HostTrustPrompt p, std::function<bool()> stillWanted) {
            return confirmTask(this, p, std::move(stillWanted));
        };
        s.pin = [](QString) { return std::optional<PinnedHost>(); };
        // An id passed once with `e2e` set is remembered for the life of the Rig. If it later
        // comes without the flag the verdict is lost; an id never seen encrypted is plain.
        s.admitSealed = [this](QString id, bool e2e) {
            if (e2e) {
                seen.insert(id);
                return SealedMemory::Verdict::sealed;
            }
            return seen.contains(id) ? SealedMemory::Verdict::lost : SealedMemory::Verdict::plain;
        };
        // Keeping every session here lets tests count those still running, or show that none was
        // made, whatever the driver has let go of.
        s.makeSession = [this, &clock](QString id, DeviceIdentity identity, QString fp,
                                       HostKeyIdentity key) {
            auto session = std::make_shared<E2ESession>(id, identity, fp, key, clock);
            made << session;
            return session;
        };
        return s;
    }

    // A static function rather than a coroutine lambda: a lambda's captures live in the lambda
    // object and may be gone when the coroutine resumes, while parameters are kept in the
    // coroutine itself.
    static QCoro::Task<ConfirmOutcome> confirmTask(Rig* rig, HostTrustPrompt p,
                                                   std::function<bool()> stillWanted) {
        // An own reference, so the latch outlives a test that resets `confirmLatch` during the
        // wait.
        std::shared_ptr<Latch> latch = rig->confirmLatch;
        if (latch && !latch->open)
            co_await qCoro(latch.get(), &Latch::released);
        // As the trust service does: the pin is written only while the person still wants it.
        if (stillWanted && !stillWanted())
            co_return ConfirmOutcome{ConfirmOutcome::Kind::failed, {}, "declined"};
        // Reached only after the check above, so `pinned` lists the confirmations that were still
        // wanted when the latch opened.
        rig->pinned << p.key.fingerprint;
        co_return ConfirmOutcome{ConfirmOutcome::Kind::pinned, p.key.fingerprint, {}};
    }

    EncryptionDriver::Preflight preflight(bool e2e = true) {
        return runTask(driver->preflight(target(e2e)));
    }
    // The label set here is the one expected back in the block for a host without a key.
    static AttachTarget target(bool e2e = true) {
        AttachTarget t{kWorkspace, e2e, false, {}};
        t.agentHostId = "host-1";
        t.hostLabel = "devbox";
        return t;
    }
    EncryptionDriver::Disposition consume(const QString& frame) {
        return runTask(driver->consume(frame.toUtf8()));
    }
    // Delivers what the driver sent to the agent, and the agent's answers back.
    void pump() {
        for (int round = 0; round < 10 && !sent.isEmpty(); ++round) {
            // The queue is emptied before delivery because consuming an answer may make the driver
            // send more; those frames wait for the next round. Ten rounds bound an exchange that
            // would otherwise go on for ever.
            const QStringList out = std::exchange(sent, {});
            // `sent` is empty after a pump, so this is where delivered frames can still be
            // searched.
            relay += out;
            for (const QString& frame : out)
                for (const QString& answer : agent.handleClientFrame(frame))
                    consume(answer);
        }
    }
    void connect() {
        // A fatal assertion leaves only this function. If it fails, the calling test carries on
        // with a socket that was never opened.
        ASSERT_EQ(preflight().readiness, Readiness::ready);
        driver->socketOpened();
        pump();
    }

    // The same id for every Rig, which is what makes two Rigs with common `peers` siblings on one
    // workspace.
    static inline const QString kWorkspace = test::E2ESessionHarness::kWorkspace;
    dev::SimulatedAgentCrypto agent;
    std::unique_ptr<E2EAttachDriver> driver;
    E2EDeviceRegistry::Registration registration =
        E2EDeviceRegistry::Registration::registeredAs("fp", QDateTime::currentDateTimeUtc());
    QList<Resolution> resolutions;
    QList<std::shared_ptr<Latch>> resolveLatches;
    std::shared_ptr<Latch> confirmLatch;
    QSet<QString> seen;
    QList<std::shared_ptr<E2ESession>> made;
    QStringList pinned;
    QStringList sent;
    QStringList relay;
    QString screen;
    int clears = 0;
    int snapshotRequests = 0;
    int keyReadies = 0;
    QList<E2EBlock> disconnects;
    QByteArrayList lines;
};

TEST(E2EAttachDriver, APlainWorkspaceForwardsEverythingAndSendsInputItself) {
    test::ManualClock clock;
    Rig rig(clock);
    EXPECT_EQ(rig.preflight(false).readiness, Readiness::notEncrypted);
    // False tells the caller that the driver did not take the text and that the caller must send
    // it itself.
    EXPECT_FALSE(rig.driver->sendInput("ls\n"));
    EXPECT_EQ(rig.consume(R"({"type":"output","content":"x"})"),
              EncryptionDriver::Disposition::forward);
    EXPECT_TRUE(rig.made.isEmpty());
}

TEST(E2EAttachDriver, TypingAndOutputAreSealedBothWaysAndCharactersSurviveSplitting) {
    test::ManualClock clock;
    Rig rig(clock);
    rig.connect();
    EXPECT_EQ(rig.keyReadies, 1);
    EXPECT_TRUE(rig.driver->sendInput("echo secret-word\n"));
    rig.pump();
    ASSERT_EQ(rig.agent.inputs.size(), 1);
    EXPECT_EQ(rig.agent.inputs[0], "echo secret-word\n");
    // Everything the driver sent so far is in `relay`, the hello as well as the typing.
    for (const QString& frame : rig.relay)
        EXPECT_FALSE(frame.contains("secret-word")) << frame.toStdString();

    // "é" split between two sealed frames reaches the terminal whole.
    const QByteArray word = QString("café!").toUtf8();
    // "é" takes two bytes in UTF-8, so the first four bytes are "caf" and half of it. The driver
    // must hold that half back, since `writeOutput` decodes each piece on its own; the next frame
    // brings the other half and "!".
    EXPECT_EQ(rig.consume(rig.agent.sealOutput(word.left(4))),
              EncryptionDriver::Disposition::consumed);
    EXPECT_EQ(rig.screen, "caf");
    rig.consume(rig.agent.sealOutput(word.mid(4)));
    EXPECT_EQ(rig.screen, "café!");
    // Frames that are not the channel's go on to the socket owner.
    EXPECT_EQ(rig.consume(R"({"type":"pong","seq":1})"), EncryptionDriver::Disposition::forward);
}

TEST(E2EAttachDriver, ASnapshotBeforeTheKeyIsHeldThenDrawnInsteadOfRequestingOne) {
    test::ManualClock clock;
    Rig rig(clock);
    ASSERT_EQ(rig.preflight().readiness, Readiness::ready);
    rig.driver->socketOpened();
    // The agent keys itself on the hello; its output and snapshot arrive before its answer.
    const QStringList hello = std::exchange(rig.sent, {});
    ASSERT_EQ(hello.size(), 1);
    const QStringList answer = rig.agent.handleClientFrame(hello[0]);
    // The driver has no key yet, so this frame cannot be opened: it is dropped, counted and
    // logged.
    rig.consume(rig.agent.sealOutput("lost"));
    EXPECT_EQ(rig.driver->chunkPersi(), 1);
    EXPECT_TRUE(rig.lines.join().contains("dropped: "));
    rig.driver->openSnapshot(
        *EncBlock::fromJson(QJsonDocument::fromJson(
                                rig.agent.sealEnvelope("$ ready", "workspace.output.snapshot", 3))
                                .object()),
        3);
    EXPECT_TRUE(rig.screen.isEmpty());
    ASSERT_EQ(answer.size(), 1);
    // With the key installed the held snapshot is opened, the screen is cleared once and the
    // snapshot drawn. One output frame was lost before, yet no request goes out, because the
    // snapshot takes its place.
    rig.consume(answer[0]);
    EXPECT_EQ(rig.keyReadies, 1);
    EXPECT_EQ(rig.clears, 1);
    EXPECT_EQ(rig.screen, "$ ready");
    EXPECT_EQ(rig.snapshotRequests, 0);
}

TEST(E2EAttachDriver, LostOutputOrAMissingSnapshotAsksForOneOnceTheKeyIsReady) {
    struct Case {
        const char* name;
        bool dropOutput;
        bool snapshotMissing;
        int requests;
    };
    // Either cause alone leads to one request, and both together still lead to one.
    for (const Case& c :
         {Case{"nothing lost", false, false, 0}, Case{"output lost", true, false, 1},
          Case{"no snapshot", false, true, 1}, Case{"both", true, true, 1}}) {
        test::ManualClock clock;
        Rig rig(clock);
        ASSERT_EQ(rig.preflight().readiness, Readiness::ready);
        rig.driver->socketOpened();
        // The agent already has its key after this, so it can seal output, while its answer is
        // kept back from the driver.
        const QStringList answer = rig.agent.handleClientFrame(std::exchange(rig.sent, {})[0]);
        if (c.dropOutput)
            rig.consume(rig.agent.sealOutput("gone"));
        // Set before the answer is delivered, because the driver decides on a request when the key
        // becomes ready.
        rig.driver->setSnapshotMissing(c.snapshotMissing);
        rig.consume(answer[0]);
        EXPECT_EQ(rig.snapshotRequests, c.requests) << c.name;
        // Both reasons are cleared afterwards, so the same loss does not ask again.
        EXPECT_EQ(rig.driver->chunkPersi(), 0) << c.name;
        EXPECT_FALSE(rig.driver->snapshotMissing()) << c.name;
    }
}

TEST(E2EAttachDriver, WithoutAChannelAnEncryptedWorkspaceSwallowsTypingAndNeverConnects) {
    test::ManualClock clock;
    Rig rig(clock);
    Resolution ask;
    ask.kind = Resolution::Kind::needsConfirmation;
    ask.prompt = firstUsePrompt();
    rig.resolutions << ask;
    EXPECT_EQ(rig.preflight().readiness, Readiness::awaitingTrust);
    EXPECT_TRUE(rig.driver->isEncrypted());
    // True although nothing is sent: returning false would make the caller send the text in clear.
    EXPECT_TRUE(rig.driver->sendInput("typed\n"));
    EXPECT_TRUE(rig.sent.isEmpty());
    EXPECT_EQ(rig.driver->gate()->prompt(), firstUsePrompt());
}

// A preflight overtaken by a newer one must not leave a second session running.
TEST(E2EAttachDriver, AnOlderPreflightThatFinishesLateInstallsNothing) {
    test::ManualClock clock;
    Rig rig(clock);
    auto first = std::make_shared<Latch>();
    // The first resolve call waits on `first` and the second answers at once, so the older
    // preflight has to be started first.
    rig.resolveLatches << first << nullptr;
    auto older = startTask(rig.driver->preflight(Rig::target()));
    auto newer = startTask(rig.driver->preflight(Rig::target()));
    ASSERT_TRUE(test::spinUntil([&] { return newer->done; }));
    // Released only when the newer preflight is done, which makes the older one finish last.
    first->release();
    ASSERT_TRUE(test::spinUntil([&] { return older->done; }));
    EXPECT_EQ(newer->get().readiness, Readiness::ready);
    EXPECT_NE(older->get().readiness, Readiness::ready);
    // The older run may have made a session of its own, but then it must be finished; one session
    // in total may still run.
    int running = 0;
    for (const auto& s : rig.made)
        running += s->isFinished() ? 0 : 1;
    EXPECT_EQ(running, 1);
    ASSERT_NE(rig.driver->session(), nullptr);
    EXPECT_EQ(rig.driver->session(), rig.driver->gate()->session());
    EXPECT_FALSE(rig.driver->session()->isFinished());
}

// Seen encrypted in this process, later said to be clear: blocked, never typed in clear.
TEST(E2EAttachDriver, AWorkspaceOnceEncryptedNeverFallsBackToClearInput) {
    test::ManualClock clock;
    Rig rig(clock);
    // This preflight records the workspace as encrypted, so the next one, without the flag, gets
    // the lost verdict.
    rig.connect();
    const EncryptionDriver::Preflight later = rig.preflight(false);
    EXPECT_EQ(later.readiness, Readiness::blocked);
    EXPECT_EQ(later.block, E2EBlock::of(E2EBlock::Kind::encryptionLost));
    EXPECT_TRUE(rig.driver->sendInput("typed\n"));
    EXPECT_TRUE(rig.sent.isEmpty());
    EXPECT_EQ(rig.driver->gate()->banner()->tone, Tone::failed);
}

TEST(E2EAttachDriver, AnUntrustedKeyAnswerClosesTheSocketButAStallOnlyShowsABanner) {
    test::ManualClock clock;
    Rig rig(clock);
    ASSERT_EQ(rig.preflight().readiness, Readiness::ready);
    rig.driver->socketOpened();
    // The vector's answer with only its signature replaced, by 64 bytes of "A" in Base64.
    QJsonObject forged = test::vectorSessionKeyFrame();
    forged["sig"] = QString(QByteArray(64, 'A').toBase64());
    rig.consume(test::jsonText(forged));
    ASSERT_EQ(rig.disconnects.size(), 1);
    EXPECT_EQ(rig.disconnects[0].kind, E2EBlock::Kind::sessionKeyUntrusted);

    // Hellos every 7 s, four times, then the channel is stalled: shown, not disconnected.
    Rig silent(clock);
    silent.agent.silent = true;
    ASSERT_EQ(silent.preflight().readiness, Readiness::ready);
    silent.driver->socketOpened();
    // Hellos go out at 0, 7, 14 and 21 s. The clock ends at 35 s, so the steps to 28 and 35 s show
    // that no fifth one follows.
    for (int i = 0; i < 5; ++i)
        clock.advance(7s);
    EXPECT_EQ(silent.sent.size(), 4);
    EXPECT_TRUE(silent.disconnects.isEmpty());
    ASSERT_TRUE(silent.driver->gate()->banner());
    EXPECT_EQ(silent.driver->gate()->banner()->action, E2EBlock::Action::reconnect);
}

TEST(E2EAttachDriver, TypingHeldPastTheNoticeShowsTheWaitingBanner) {
    test::ManualClock clock;
    Rig rig(clock);
    rig.agent.silent = true;
    ASSERT_EQ(rig.preflight().readiness, Readiness::ready);
    rig.driver->socketOpened();
    // With no key the typing is held. 2048 characters raise no banner; the one after them does.
    rig.driver->sendInput(QString(2048, 'a'));
    EXPECT_FALSE(rig.driver->gate()->banner());
    rig.driver->sendInput("b");
    ASSERT_TRUE(rig.driver->gate()->banner());
    EXPECT_EQ(rig.driver->gate()->banner()->text, QString::fromUtf8(E2EGate::kHoldingText));
    EXPECT_EQ(rig.driver->gate()->banner()->tone, Tone::waiting);
}

TEST(E2EPeerChannels, ASiblingsDetachMakesTheOthersSayHelloAgainWithinBudget) {
    test::ManualClock clock;
    E2EPeerChannels peers;
    Rig a(clock, &peers);
    Rig b(clock, &peers);
    a.connect();
    b.connect();
    ASSERT_EQ(peers.entries(Rig::kWorkspace), 2);
    a.driver->socketClosed();
    // The sibling waits 800 ms after a detach before it says hello: nothing at 799, one frame at
    // 800. The driver that detached stays quiet.
    clock.advance(799ms);
    EXPECT_TRUE(b.sent.isEmpty());
    clock.advance(1ms);
    ASSERT_EQ(b.sent.size(), 1);
    EXPECT_TRUE(b.sent[0].contains("\"hello\""));
    EXPECT_TRUE(b.lines.join().contains("re-announcing this device"));
    EXPECT_TRUE(a.sent.isEmpty());
    // Empties `b.sent`, so the next count starts from zero.
    b.pump();

    // Three more detaches in quick succession: the two within budget replace each other,
    // the one past it is only noted.
    for (int i = 0; i < 3; ++i) {
        a.driver->socketOpened();
        a.driver->socketClosed();
    }
    // The clock stood still during the loop, so every detach fell at the same instant and a single
    // hello comes out when the delay ends.
    clock.advance(800ms);
    EXPECT_EQ(b.sent.size(), 1);
    EXPECT_TRUE(b.lines.join().contains("over the re-announce budget"));
    b.pump();

    // Past the 30 s window the oldest re-announcement no longer counts.
    clock.advance(30s);
    a.driver->socketOpened();
    a.driver->socketClosed();
    clock.advance(800ms);
    EXPECT_EQ(b.sent.size(), 1);

    // A closed socket keeps its entry; `teardown` removes it, and the workspace is forgotten with
    // the last one.
    b.driver->teardown();
    a.driver->teardown();
    EXPECT_FALSE(peers.knows(Rig::kWorkspace));
}

TEST(E2EPeerChannels, ADriverGoneWithoutTeardownIsPrunedAtTheNextDetach) {
    test::ManualClock clock;
    E2EPeerChannels peers;
    Rig a(clock, &peers);
    auto b = std::make_unique<Rig>(clock, &peers);
    a.connect();
    b->connect();
    // Destroys the driver without `teardown`, leaving its entry behind. The next detach drops it,
    // and the one entry left belongs to `a`, whose socket is closed but not torn down.
    b.reset();
    a.driver->socketClosed();
    EXPECT_EQ(peers.entries(Rig::kWorkspace), 1);
    a.driver->teardown();
    EXPECT_FALSE(peers.knows(Rig::kWorkspace));
}

// Cancelling while a confirmation is on its way is a real decline.
TEST(E2EGate, AConfirmationThatAnswersAfterTheDeclineIsDiscarded) {
    test::ManualClock clock;
    Rig rig(clock);
    Resolution ask;
    ask.kind = Resolution::Kind::needsConfirmation;
    ask.prompt = firstUsePrompt();
    rig.resolutions << ask;
    ASSERT_EQ(rig.preflight().readiness, Readiness::awaitingTrust);
    E2EGate& gate = *rig.driver->gate();
    int trusted = 0;
    gate.onTrusted = [&] { ++trusted; };
    // In place before `confirmTrust` is called, so the confirmation is still pending when the
    // decline comes.
    rig.confirmLatch = std::make_shared<Latch>();
    auto confirming = startTask(gate.confirmTrust());
    EXPECT_TRUE(gate.confirming());
    gate.decline();
    rig.confirmLatch->release();
    ASSERT_TRUE(test::spinUntil([&] { return confirming->done; }));
    EXPECT_EQ(trusted, 0);
    EXPECT_TRUE(rig.pinned.isEmpty());
    EXPECT_FALSE(gate.prompt());
    // The service answers the late confirmation with an error, but the question is already closed,
    // so no error is shown.
    EXPECT_FALSE(gate.promptError());
    EXPECT_FALSE(gate.confirming());
    EXPECT_EQ(gate.block(), E2EBlock::of(E2EBlock::Kind::trustDeclined));

    // Verifying again reopens the question; accepting it now records the trust.
    runTask(gate.verifyFingerprint());
    ASSERT_TRUE(gate.prompt());
    rig.confirmLatch.reset();
    runTask(gate.confirmTrust());
    EXPECT_EQ(trusted, 1);
    EXPECT_EQ(rig.pinned.size(), 1);
    EXPECT_FALSE(gate.block());
}

TEST(E2EGate, AdmissionStopsWithTheBlockOfEachCause) {
    struct Case {
        const char* name;
        // An empty field keeps the Rig's default, registered or trusted, so each row fails at one
        // step only.
        std::optional<E2EDeviceRegistry::Registration> registration;
        std::optional<Resolution> resolution;
        E2EBlock block;
    };
    Resolution unavailable;
    unavailable.kind = Resolution::Kind::unavailable;
    unavailable.text = "offline";
    Resolution noKey;
    noKey.kind = Resolution::Kind::hostHasNoKey;
    Resolution inconsistent;
    inconsistent.kind = Resolution::Kind::serverInconsistent;
    Resolution changed;
    changed.kind = Resolution::Kind::keyChanged;
    changed.prompt = firstUsePrompt();
    // A changed key comes with a prompt, yet the gate must block without showing it, as the check
    // for no prompt below confirms.
    changed.prompt->occasion = {HostTrustPrompt::Occasion::Kind::keyChanged, "old"};
    const Case cases[] = {
        {"in flight",
         E2EDeviceRegistry::Registration::inFlightNow(),
         {},
         E2EBlock::deviceNotRegistered()},
        {"refused",
         E2EDeviceRegistry::Registration::refusedWith("no"),
         {},
         E2EBlock::deviceNotRegistered("no")},
        {"unavailable", {}, unavailable, E2EBlock::trustUnknown("offline")},
        {"no key", {}, noKey, E2EBlock::hostKeyMissing("devbox")},
        {"inconsistent", {}, inconsistent, E2EBlock::of(E2EBlock::Kind::serverInconsistent)},
        {"changed", {}, changed, E2EBlock::of(E2EBlock::Kind::hostKeyChanged)},
    };
    for (const Case& c : cases) {
        // A fresh Rig for each row, so no session or remembered workspace carries over.
        test::ManualClock clock;
        Rig rig(clock);
        if (c.registration)
            rig.registration = *c.registration;
        if (c.resolution)
            rig.resolutions << *c.resolution;
        const EncryptionDriver::Preflight p = rig.preflight();
        EXPECT_EQ(p.readiness, Readiness::blocked) << c.name;
        EXPECT_EQ(p.block, c.block) << c.name;
        EXPECT_EQ(rig.driver->gate()->block(), c.block) << c.name;
        EXPECT_FALSE(rig.driver->gate()->prompt()) << c.name;
        EXPECT_TRUE(rig.made.isEmpty()) << c.name;
    }
}

}  // namespace
}  // namespace varnu

#include "E2EAttachDriverTest.moc"
