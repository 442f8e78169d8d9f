/*
 * Keeps the state the encryption settings show and drives registration, host verification and the
 * self-test, announcing each step with changed(). The three asynchronous actions run as static
 * coroutines holding a QPointer to the model, so each can tell after its await whether the model
 * still exists. A verification takes two calls: startVerification resolves the host and sets
 * either m_verifying, the question to ask, or m_verifyNotice; confirm then sends the prompt back.
 * Closing the dialog cancels the m_confirming ticket, after which a late answer does no more than
 * end the busy state.
 */
#include "features/encryption/E2EEncryptionSectionsModel.h"

#include "features/encryption/E2EEncryptionTexts.h"
#include "platform/Clock.h"

namespace varnu {

E2EEncryptionSectionsModel::E2EEncryptionSectionsModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

// Without a hosts callback the list is empty, and the label falls back to the id.
QString E2EEncryptionSectionsModel::label(const QString& hostId) const {
    return E2EEncryptionTexts::hostLabel(hostId,
                                         m_services.hosts ? m_services.hosts() : HostList{});
}

QStringList E2EEncryptionSectionsModel::orderedHostIds() const {
    return E2EEncryptionTexts::orderedHostIds(m_pins,
                                              m_services.hosts ? m_services.hosts() : HostList{});
}

QDateTime E2EEncryptionSectionsModel::now() const {
    return m_services.clock.now();
}

void E2EEncryptionSectionsModel::load() {
    try {
        m_identity = m_services.registry.identity();
    } catch (...) {
        // An unreadable key leaves the section on "Reading the key…"; the registry is the
        // place that reports why, when an encrypted workspace needs it.
        m_identity.reset();
    }
    m_registration = m_services.registry.registration();
    m_pins = m_services.pins.allPins();
    Q_EMIT changed();
}

QCoro::Task<> E2EEncryptionSectionsModel::registerNow() {
    return runRegister(this);
}

// m_registering is set before the await, so a second call made while the first waits returns at
// once and sends nothing.
QCoro::Task<> E2EEncryptionSectionsModel::runRegister(QPointer<E2EEncryptionSectionsModel> self) {
    if (!self || self->m_registering)
        co_return;
    self->m_registering = true;
    Q_EMIT self->changed();
    QCoro::Task<E2EDeviceRegistry::Registration> ensuring = self->m_services.calls.registerDevice();
    const E2EDeviceRegistry::Registration result = co_await std::move(ensuring);
    if (!self)
        co_return;
    self->m_registration = result;
    self->m_registering = false;
    Q_EMIT self->changed();
}

QCoro::Task<> E2EEncryptionSectionsModel::startVerification(QString hostId) {
    return runVerification(this, std::move(hostId));
}

QCoro::Task<> E2EEncryptionSectionsModel::runVerification(QPointer<E2EEncryptionSectionsModel> self,
                                                          QString hostId) {
    if (!self)
        co_return;
    self->m_verifyError.reset();
    self->m_verifyNotice.reset();
    Q_EMIT self->changed();
    // Taken before the await, so the call and a prompt built here carry the name the host had when
    // the verification began.
    const QString hostLabel = self->label(hostId);
    QCoro::Task<HostTrustService::Resolution> resolving =
        self->m_services.calls.resolveHost(hostId, hostLabel);
    const HostTrustService::Resolution r = co_await std::move(resolving);
    if (!self)
        co_return;
    using Kind = HostTrustService::Resolution::Kind;
    switch (r.kind) {
        case Kind::trusted: {
            // Verifying a trusted host again asks for the comparison once more: first-use
            // when the pin still holds this fingerprint, key-changed against the pin (or
            // nothing) otherwise.
            HostTrustPrompt prompt{hostLabel, r.key, {}};
            // m_pins is the copy from the last load or successful confirmation. With a pinned
            // fingerprint A, a served A asks as first use, and a served B asks as key changed with
            // A as the earlier value.
            const auto pin = self->m_pins.find(hostId);
            if (pin != self->m_pins.end() && pin->second.fingerprint == r.fingerprint) {
                prompt.occasion = {HostTrustPrompt::Occasion::Kind::firstUse, {}};
            } else {
                prompt.occasion = {HostTrustPrompt::Occasion::Kind::keyChanged,
                                   pin != self->m_pins.end() ? pin->second.fingerprint : QString()};
            }
            self->m_verifying = prompt;
            break;
        }
        case Kind::needsConfirmation:
        case Kind::keyChanged:
            if (r.prompt) {
                self->m_verifying = r.prompt;
            } else {
                // No prompt means nothing to ask, so a notice takes its place. The resolution
                // keeps its default kind, which must be one that resolutionNotice has a text for,
                // or no line appears.
                HostTrustService::Resolution unreadable;
                unreadable.text = QString::fromUtf8(HostTrustService::kUnreadableAnswer);
                self->m_verifyNotice = E2EEncryptionTexts::resolutionNotice(unreadable);
            }
            break;
        case Kind::serverInconsistent:
        case Kind::unavailable:
        case Kind::hostHasNoKey:
            self->m_verifyNotice = E2EEncryptionTexts::resolutionNotice(r);
            break;
    }
    Q_EMIT self->changed();
}

QCoro::Task<> E2EEncryptionSectionsModel::confirm(HostTrustPrompt prompt) {
    return runConfirm(this, std::move(prompt));
}

QCoro::Task<> E2EEncryptionSectionsModel::runConfirm(QPointer<E2EEncryptionSectionsModel> self,
                                                     HostTrustPrompt prompt) {
    if (!self)
        co_return;
    self->m_verifyBusy = true;
    self->m_verifyError.reset();
    Q_EMIT self->changed();
    // Each attempt has its own ticket; cancelVerification and dismissVerification make it stale.
    const Generation::Ticket ticket = self->m_confirming.begin();
    // Asked again once the control plane has answered: a dialog closed meanwhile pins nothing.
    std::function<bool()> stillWanted = [self, ticket] {
        return self && self->m_confirming.isCurrent(ticket);
    };
    QCoro::Task<HostTrustService::ConfirmOutcome> confirming =
        self->m_services.calls.confirmHost(prompt, stillWanted);
    const HostTrustService::ConfirmOutcome outcome = co_await std::move(confirming);
    if (!self)
        co_return;
    // Closing the dialog doesn't clear the busy flag, so the answer clears it here, before the
    // ticket check can end the coroutine.
    self->m_verifyBusy = false;
    if (!self->m_confirming.isCurrent(ticket)) {
        Q_EMIT self->changed();
        co_return;
    }
    using Kind = HostTrustService::ConfirmOutcome::Kind;
    // pinned and hostHasNoKey end the question; failed and keyChanged leave the prompt set, so the
    // dialog stays open with the error.
    switch (outcome.kind) {
        case Kind::pinned:
            self->m_verifying.reset();
            self->m_pins = self->m_services.pins.allPins();
            break;
        case Kind::failed:
            self->m_verifyError = outcome.text;
            break;
        case Kind::keyChanged:
            self->m_verifyError = QString::fromUtf8(E2EEncryptionTexts::kKeyChangedWhileOpen);
            break;
        case Kind::hostHasNoKey:
            self->m_verifying.reset();
            self->m_verifyNotice = QString::fromUtf8(E2EEncryptionTexts::kNoLongerHasKey);
            break;
    }
    Q_EMIT self->changed();
}

void E2EEncryptionSectionsModel::cancelVerification() {
    m_confirming.cancel();
    m_verifying.reset();
    m_verifyError.reset();
    Q_EMIT changed();
}

// The kept error lasts until startVerification, confirm or cancelVerification clears it.
void E2EEncryptionSectionsModel::dismissVerification() {
    m_confirming.cancel();
    m_verifying.reset();
    Q_EMIT changed();
}

void E2EEncryptionSectionsModel::runSelfTest() {
    // Without a runner the result is an empty list, which still counts as a run.
    m_selfTest = selfTestRunner ? selfTestRunner() : QList<E2EInterop::Check>{};
    Q_EMIT changed();
}

}  // namespace varnu
