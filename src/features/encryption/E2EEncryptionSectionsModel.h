#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "e2e/DeviceIdentity.h"
#include "e2e/E2EDeviceRegistry.h"
#include "e2e/E2EInterop.h"
#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "features/encryption/E2EEncryptionCalls.h"
#include "platform/Cancellation.h"
#include "state/HostList.h"
#include "wire/WireAgentHosts.h"

namespace varnu {

class Clock;

// What the encryption settings sections show: this computer's key and its registration,
// the hosts whose fingerprints were pinned here, a re-verification with its dialog, and
// the crypto self-test. Holds nothing lasting: every load reads the registry and the pins
// again.
class E2EEncryptionSectionsModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        E2EDeviceRegistry& registry;  // read: the key and its registration
        HostTrustStore& pins;
        E2EEncryptionCalls calls;
        Clock& clock;
        std::function<HostList()> hosts;  // the organisation's hosts, for labels
    };

    explicit E2EEncryptionSectionsModel(Services services, QObject* parent = nullptr);

    const std::optional<DeviceIdentity>& identity() const { return m_identity; }
    const E2EDeviceRegistry::Registration& registration() const { return m_registration; }
    const HostTrustStore::Pins& pins() const { return m_pins; }
    bool registering() const { return m_registering; }
    const std::optional<HostTrustPrompt>& verifying() const { return m_verifying; }
    bool verifyBusy() const { return m_verifyBusy; }
    const std::optional<QString>& verifyError() const { return m_verifyError; }
    const std::optional<QString>& verifyNotice() const { return m_verifyNotice; }
    const std::optional<QList<E2EInterop::Check>>& selfTest() const { return m_selfTest; }

    QString label(const QString& hostId) const;
    QStringList orderedHostIds() const;
    QDateTime now() const;

    // Reads the identity (none when it cannot be read), the registration and the pins.
    void load();
    QCoro::Task<> registerNow();
    QCoro::Task<> startVerification(QString hostId);
    // The dialog's confirm action; its outcome applies even after the dialog has gone.
    QCoro::Task<> confirm(HostTrustPrompt prompt);
    // The dialog's Cancel: closes it and forgets its error. A confirmation still under way
    // is declined: when it answers, nothing is pinned.
    void cancelVerification();
    // The dialog closed another way (Escape, a click outside): its error stays; a
    // confirmation under way is declined as by Cancel.
    void dismissVerification();
    void runSelfTest();
    // The self-test itself, a seam for tests.
    std::function<QList<E2EInterop::Check>()> selfTestRunner = [] { return E2EInterop::run(); };

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> runRegister(QPointer<E2EEncryptionSectionsModel> self);
    static QCoro::Task<> runVerification(QPointer<E2EEncryptionSectionsModel> self, QString hostId);
    static QCoro::Task<> runConfirm(QPointer<E2EEncryptionSectionsModel> self,
                                    HostTrustPrompt prompt);

    Services m_services;
    std::optional<DeviceIdentity> m_identity;
    E2EDeviceRegistry::Registration m_registration;
    HostTrustStore::Pins m_pins;
    bool m_registering = false;
    std::optional<HostTrustPrompt> m_verifying;
    bool m_verifyBusy = false;
    std::optional<QString> m_verifyError;
    std::optional<QString> m_verifyNotice;
    std::optional<QList<E2EInterop::Check>> m_selfTest;
    // Advanced when the dialog closes: a confirmation begun before it pins nothing.
    Generation m_confirming;
};

}  // namespace varnu
