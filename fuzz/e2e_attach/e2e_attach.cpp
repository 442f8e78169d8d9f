// Two attach drivers on one encrypted workspace, each with its own gate, socket and
// simulated agent, driven by a script: admissions with whatever the device registry, the
// sealed memory and the host's trust answer, socket opens and closes, the agents' answers,
// sealed output and snapshots, tampered and raw frames, typed input, the person's answers to
// the trust question, time passing and teardowns.
//
// Checked: terminal output is always well-formed UTF-8 and comes only from what an agent
// sealed (a raw or tampered frame writes nothing); output frames are never forwarded in the
// clear on an encrypted channel; typed input of an encrypted workspace is never handed back
// to be sent plain; the gate shows the session's state and a banner only without a question;
// a disconnect is asked for only for the blocks that require one; the peer registry holds
// exactly the drivers with a live channel.

#include <fuzzer/FuzzedDataProvider.h>

#include <QSet>
#include <deque>

#include "attach/WebSocketFrameReader.h"
#include "common/E2EPeer.h"
#include "common/FuzzCheck.h"
#include "common/FuzzTask.h"
#include "e2e/E2EAttachDriver.h"
#include "e2e/E2EEncoding.h"
#include "e2e/E2EFrames.h"
#include "e2e/E2EPeerChannels.h"
#include "e2e/E2ESession.h"
#include "support/ManualClock.h"

using namespace varnu;
using namespace varnu::fuzz;

namespace {

using Readiness = EncryptionDriver::Readiness;
using Disposition = EncryptionDriver::Disposition;

// Has no co_await, so the task ends without waiting on anything. The parameter is taken by value
// so that it lives in the coroutine frame and not in the caller.
template <class T>
QCoro::Task<T> answer(T value) {
    co_return value;
}

// What the services answer the next admission, chosen by the script.
// The process's registry of encrypted channels, as the composition root keeps one.
E2EPeerChannels& peerRegistry() {
    // One registry serves the whole process, so an entry left behind by one input would upset the
    // counts of the next. That is why a run has to end with none.
    static E2EPeerChannels registry;
    return registry;
}

// The defaults describe a clean admission: sealed, registered, readable, trusted and matching.
// chooseAnswers replaces them at each preflight, and they then hold until the next one.
struct Answers {
    SealedMemory::Verdict verdict = SealedMemory::Verdict::sealed;
    E2EDeviceRegistry::Registration registration =
        E2EDeviceRegistry::Registration::registeredAs(QStringLiteral("fp"), {});
    bool identityReadable = true;
    HostTrustService::Resolution::Kind resolution = HostTrustService::Resolution::Kind::trusted;
    bool pinnedMatches = true;
    HostTrustService::ConfirmOutcome::Kind confirm = HostTrustService::ConfirmOutcome::Kind::pinned;
};

// Fills the text and key fields whatever the kind is, so only the kind, the fingerprint and the
// prompt vary between answers.
HostTrustService::Resolution resolve(const Answers& a) {
    using Kind = HostTrustService::Resolution::Kind;
    HostTrustService::Resolution r;
    r.kind = a.resolution;
    r.key = hostKey();
    r.fingerprint = hostKeys().fingerprint;
    if (!a.pinnedMatches && a.resolution == Kind::trusted)
        r.fingerprint = QString(64, u'0');  // a pin the agent's key never matches
    // Only these two kinds come with a question for the person. A changed key also carries an
    // occasion with a fingerprint of 64 ones.
    if (a.resolution == Kind::needsConfirmation || a.resolution == Kind::keyChanged) {
        HostTrustPrompt p{QStringLiteral("host"), hostKey(), {}};
        if (a.resolution == Kind::keyChanged)
            p.occasion = {HostTrustPrompt::Occasion::Kind::keyChanged, QString(64, u'1')};
        r.prompt = p;
    }
    r.computed = QStringLiteral("c");
    r.claimed = QStringLiteral("d");
    r.text = QStringLiteral("unavailable");
    return r;
}

// The test's own list of blocks that justify a disconnect, kept apart from the driver's. It is
// used one way only: a disconnect needs one of these kinds, but a block of these kinds is not
// required to bring one.
bool requiresDisconnect(const E2EBlock& block) {
    using K = E2EBlock::Kind;
    return block.kind == K::sessionKeyUntrusted || block.kind == K::hostKeyChanged ||
           block.kind == K::serverInconsistent;
}

// One driver, its agent and the frames on their way between them. Frames move only when a script
// step moves them, so teardowns, time and typed input can fall between a message and its answer.
struct Pane {
    std::unique_ptr<E2EAttachDriver> driver;
    std::unique_ptr<dev::SimulatedAgentCrypto> agent;
    std::deque<QByteArray> toAgent;
    std::deque<QString> toClient;
    bool live = false;       // the last admission installed a channel, not torn down since
    bool encrypted = false;  // the last admission said the workspace is encrypted
};

// The state of one input: two panes that share a clock, one set of service answers and the record
// of what was sealed. The callbacks hold pointers into this object, so it must stay where it was
// built.
struct Run {
    FuzzedDataProvider& in;
    test::ManualClock clock;
    Answers answers;
    bool wholeUtf8;  // every sealed plaintext is whole UTF-8
    QSet<QByteArray> sealedPlain;
    // Counts terminal writes of both panes. Comparing it before and after a frame shows whether
    // that frame wrote anything.
    int writes = 0;
    int sealed = 0;
    Pane panes[2];

    // The mode is drawn before any step. Moving this draw, or any other, changes what a saved
    // input does.
    explicit Run(FuzzedDataProvider& input) : in(input), wholeUtf8(input.ConsumeBool()) {
        for (Pane& pane : panes)
            makeDriver(pane);
    }
    // Drops both drivers while the queues still exist. Members are destroyed in reverse order, so
    // a Pane would otherwise lose toClient and toAgent before its driver, and a frame sent during
    // the driver's destruction would land in a dead queue.
    ~Run() {
        for (Pane& pane : panes)
            pane.driver.reset();
    }

    // The lambdas read answers when they are called, not when they are made, so a new draw also
    // reaches drivers built earlier. They answer without waiting, which lets the callers demand
    // that tasks are done at once.
    E2EGateServices services() {
        E2EGateServices s;
        s.ensureRegistered = [this] { return answer(answers.registration); };
        s.identity = [this]() -> DeviceIdentity {
            // An unreadable identity is reported by an exception, the one service failure here
            // that is not a returned value.
            if (!answers.identityReadable)
                throw std::runtime_error("unreadable");
            return deviceIdentity();
        };
        s.resolve = [this](QString, QString) { return answer(resolve(answers)); };
        // The callback argument is never called. The outcome's kind is the drawn one, while the
        // fingerprint and the text are the same for every kind.
        s.confirm = [this](HostTrustPrompt, std::function<bool()>) {
            return answer(HostTrustService::ConfirmOutcome{answers.confirm, hostKeys().fingerprint,
                                                           QStringLiteral("failed")});
        };
        s.pin = [](QString) -> std::optional<PinnedHost> { return std::nullopt; };
        s.admitSealed = [this](QString, bool) { return answers.verdict; };
        s.makeSession = [this](QString id, DeviceIdentity identity, QString fingerprint,
                               HostKeyIdentity key) {
            return std::make_shared<E2ESession>(std::move(id), std::move(identity),
                                                std::move(fingerprint), key, clock);
        };
        return s;
    }

    // Also used to reopen a pane. The new driver is built before the assignment destroys the old
    // one, so both exist for a moment. The flags are cleared because a new driver has had no
    // admission; the queues keep their frames until the next preflight.
    void makeDriver(Pane& pane) {
        pane.driver = std::make_unique<E2EAttachDriver>(services(), clock, &peerRegistry());
        pane.agent = std::make_unique<dev::SimulatedAgentCrypto>(kWorkspace, hostKeys());
        pane.live = false;
        pane.encrypted = false;
        Pane* p = &pane;
        pane.driver->sendRaw = [p](const QByteArray& frame) { p->toAgent.push_back(frame); };
        pane.driver->writeOutput = [this](const QByteArray& text) {
            ++writes;
            FUZZ_CHECK(!text.isEmpty());
            FUZZ_CHECK(WebSocketFrameReader::isValidUtf8(text));
            // Only in this mode can a write be matched to one whole sealed plaintext. Otherwise
            // the sealed bytes may be broken UTF-8, and the output is held only to being
            // well-formed.
            if (wholeUtf8)
                FUZZ_CHECK(sealedPlain.contains(text));
        };
        // The session must already be in place and ready when the driver calls this, not shortly
        // after.
        pane.driver->keyReady = [p] {
            FUZZ_CHECK(p->driver->session() && p->driver->session()->isReady());
        };
        pane.driver->mustDisconnect = [](const E2EBlock& block) {
            FUZZ_CHECK(requiresDisconnect(block));
        };
    }

    // The running number makes each plaintext unique and never empty: the bytes "ab" give "1:ab"
    // first and "2:ab" next time. In whole UTF-8 mode, invalid bytes become U+FFFD before sealing,
    // so a lone 0xFF is sealed as EF BF BD.
    QByteArray plaintext() {
        QByteArray plain = QByteArray::number(++sealed) + ':';
        const std::string bytes = in.ConsumeRandomLengthString(200);
        plain +=
            wholeUtf8 ? QString::fromStdString(bytes).toUtf8() : QByteArray::fromStdString(bytes);
        sealedPlain.insert(plain);
        return plain;
    }

    // The draws lean towards success so that scripts often get past admission. With even draws,
    // 3/4 x 7/8 x 2/3 x 7/8, about 38%, are registered, readable, trusted and matching at once.
    void chooseAnswers() {
        using V = SealedMemory::Verdict;
        using R = E2EDeviceRegistry::Registration;
        using K = HostTrustService::Resolution::Kind;
        using C = HostTrustService::ConfirmOutcome::Kind;
        const V verdicts[] = {V::sealed, V::sealed, V::plain, V::lost, V::unknown};
        answers.verdict = verdicts[in.ConsumeIntegralInRange(0, 4)];
        const R registrations[] = {
            R::registeredAs(QStringLiteral("fp"), {}), R::refusedWith(QStringLiteral("no")),
            R::unreachableWith(QStringLiteral("down")), R::neverDone(), R::inFlightNow()};
        // One draw in four picks a failure. When the input has run out, draws return their lower
        // bound, so this gives registrations[1], the refusal.
        answers.registration = in.ConsumeIntegralInRange(0, 3) == 0
                                   ? registrations[in.ConsumeIntegralInRange(1, 4)]
                                   : registrations[0];
        answers.identityReadable = in.ConsumeIntegralInRange(0, 7) != 0;
        const K kinds[] = {K::trusted,     K::needsConfirmation,  K::keyChanged,
                           K::unavailable, K::serverInconsistent, K::hostHasNoKey};
        answers.resolution = in.ConsumeIntegralInRange(0, 2) == 0
                                 ? kinds[in.ConsumeIntegralInRange(1, 5)]
                                 : K::trusted;
        answers.pinnedMatches = in.ConsumeIntegralInRange(0, 7) != 0;
        const C outcomes[] = {C::pinned, C::failed, C::keyChanged, C::hostHasNoKey};
        answers.confirm = outcomes[in.ConsumeIntegralInRange(0, 3)];
    }

    void preflight(Pane& pane) {
        chooseAnswers();
        // The drawn flag may take either value without changing whether the workspace counts as
        // not encrypted: the check below goes by the verdict alone.
        AttachTarget target{kWorkspace,
                            in.ConsumeBool(),
                            false,
                            std::nullopt,
                            QStringLiteral("host-fuzz"),
                            QStringLiteral("host")};
        auto outcome = startTask(pane.driver->preflight(target));
        // Must hold before the value is read. The services never wait, so an unfinished task here
        // means the driver is stuck.
        FUZZ_CHECK(outcome->done && outcome->value);
        const EncryptionDriver::Preflight result = *outcome->value;
        pane.live = result.readiness == Readiness::ready;
        // Blocked and awaiting trust count as encrypted too, although they have no session. Typed
        // input must be taken in those states as well.
        pane.encrypted = result.readiness != Readiness::notEncrypted;
        FUZZ_CHECK(pane.driver->hasSession() == pane.live);
        // A workspace reported plain opens plain unless this client saw it sealed; when the
        // keyring has not said what it saw, plain ones still open.
        FUZZ_CHECK((result.readiness == Readiness::notEncrypted) ==
                   (answers.verdict == SealedMemory::Verdict::plain ||
                    answers.verdict == SealedMemory::Verdict::unknown));
        E2EGate* gate = pane.driver->gate();
        if (result.readiness == Readiness::blocked)
            FUZZ_CHECK(gate->block() && gate->banner());
        if (result.readiness == Readiness::awaitingTrust)
            FUZZ_CHECK(gate->prompt() && !gate->banner());
        // A fresh connection: the agent on the other end starts over.
        pane.agent = std::make_unique<dev::SimulatedAgentCrypto>(kWorkspace, hostKeys());
        // Drops what was queued for the earlier connection, along with anything sent during this
        // preflight. The new agent has no part in those exchanges.
        pane.toAgent.clear();
        pane.toClient.clear();
    }

    // Hands one frame to the driver and requires it to finish at once. The session is looked at
    // afterwards, so a frame that ended the session is not held to the output rule.
    Disposition consume(Pane& pane, const QByteArray& frame) {
        auto outcome = startTask(pane.driver->consume(frame));
        FUZZ_CHECK(outcome->done && outcome->value);
        const Disposition d = *outcome->value;
        // Output of an encrypted channel never reaches the terminal as it came.
        if (pane.driver->hasSession()) {
            const std::optional<E2EInboundFrame> decoded = E2EInboundFrame::decode(frame);
            if (decoded && decoded->type == QLatin1String("output"))
                FUZZ_CHECK(d == Disposition::consumed);
        }
        return d;
    }

    // A frame from outside the channel writes nothing to the terminal.
    void consumeForeign(Pane& pane, const QByteArray& frame) {
        // The count is needed because plaintext() also records the text of tampered frames, so the
        // check in writeOutput would let such a text through.
        const int before = writes;
        consume(pane, frame);
        FUZZ_CHECK(writes == before);
    }

    void tampered(Pane& pane) {
        if (!pane.agent->hasKey())
            return;
        QJsonObject frame = jsonObject(pane.agent->sealOutput(plaintext()));
        QJsonObject enc = frame.value(QLatin1String("enc")).toObject();
        QByteArray ct =
            QByteArray::fromBase64(enc.value(QLatin1String("ct")).toString().toLatin1());
        // One number serves both kinds of damage. With 13 and a 20-byte ciphertext, bit 5 of byte
        // 1 is flipped; in the other branch seq grows by 14. Neither can leave the frame
        // unchanged, as the added amount is 1 to 100.
        const unsigned bit = in.ConsumeIntegral<unsigned>();
        if (in.ConsumeBool() && !ct.isEmpty()) {
            ct[qsizetype((bit / 8) % unsigned(ct.size()))] ^= char(1u << (bit % 8));
            enc.insert(QLatin1String("ct"), e2eBase64(ct));
        } else {
            frame.insert(QLatin1String("seq"),
                         frame.value(QLatin1String("seq")).toInteger() + 1 + bit % 100);
        }
        // toObject() returned a copy, so the changed block has to be put back into the frame.
        frame.insert(QLatin1String("enc"), enc);
        consumeForeign(pane, jsonText(frame).toUtf8());
    }

    // The block is opened under seq, but one that is not genuine was sealed under seq + 1: sealed
    // for 8, opened as 7. A genuine one is not required to write, since the pane may have no
    // session to open it with.
    void snapshot(Pane& pane, bool genuine) {
        if (!pane.agent->hasKey())
            return;
        const qint64 seq = in.ConsumeIntegralInRange<qint64>(0, 1000);
        const QByteArray enc = pane.agent->sealEnvelope(
            plaintext(), QStringLiteral("workspace.output.snapshot"), genuine ? seq : seq + 1);
        const std::optional<EncBlock> block =
            EncBlock::fromJson(QJsonDocument::fromJson(enc).object());
        FUZZ_CHECK(block);
        const int before = writes;
        pane.driver->openSnapshot(*block, seq);
        if (!genuine)
            FUZZ_CHECK(writes == before);
    }

    // A sealed transcript body opens to what was sealed, or not at all.
    void transcript(Pane& pane) {
        if (!pane.agent->hasKey())
            return;
        const QByteArray body = plaintext();
        const QJsonObject frame =
            jsonObject(pane.agent->sealTranscript(QStringLiteral("transcript_events"), body));
        const std::optional<EncBlock> block =
            EncBlock::fromJson(frame.value(QLatin1String("enc")).toObject());
        FUZZ_CHECK(block);
        const qint64 seq = frame.value(QLatin1String("seq")).toInteger();
        const std::optional<QByteArray> opened =
            pane.driver->openSealed(*block, QStringLiteral("workspace.transcript.events"), seq);
        FUZZ_CHECK(!opened || *opened == body);
        // The same block must not open under another kind, nor under the next sequence number,
        // even where the first opening succeeded.
        FUZZ_CHECK(
            !pane.driver->openSealed(*block, QStringLiteral("workspace.transcript.page"), seq));
        FUZZ_CHECK(!pane.driver->openSealed(*block, QStringLiteral("workspace.transcript.events"),
                                            seq + 1));
    }

    // Runs after each step and looks at both panes, so a step on one that disturbs the other is
    // caught too.
    void invariants() {
        int live = 0;
        for (Pane& pane : panes) {
            E2EAttachDriver& d = *pane.driver;
            live += pane.live;
            FUZZ_CHECK(d.hasSession() == pane.live);
            E2EGate* gate = d.gate();
            if (gate->prompt())
                FUZZ_CHECK(!gate->banner());
            // The gate shows the session's latest state (or none, once the person declined).
            if (E2ESession* session = d.session();
                session && gate->session() == session && !session->streamsEnded())
                FUZZ_CHECK(!gate->channel() || *gate->channel() == session->currentState());
        }
        // Two panes on the same workspace give 0, 1 or 2 entries. A driver that lost its channel
        // but stayed registered would show up here.
        FUZZ_CHECK(peerRegistry().entries(kWorkspace) == live);
    }

    // Draws one of 18 actions, with no regard to whether it makes sense now. An action that may
    // create or drop a session must also update the pane's flags, or invariants() will fail.
    void step(Pane& pane) {
        switch (in.ConsumeIntegralInRange(0, 17)) {
            case 0:
                preflight(pane);
                break;
            case 1:
                pane.driver->socketOpened();
                break;
            case 2:
                // The live flag is left alone, so invariants() requires that closing the socket
                // neither ends nor creates a session.
                pane.driver->socketClosed();
                break;
            case 3:
                pane.driver->teardown();
                pane.live = false;
                pane.encrypted = false;
                break;
            case 4:
                // The agent handles its whole queue here, but its answers wait in toClient and are
                // delivered one per step, so other events can come between them.
                while (!pane.toAgent.empty()) {
                    const QString frame = QString::fromUtf8(pane.toAgent.front());
                    pane.toAgent.pop_front();
                    for (const QString& a : pane.agent->handleClientFrame(frame))
                        pane.toClient.push_back(a);
                }
                break;
            case 5:
                if (!pane.toClient.empty()) {
                    const QByteArray frame = pane.toClient.front().toUtf8();
                    pane.toClient.pop_front();
                    consume(pane, frame);
                }
                break;
            case 6:
                // Goes straight to the driver, ahead of answers still waiting in toClient. Output
                // can therefore arrive before the driver has seen the agent's side of the key
                // exchange.
                if (pane.agent->hasKey())
                    consume(pane, pane.agent->sealOutput(plaintext()).toUtf8());
                break;
            case 7:
                consumeForeign(pane, QByteArray::fromStdString(in.ConsumeRandomLengthString(400)));
                break;
            case 8:
                snapshot(pane, true);
                break;
            case 9:
                snapshot(pane, false);
                break;
            case 10: {
                const bool took = pane.driver->sendInput(
                    QString::fromStdString(in.ConsumeRandomLengthString(64)));
                // After a teardown, or before the first admission, either result is accepted.
                if (pane.encrypted)
                    FUZZ_CHECK(took);
                break;
            }
            case 11:
                clock.advance(std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 40000)));
                break;
            case 12:
                // Queued behind earlier answers, so the driver learns of it only when a later step
                // delivers it.
                pane.toClient.push_back(pane.agent->invalidate(QStringLiteral("mac_fail")));
                break;
            case 13:
                tampered(pane);
                break;
            case 14:
                transcript(pane);
                break;
            case 15: {
                E2EGate* gate = pane.driver->gate();
                switch (in.ConsumeIntegralInRange(0, 2)) {
                    case 0:
                        FUZZ_CHECK(startTask(gate->verifyFingerprint())->done);
                        break;
                    case 1:
                        // Gets the outcome drawn by the last preflight. Only completion is
                        // checked, as any outcome is allowed.
                        FUZZ_CHECK(startTask(gate->confirmTrust())->done);
                        break;
                    default:
                        gate->decline();
                        // Holds even if no question was open: declining always leaves a block and
                        // no prompt.
                        FUZZ_CHECK(!gate->prompt() && gate->block());
                        break;
                }
                break;
            }
            case 16:
                pane.driver->setSnapshotMissing(in.ConsumeBool());
                break;
            default:
                // One in four of these draws replaces the driver without a teardown, so its
                // destruction alone has to remove its registry entry.
                if (in.ConsumeIntegralInRange(0, 3) == 0)
                    makeDriver(pane);  // the pane closed and opened again
                break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libFuzzer calls this once, before the first input.
    quietDiagnostics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    {
        // The inner scope ends the run, and with it both drivers, before the registry is checked
        // below.
        Run run(in);
        int steps = 0;
        // At most 47 steps, since the counter is raised before the comparison. If the bytes run
        // out inside a step, its remaining draws return their lower bounds.
        while (in.remaining_bytes() > 0 && ++steps < 48) {
            run.step(run.panes[in.ConsumeBool() ? 1 : 0]);
            run.invariants();
        }
    }
    // Every driver is gone: the registry of peers keeps none of them.
    FUZZ_CHECK(peerRegistry().entries(kWorkspace) == 0);
    return 0;
}
