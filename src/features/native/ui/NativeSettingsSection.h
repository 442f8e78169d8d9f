#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace varnu {

class NativeNotice;
class NativeSwitch;
class ThemedLabel;
class VarnuNative;

// The settings for what this computer does on its own: opening at login, the tray icon,
// and notifications (the permission, muting, and how many workspaces notify). The rows
// keep no state: each shows the object it controls and calls its operations, and redraws
// when that object changes. A settings page mounts it as it is.
class NativeSettingsSection final : public QWidget {
    Q_OBJECT
public:
    explicit NativeSettingsSection(VarnuNative& native, QWidget* parent = nullptr);

    // The sentence under "Notifications" about the per-workspace switches.
    static QString subscriptionSummary(bool hasLoaded, qsizetype subscribed);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();

    QPointer<VarnuNative> m_native;
    NativeSwitch* m_login;
    NativeNotice* m_loginReason;
    NativeNotice* m_loginError;
    NativeSwitch* m_tray;
    ThemedLabel* m_trayOnlyPlace;
    ThemedLabel* m_summary;
    NativeNotice* m_unavailable;
    QAbstractButton* m_turnOn;
    QWidget* m_granted;
    NativeNotice* m_denied;
    QWidget* m_muteRow;
    NativeSwitch* m_mute;
    ThemedLabel* m_muteHelp;
    NativeNotice* m_subsError;
};

}  // namespace varnu
