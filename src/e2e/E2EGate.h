#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "e2e/E2EBlock.h"
#include "e2e/E2EChannelState.h"
#include "e2e/E2EDeviceRegistry.h"
#include "e2e/EncryptionDriver.h"
#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "e2e/SealedMemory.h"
#include "platform/Cancellation.h"

namespace varnu {

class APIClient;
class Clock;

// The one-line notice of an encrypted channel's trouble, above the workspace's terminal.
struct E2EBanner {
    QString text;
    Tone tone = Tone::waiting;
    E2EBlock::Action action = E2EBlock::Action::none;

    explicit E2EBanner(const E2EBlock& block);
    E2EBanner(QString text, Tone tone, E2EBlock::Action action);
    bool operator==(const E2EBanner&) const = default;
};

// What the gate asks of the rest of the system: device registration, the host's trust, the
// memory of sealed workspaces and new sessions. `live` wires them to the real services;
// tests hand in their own.
struct E2EGateServices {
    using Registration = E2EDeviceRegistry::Registration;
    using Resolution = HostTrustService::Resolution;
    using ConfirmOutcome = HostTrustService::ConfirmOutcome;

    std::function<QCoro::Task<Registration>()> ensureRegistered;
    // Throws when the key cannot be read.
    std::function<DeviceIdentity()> identity;
    std::function<QCoro::Task<Resolution>(QString hostId, QString hostLabel)> resolve;
    // The host's published keys, checked but not judged against a pin: a reader of a shared
    // conversation trusts the fingerprint the share vouches for instead.
    std::function<QCoro::Task<HostTrustService::KeyLookup>(QString hostId)> keys;
    std::function<QCoro::Task<ConfirmOutcome>(HostTrustPrompt, std::function<bool()> stillWanted)>
        confirm;
    std::function<std::optional<PinnedHost>(QString hostId)> pin;
    std::function<SealedMemory::Verdict(QString workspaceId, bool e2eEnabled)> admitSealed;
    // True the one time the person is to be told that an unencrypted answer went unchecked.
    std::function<bool()> takeUnknownNotice;
    std::function<std::shared_ptr<E2ESession>(QString workspaceId, DeviceIdentity identity,
                                              QString fingerprint, HostKeyIdentity key)>
        makeSession;

    // Any of the pointers may be null: a missing registry leaves devices unregistered, a
    // missing trust service leaves hosts unknown, and without a sealed memory this process
    // alone remembers which workspaces were encrypted.
    static E2EGateServices live(APIClient& api, E2EDeviceRegistry* registry,
                                HostTrustService* trust, HostTrustStore* pins, SealedMemory* sealed,
                                Clock& clock);
};

// Decides, for one workspace at a time, whether its live terminal may connect and how: is
// it encrypted, is this computer's key registered, is the host's key trusted (asking the
// person when it is new or changed), and then the workspace's encrypted session, whose
// states it follows. It holds what the views show: the trust question, the confirmation
// under way and its error, the reason admission stopped, and the banner. Main thread only;
// `changed()` fires only on a real change.
class E2EGate : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kReassertAfter{60};
    static constexpr char kKeyUnreadable[] = "this computer couldn't read its encryption key";
    static constexpr char kKeyChangedWhileOpen[] =
        "This host's key changed while the dialog was open. Compare the new fingerprint before "
        "trusting it.";
    static constexpr char kUncheckedText[] =
        "Downgrade protection is off until the keyring answers: this computer couldn't read "
        "which workspaces it saw encrypted, so unencrypted ones open as the server reports them.";
    static constexpr char kHoldingText[] =
        "Waiting for the secure connection — your typing is held, not sent.";

    explicit E2EGate(E2EGateServices services, QObject* parent = nullptr);
    ~E2EGate() override;
    // Composition sets the services of a gate made before them (the app model's idle gate).
    void setServices(E2EGateServices services) { m_services = std::move(services); }

    // Admits a workspace for one connect. Never throws.
    QCoro::Task<E2EReadiness> prepare(AttachTarget workspace);
    // Judges a workspace the control plane now reports unencrypted, as an attach would: the
    // block when this computer has seen it encrypted, so nothing may go to it in the clear.
    std::optional<E2EBlock> refusesPlain(const QString& workspaceId);
    // Asks the host's key again and shows the question (the banner's "Verify fingerprint").
    QCoro::Task<> verifyFingerprint();
    // The person accepted the fingerprint shown.
    QCoro::Task<> confirmTrust();
    // The person declined, by a button or by closing the question: nothing is sent and no
    // pin changes; a confirmation still under way is discarded when it answers.
    void decline();
    void teardown();

    std::optional<E2EBanner> banner() const;
    const std::optional<HostTrustPrompt>& prompt() const { return m_prompt; }
    const std::optional<HostTrustPrompt>& deferredPrompt() const { return m_deferredPrompt; }
    bool confirming() const { return m_confirming; }
    const std::optional<QString>& promptError() const { return m_promptError; }
    const std::optional<E2EChannelState>& channel() const { return m_channel; }
    const std::optional<E2EBlock>& block() const { return m_block; }
    const std::optional<QString>& pinnedFingerprint() const { return m_pinnedFingerprint; }
    E2ESession* session() const { return m_session.get(); }

    std::function<void()> onTrusted;
    std::function<void(const E2EBlock&)> onMustDisconnect;
    std::function<void(const E2EChannelState&)> onChannelState;
    // The channel went away (its session ended, or admission stopped or was declined), with
    // the block that stopped it, if any: until the next state nothing sealed can go.
    std::function<void(const std::optional<E2EBlock>& why)> onChannelGone;

Q_SIGNALS:
    void changed();

private:
    struct Host {
        QString id;
        QString label;
    };

    void setPrompt(std::optional<HostTrustPrompt> value);
    void setDeferredPrompt(std::optional<HostTrustPrompt> value);
    void setConfirming(bool value);
    void setPromptError(std::optional<QString> value);
    void setChannel(std::optional<E2EChannelState> value);
    void setBlock(std::optional<E2EBlock> value);
    void setPinnedFingerprint(std::optional<QString> value);
    void setNotice(std::optional<E2EBanner> value);
    void closeChannel(const std::optional<E2EBlock>& why);
    E2EReadiness stop(E2EBlock block);
    SealedMemory::Verdict admit(const QString& workspaceId, bool e2eEnabled);
    void observe(std::shared_ptr<E2ESession> session);
    void drainStates();
    void tearDownSession();

    static QCoro::Task<E2EReadiness> runPrepare(QPointer<E2EGate> self, Generation::Ticket ticket,
                                                AttachTarget workspace);
    static QCoro::Task<> runVerify(QPointer<E2EGate> self);
    static QCoro::Task<> runConfirm(QPointer<E2EGate> self);

    E2EGateServices m_services;
    std::optional<HostTrustPrompt> m_prompt;
    std::optional<HostTrustPrompt> m_deferredPrompt;
    bool m_confirming = false;
    std::optional<QString> m_promptError;
    std::optional<E2EChannelState> m_channel;
    std::optional<E2EBlock> m_block;
    std::optional<QString> m_pinnedFingerprint;
    // Said once, under every other banner, until the next admission.
    std::optional<E2EBanner> m_notice;
    std::shared_ptr<E2ESession> m_session;
    QMetaObject::Connection m_stateWatch;
    std::optional<Host> m_currentHost;
    // A preflight that is no longer the latest installs nothing.
    Generation m_prepare;
    // Advanced by a decline: a confirmation begun before it is discarded.
    Generation m_confirm;
};

}  // namespace varnu
