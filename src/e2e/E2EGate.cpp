/*
 * Decides how a workspace may be attached: in the clear, over an encrypted session, after the
 * person trusts the host's key, or not at all. runPrepare asks the sealed memory, the device
 * registry, the device identity and the host trust service in that order, and only a trusted host
 * gets a session. The session's states then flow through drainStates to the observed fields and
 * the callbacks, and banner() is derived from those fields. runPrepare and runConfirm hold a
 * generation ticket and check it after each wait, so an overtaken answer does not act on the gate
 * as a current one would.
 */
#include "e2e/E2EGate.h"

#include <QSet>

#include "e2e/E2EEncoding.h"
#include "e2e/E2ESession.h"
#include "platform/Clock.h"
#include "wire/APIClient.h"

namespace varnu {
namespace {

// Wraps a ready value as a task. The lambdas in live() can then return early while staying plain
// functions: a lambda that was itself a coroutine would reach its captures through the closure
// object, which must then outlive every suspension.
template <class T>
QCoro::Task<T> answer(T value) {
    co_return value;
}

// Without a sealed memory, this process still remembers the workspaces it saw encrypted.
QSet<QString>& seenEncryptedHere() {
    // One set for the whole process, shared by all gates. Entries are only added, so a workspace
    // once seen encrypted counts as such until the process ends.
    static QSet<QString> seen;
    return seen;
}

// The failures for which drainStates also asks the owner to drop the connection. Any other failed
// state is still published as the channel state, without that request.
bool disconnects(const E2EBlock& block) {
    using K = E2EBlock::Kind;
    return block.kind == K::sessionKeyUntrusted || block.kind == K::hostKeyChanged ||
           block.kind == K::serverInconsistent;
}

}  // namespace

// A block with title "A" and detail "B" reads "A. B"; tone and action are taken over as they are.
E2EBanner::E2EBanner(const E2EBlock& block)
    : text(block.title() + QStringLiteral(". ") + block.detail()),
      tone(block.tone()),
      action(block.action()) {}

E2EBanner::E2EBanner(QString text, Tone tone, E2EBlock::Action action)
    : text(std::move(text)), tone(tone), action(action) {}

// Binds the gate's services to the real objects. The API client, registry and trust service are
// held through QPointer, so a call after one of them is destroyed gets a refusal. `pins`, `sealed`
// and `clock` are captured as plain pointers and must outlive every use of these services; the
// first two may be null.
E2EGateServices E2EGateServices::live(APIClient& api, E2EDeviceRegistry* registry,
                                      HostTrustService* trust, HostTrustStore* pins,
                                      SealedMemory* sealed, Clock& clock) {
    QPointer<APIClient> client(&api);
    QPointer<E2EDeviceRegistry> devices(registry);
    QPointer<HostTrustService> service(trust);
    E2EGateServices s;
    s.ensureRegistered = [client, devices]() -> QCoro::Task<Registration> {
        if (!client || !devices)
            return answer(Registration::neverDone());
        return devices->ensureRegistered(*client, std::nullopt,
                                         std::chrono::milliseconds(E2EGate::kReassertAfter));
    };
    s.identity = [devices]() -> DeviceIdentity {
        // There is no empty DeviceIdentity to answer with, so this throws; runPrepare makes the
        // call inside a try block.
        if (!devices)
            throw DeviceKeyStore::StoreError(DeviceKeyStore::StoreError::Kind::negataDalPortachiavi,
                                             0, QStringLiteral("no device registry"));
        return devices->identity();
    };
    s.resolve = [client, service](QString hostId, QString label) -> QCoro::Task<Resolution> {
        // Answers `unavailable` and never `trusted`, so runPrepare stops with this text and opens
        // no session.
        if (!client || !service) {
            Resolution r;
            r.kind = Resolution::Kind::unavailable;
            r.text = QStringLiteral("this computer can't check host keys");
            return answer(r);
        }
        return service->resolve(std::move(hostId), std::move(label), *client);
    };
    s.keys = [client, service](QString hostId) -> QCoro::Task<HostTrustService::KeyLookup> {
        if (!client || !service) {
            HostTrustService::KeyLookup none;
            none.text = QStringLiteral("this computer can't check host keys");
            return answer(none);
        }
        return service->keys(std::move(hostId), *client);
    };
    s.confirm = [client, service](
                    HostTrustPrompt prompt,
                    std::function<bool()> stillWanted) -> QCoro::Task<ConfirmOutcome> {
        // runConfirm shows this text as the prompt's error and leaves the prompt open.
        if (!client || !service)
            return answer(ConfirmOutcome{ConfirmOutcome::Kind::failed,
                                         {},
                                         QStringLiteral("this computer can't record trust")});
        return service->confirm(std::move(prompt), *client, std::move(stillWanted));
    };
    // Without a pin store every host reads as unpinned, so runVerify has no earlier fingerprint to
    // compare with.
    s.pin = [pins](QString hostId) -> std::optional<PinnedHost> {
        return pins ? pins->pin(hostId) : std::nullopt;
    };
    // Without a sealed memory the set decides. For example, "w1" reported encrypted is remembered
    // and sealed; reported clear later, it is lost. "w2", only ever reported clear, is plain. This
    // path never answers `unknown`.
    s.admitSealed = [sealed](QString id, bool e2eEnabled) {
        if (sealed)
            return sealed->admit(id, e2eEnabled);
        if (e2eEnabled) {
            seenEncryptedHere().insert(id);
            return SealedMemory::Verdict::sealed;
        }
        return seenEncryptedHere().contains(id) ? SealedMemory::Verdict::lost
                                                : SealedMemory::Verdict::plain;
    };
    s.takeUnknownNotice = [sealed] { return sealed && sealed->takeUnknownNotice(); };
    Clock* c = &clock;
    s.makeSession = [c](QString id, DeviceIdentity identity, QString fingerprint,
                        HostKeyIdentity key) {
        return std::make_shared<E2ESession>(std::move(id), std::move(identity),
                                            std::move(fingerprint), key, *c);
    };
    return s;
}

E2EGate::E2EGate(E2EGateServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

E2EGate::~E2EGate() {
    // Whoever listens may be going too (the driver that holds this gate).
    onChannelGone = nullptr;
    // The session is shut down even if someone else still shares it. The fields are still set on
    // the way, so changed() can be emitted from the destructor.
    tearDownSession();
}

// ---- observed fields ---------------------------------------------------------------------

#define VARNU_GATE_SETTER(name, member, type) \
    void E2EGate::name(type value) {          \
        if (member == value)                  \
            return;                           \
        member = std::move(value);            \
        Q_EMIT changed();                     \
    }
// An equal value emits nothing, and the member is stored before changed() goes out, so a slot
// reads the new value. Each setter emits on its own: a slot connected directly runs between two
// setter calls and sees the fields half updated, which is why the order of calls below matters.
VARNU_GATE_SETTER(setPrompt, m_prompt, std::optional<HostTrustPrompt>)
VARNU_GATE_SETTER(setDeferredPrompt, m_deferredPrompt, std::optional<HostTrustPrompt>)
VARNU_GATE_SETTER(setConfirming, m_confirming, bool)
VARNU_GATE_SETTER(setPromptError, m_promptError, std::optional<QString>)
VARNU_GATE_SETTER(setChannel, m_channel, std::optional<E2EChannelState>)
VARNU_GATE_SETTER(setBlock, m_block, std::optional<E2EBlock>)
VARNU_GATE_SETTER(setPinnedFingerprint, m_pinnedFingerprint, std::optional<QString>)
VARNU_GATE_SETTER(setNotice, m_notice, std::optional<E2EBanner>)
#undef VARNU_GATE_SETTER

std::optional<E2EBanner> E2EGate::banner() const {
    // The first match wins: an open prompt hides the banner altogether, then a block outranks
    // everything else. The notice shows only while there is no channel, and of the channel states
    // only a failure or held input has a banner.
    if (m_prompt)
        return std::nullopt;
    if (m_block)
        return E2EBanner(*m_block);
    if (!m_channel)
        return m_notice;
    if (const auto* failed = std::get_if<E2EChannelState::Failed>(&m_channel->value))
        return E2EBanner(failed->block);
    if (std::holds_alternative<E2EChannelState::HoldingInput>(m_channel->value))
        return E2EBanner(QString::fromUtf8(kHoldingText), Tone::waiting, E2EBlock::Action::none);
    return std::nullopt;
}

// ---- admission ---------------------------------------------------------------------------

QCoro::Task<E2EReadiness> E2EGate::prepare(AttachTarget workspace) {
    // The ticket is taken at the call, so a newer prepare() makes every earlier one stale,
    // whichever answer arrives first. The coroutine is handed a QPointer and its own copy of the
    // target, as the gate may be gone when it resumes.
    return runPrepare(this, m_prepare.begin(), std::move(workspace));
}

// Ends an attempt with a refusal. The block is set before the channel is closed, so an
// onChannelGone listener that reads the gate finds the reason there. After tearDownSession has
// closed a live channel, the listener is called a second time, now with the block. `block` is
// moved only in the last step because the earlier ones still need it.
E2EReadiness E2EGate::stop(E2EBlock block) {
    setBlock(block);
    closeChannel(block);
    setPrompt(std::nullopt);
    return E2EReadiness{E2EReadiness::Blocked{std::move(block)}};
}

// With no such service the reported flag decides alone, and neither `lost` nor `unknown` can come
// out.
SealedMemory::Verdict E2EGate::admit(const QString& workspaceId, bool e2eEnabled) {
    using Verdict = SealedMemory::Verdict;
    return m_services.admitSealed ? m_services.admitSealed(workspaceId, e2eEnabled)
                                  : (e2eEnabled ? Verdict::sealed : Verdict::plain);
}

// Asks as if the workspace had been reported clear. Only `lost` refuses; `unknown` passes, just as
// runPrepare lets it open in the clear.
std::optional<E2EBlock> E2EGate::refusesPlain(const QString& workspaceId) {
    if (admit(workspaceId, false) == SealedMemory::Verdict::lost)
        return E2EBlock::of(E2EBlock::Kind::encryptionLost);
    return std::nullopt;
}

QCoro::Task<E2EReadiness> E2EGate::runPrepare(QPointer<E2EGate> self, Generation::Ticket ticket,
                                              AttachTarget w) {
    using Verdict = SealedMemory::Verdict;
    // An answer that is no longer wanted changes nothing and opens no session.
    const E2EReadiness stale{E2EReadiness::Blocked{E2EBlock::of(E2EBlock::Kind::channelUnusable)}};
    // QCoro tasks start at once, so everything up to the first co_await runs inside the prepare()
    // call. For an encrypted workspace the old session is therefore already down when the caller
    // gets its task.
    const Verdict verdict = self->admit(w.id, w.e2eEnabled);
    // Unchecked (the keyring has not said which workspaces were sealed): a workspace this
    // process never saw sealed opens as reported, and the person hears once what that means.
    if (verdict == Verdict::plain || verdict == Verdict::unknown) {
        self->setBlock(std::nullopt);
        self->setPrompt(std::nullopt);
        self->setPromptError(std::nullopt);
        // The verdict is tested first, so a plain workspace does not use up the one notice.
        if (verdict == Verdict::unknown && self->m_services.takeUnknownNotice &&
            self->m_services.takeUnknownNotice())
            self->setNotice(E2EBanner(QString::fromUtf8(kUncheckedText), Tone::waiting,
                                      E2EBlock::Action::none));
        else
            self->setNotice(std::nullopt);
        co_return E2EReadiness{E2EReadiness::NotEncrypted{}};
    }
    self->setNotice(std::nullopt);
    // The old session goes before anything is asked for the new one, so no refusal or wait below
    // leaves it running.
    self->tearDownSession();
    // Seen encrypted before and now said to be clear: never attach it in the clear.
    if (verdict == Verdict::lost)
        co_return self->stop(E2EBlock::of(E2EBlock::Kind::encryptionLost));
    self->setBlock(std::nullopt);

    using RKind = E2EDeviceRegistry::Registration::Kind;
    auto registering = self->m_services.ensureRegistered();
    const E2EDeviceRegistry::Registration registration = co_await std::move(registering);
    // `self` is tested first because the gate may have been destroyed during the wait; reading the
    // ticket through it would then dereference null. The same check follows the next wait.
    if (!self || !self->m_prepare.isCurrent(ticket))
        co_return stale;
    if (registration.kind != RKind::registered) {
        // Only these two kinds pass their text on to the block; the others stop without one.
        const bool withText =
            registration.kind == RKind::refused || registration.kind == RKind::unreachable;
        co_return self->stop(E2EBlock::deviceNotRegistered(
            withText ? std::optional<QString>(registration.text) : std::nullopt));
    }
    std::optional<DeviceIdentity> identity;
    try {
        // An exception leaves the optional empty. Its own message is dropped, and the block below
        // carries kKeyUnreadable.
        identity = self->m_services.identity();
    } catch (const std::exception&) {
    }
    if (!identity)
        co_return self->stop(E2EBlock::deviceNotRegistered(QString::fromUtf8(kKeyUnreadable)));

    // Stored before the host's key is looked up, so verifyFingerprint() can ask again for this
    // host even when the lookup ends in a refusal.
    self->m_currentHost = Host{w.agentHostId, w.hostLabel};
    using Kind = HostTrustService::Resolution::Kind;
    auto resolving = self->m_services.resolve(w.agentHostId, w.hostLabel);
    const HostTrustService::Resolution r = co_await std::move(resolving);
    if (!self || !self->m_prepare.isCurrent(ticket))
        co_return stale;
    switch (r.kind) {
        case Kind::trusted: {
            self->setPinnedFingerprint(r.fingerprint);
            // Kept but not shown: m_prompt is cleared below.
            self->setDeferredPrompt(HostTrustPrompt{w.hostLabel, r.key, {}});
            std::shared_ptr<E2ESession> session =
                self->m_services.makeSession(w.id, *identity, r.fingerprint, r.key);
            // observe() drains the session at once, so states it already holds reach
            // onChannelState before the caller receives Ready. The gate keeps its own share of the
            // session, and the caller gets the other.
            self->observe(session);
            self->setBlock(std::nullopt);
            self->setPrompt(std::nullopt);
            self->setPromptError(std::nullopt);
            co_return E2EReadiness{E2EReadiness::Ready{std::move(session)}};
        }
        // No session is made while trust is open. Once the key is pinned, runConfirm calls
        // onTrusted, and a session then takes a new prepare().
        case Kind::needsConfirmation:
            self->setPinnedFingerprint(std::nullopt);
            self->setDeferredPrompt(r.prompt);
            self->setPrompt(r.prompt);
            self->setPromptError(std::nullopt);
            self->setChannel(std::nullopt);
            self->setBlock(std::nullopt);
            co_return E2EReadiness{E2EReadiness::AwaitingTrust{}};
        case Kind::keyChanged: {
            const bool changed =
                r.prompt && r.prompt->occasion.kind == HostTrustPrompt::Occasion::Kind::keyChanged;
            // The fingerprint shown stays the one pinned earlier, not the new key's. It is known
            // only when the prompt says the key changed; otherwise the field is cleared.
            self->setPinnedFingerprint(changed ? std::optional<QString>(r.prompt->occasion.previous)
                                               : std::nullopt);
            // stop() closes the prompt, so the new key is only kept here; verifyFingerprint() is
            // what opens a prompt for it.
            self->setDeferredPrompt(r.prompt);
            co_return self->stop(E2EBlock::of(E2EBlock::Kind::hostKeyChanged));
        }
        case Kind::serverInconsistent:
            // Both fingerprints go to the log because the block is built from its kind alone and
            // carries neither.
            E2ELog::note("host " + w.agentHostId + " served a key hashing to " + r.computed +
                         " but published " + r.claimed);
            co_return self->stop(E2EBlock::of(E2EBlock::Kind::serverInconsistent));
        case Kind::unavailable:
            co_return self->stop(E2EBlock::trustUnknown(r.text));
        case Kind::hostHasNoKey:
            co_return self->stop(E2EBlock::hostKeyMissing(w.hostLabel));
    }
    // A kind that no case handles ends as a refusal, without a session.
    co_return stale;
}

// Replaces the watched session. The old connection is cut first, so only the new session drives
// drainStates.
void E2EGate::observe(std::shared_ptr<E2ESession> session) {
    QObject::disconnect(m_stateWatch);
    m_session = std::move(session);
    m_stateWatch = connect(m_session.get(), &E2ESession::stateAvailable, this,
                           &E2EGate::drainStates, Qt::DirectConnection);
    // States queued before the connection was made signalled to nobody here, so they are fetched
    // now.
    drainStates();
}

// Publishes each waiting state in order: first the observed field, then onChannelState, then the
// disconnect request if the failure calls for one. It runs inside the session's signal, as the
// connection is direct.
void E2EGate::drainStates() {
    if (!m_session)
        return;
    QPointer<E2EGate> self(this);
    // The loop walks its own list, so a callback that replaces or drops m_session does not disturb
    // the iteration.
    const QList<E2EChannelState> states = m_session->takeStates();
    for (const E2EChannelState& state : states) {
        if (!self)
            return;
        setChannel(state);
        if (onChannelState)
            onChannelState(state);
        // The callback may have destroyed the gate, and the code below still reads a member.
        if (!self)
            return;
        if (const auto* failed = std::get_if<E2EChannelState::Failed>(&state.value)) {
            // For example, a failure with hostKeyChanged calls onMustDisconnect, while one with
            // channelUnusable only shows in the channel state and its banner.
            if (disconnects(failed->block) && onMustDisconnect)
                onMustDisconnect(failed->block);
        }
    }
}

void E2EGate::tearDownSession() {
    // Cut before shutdown(), so states the session reports while closing no longer reach
    // drainStates.
    QObject::disconnect(m_stateWatch);
    // Read before the session pointer is emptied below. Without a session or channel,
    // onChannelGone is not called, so a repeated teardown stays silent.
    const bool hadChannel = m_session || m_channel;
    // The member is emptied first and the local pointer keeps the session alive through
    // shutdown(), so code that reenters the gate finds no session to shut down twice.
    if (std::shared_ptr<E2ESession> session = std::exchange(m_session, nullptr))
        session->shutdown();
    if (hadChannel)
        closeChannel(std::nullopt);
    else
        setChannel(std::nullopt);
}

// Clears the field before the callback, so the listener sees no channel. An empty `why` means the
// session was torn down without a refusal.
void E2EGate::closeChannel(const std::optional<E2EBlock>& why) {
    setChannel(std::nullopt);
    if (onChannelGone)
        onChannelGone(why);
}

void E2EGate::teardown() {
    // Cancelled before the fields are cleared: a prepare still waiting then comes back stale and
    // cannot fill them again. A confirm still waiting resets m_confirming itself when it resumes.
    m_prepare.cancel();
    m_confirm.cancel();
    tearDownSession();
    setPrompt(std::nullopt);
    setDeferredPrompt(std::nullopt);
    setBlock(std::nullopt);
    setChannel(std::nullopt);
    setPinnedFingerprint(std::nullopt);
    setNotice(std::nullopt);
    m_currentHost.reset();
}

// ---- the person's answers ----------------------------------------------------------------

QCoro::Task<> E2EGate::verifyFingerprint() {
    return runVerify(this);
}

QCoro::Task<> E2EGate::runVerify(QPointer<E2EGate> self) {
    self->setPromptError(std::nullopt);
    // With no host to ask about, the prompt kept from before, if there is one, is all that can be
    // shown.
    if (!self->m_currentHost) {
        if (self->m_deferredPrompt)
            self->setPrompt(self->m_deferredPrompt);
        co_return;
    }
    const Host host = *self->m_currentHost;
    using Kind = HostTrustService::Resolution::Kind;
    // The host is asked again instead of reusing the deferred prompt, as its key may have changed
    // since.
    auto resolving = self->m_services.resolve(host.id, host.label);
    const HostTrustService::Resolution r = co_await std::move(resolving);
    if (!self)
        co_return;
    switch (r.kind) {
        case Kind::trusted: {
            // A trusted host still gets a prompt, so the person can compare fingerprints. If the
            // pin holds "aa..." and the lookup gives "bb...", the prompt reports a changed key
            // with "aa..." as the previous one.
            const std::optional<PinnedHost> pinned =
                self->m_services.pin ? self->m_services.pin(host.id) : std::nullopt;
            HostTrustPrompt p{host.label, r.key, {}};
            if (pinned && pinned->fingerprint != r.fingerprint)
                p.occasion = {HostTrustPrompt::Occasion::Kind::keyChanged, pinned->fingerprint};
            self->setDeferredPrompt(p);
            self->setPrompt(p);
            break;
        }
        case Kind::needsConfirmation:
        case Kind::keyChanged:
            self->setDeferredPrompt(r.prompt);
            self->setPrompt(r.prompt);
            break;
        // Unlike in runPrepare, this case and the two below set only the block, so a running
        // session and its channel stay as they are.
        case Kind::serverInconsistent:
            self->setBlock(E2EBlock::of(E2EBlock::Kind::serverInconsistent));
            break;
        case Kind::unavailable:
            self->setBlock(E2EBlock::trustUnknown(r.text));
            break;
        case Kind::hostHasNoKey:
            self->setBlock(E2EBlock::hostKeyMissing(host.label));
            break;
    }
}

QCoro::Task<> E2EGate::confirmTrust() {
    return runConfirm(this);
}

QCoro::Task<> E2EGate::runConfirm(QPointer<E2EGate> self) {
    if (!self->m_prompt)
        co_return;
    // Copied because m_prompt can change during the wait; what gets confirmed must be the key the
    // person was looking at.
    const HostTrustPrompt p = *self->m_prompt;
    // A second confirm or a decline makes this ticket stale, and stillWanted then answers false,
    // as it does once the gate is gone.
    const Generation::Ticket ticket = self->m_confirm.begin();
    self->setConfirming(true);
    self->setPromptError(std::nullopt);
    // Asked again once the control plane has answered: a decline meanwhile pins nothing.
    std::function<bool()> stillWanted = [self, ticket] {
        return self && self->m_confirm.isCurrent(ticket);
    };
    auto confirming = self->m_services.confirm(p, stillWanted);
    const HostTrustService::ConfirmOutcome outcome = co_await std::move(confirming);
    if (!self)
        co_return;
    if (!self->m_confirm.isCurrent(ticket)) {
        self->setConfirming(false);
        co_return;
    }
    self->setConfirming(false);
    using Kind = HostTrustService::ConfirmOutcome::Kind;
    switch (outcome.kind) {
        case Kind::pinned:
            self->setPinnedFingerprint(outcome.fingerprint);
            self->setPrompt(std::nullopt);
            self->setBlock(std::nullopt);
            // Called last, with prompt and block already cleared: the listener may start a new
            // prepare(), whose own settings must not be overwritten here.
            if (self->onTrusted)
                self->onTrusted();
            break;
        case Kind::failed:
            // The prompt stays open, so the person can try again.
            self->setPromptError(outcome.text);
            break;
        case Kind::keyChanged: {
            // The key was replaced while the prompt was open, so nothing was pinned. The error is
            // set before the new lookup and stays when the prompt is swapped, telling the person
            // why the fingerprint is different.
            self->setPromptError(QString::fromUtf8(kKeyChangedWhileOpen));
            // Uses the host of the confirmed prompt, since m_currentHost may by now name another.
            auto resolving = self->m_services.resolve(p.key.agentHostId, p.hostLabel);
            const HostTrustService::Resolution r = co_await std::move(resolving);
            if (!self || !self->m_confirm.isCurrent(ticket))
                co_return;
            using RKind = HostTrustService::Resolution::Kind;
            // Only an answer that still needs the person's decision reopens the prompt with the
            // new key; any other closes it.
            if ((r.kind == RKind::needsConfirmation || r.kind == RKind::keyChanged) && r.prompt) {
                self->setDeferredPrompt(r.prompt);
                self->setPrompt(r.prompt);
            } else {
                self->setPrompt(std::nullopt);
            }
            break;
        }
        case Kind::hostHasNoKey:
            self->setPrompt(std::nullopt);
            self->setBlock(E2EBlock::hostKeyMissing(p.hostLabel));
            break;
    }
}

void E2EGate::decline() {
    // Cancelled first, so a confirm in flight finds its ticket stale and its outcome is dropped.
    m_confirm.cancel();
    setConfirming(false);
    setPrompt(std::nullopt);
    setPromptError(std::nullopt);
    setBlock(E2EBlock::of(E2EBlock::Kind::trustDeclined));
    // The block is copied into the optional parameter, so a listener that changes m_block does not
    // alter the reason it was given.
    closeChannel(*m_block);
}

}  // namespace varnu
