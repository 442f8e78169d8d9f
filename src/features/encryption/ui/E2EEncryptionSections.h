#pragma once

#include <QPointer>
#include <QWidget>

#include "e2e/ui/HostTrustDialog.h"

namespace varnu {

class E2EEncryptionSectionsModel;
class E2EFingerprintBlock;
class SheetHost;
class ThemedLabel;

// The end-to-end-encryption half of the Security settings: this computer's key, the
// verified hosts, what an encrypted workspace hides and the crypto self-test. Reads the
// model again each time it comes on screen; the re-verification dialog is shown on the
// window's sheet host exactly while the model holds a prompt.
class E2EEncryptionSections final : public QWidget {
    Q_OBJECT
public:
    explicit E2EEncryptionSections(E2EEncryptionSectionsModel& model, QWidget* parent = nullptr);
    ~E2EEncryptionSections() override;

    HostTrustDialog* dialog() const { return m_dialog.data(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void syncThisComputer();
    void syncVerifiedHosts();
    void syncSelfTest();
    void syncDialog();
    void takeDownDialog();

    E2EEncryptionSectionsModel& m_model;
    // This computer's key.
    ThemedLabel* m_readingKey;
    QWidget* m_keyArea;
    QString m_shownFingerprint;
    QWidget* m_registrationRow = nullptr;
    // Verified hosts.
    ThemedLabel* m_notice;
    ThemedLabel* m_noPins;
    QWidget* m_pinsArea;
    QWidget* m_pinsBox = nullptr;
    // Self-test.
    QWidget* m_checksArea;
    QWidget* m_checks = nullptr;
    // The re-verification dialog.
    QPointer<SheetHost> m_sheet;
    QPointer<HostTrustDialog> m_dialog;
};

}  // namespace varnu
