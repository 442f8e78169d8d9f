#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "design/ui/SheetHost.h"
#include "wire/WireDevices.h"

class QVBoxLayout;

namespace varnu {

class SettingsCheckbox;
class SettingsModel;
class SettingsNotice;
class SettingsQuietButton;

// The "Devices and encryption keys" group of the security tab: what encryption covers, the
// keys registered to the person (this computer's marked by its fingerprint), a switch for
// revoked keys, Refresh, copying a fingerprint and revoking a key after a confirmation.
class SecurityDeviceKeys : public QWidget {
    Q_OBJECT
public:
    explicit SecurityDeviceKeys(SettingsModel& model, QWidget* parent = nullptr);

    // "registered Jan 5, 2026 · last used … · revoked …"
    static QString subtitle(const DevicePubkey& key);
    // At most the first 16 characters of the fingerprint, no ellipsis.
    static QString shortFingerprint(const QString& fingerprint);
    // The row is this computer's when its fingerprint is the one read here.
    static bool isThisDevice(const DevicePubkey& key, const std::optional<QString>& fingerprint);

    // The alert over a key to revoke, while it is up.
    SheetHost* revokeAlert() const { return m_alert; }

private:
    void refresh();
    void rebuildList();
    QWidget* row(const DevicePubkey& key, bool last);
    void ask(const DevicePubkey& key);
    void revoke(const DevicePubkey& key);

    SettingsModel& m_model;
    SettingsCheckbox* m_showRevoked;
    SettingsQuietButton* m_refresh;
    SettingsNotice* m_error;
    QVBoxLayout* m_listArea;
    QPointer<QWidget> m_list;
    QString m_listShown;
    QPointer<SheetHost> m_alert;
};

}  // namespace varnu
