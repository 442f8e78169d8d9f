#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "features/settings/SettingsActions.h"
#include "features/settings/SettingsCalls.h"
#include "features/settings/SettingsDeadline.h"
#include "wire/WireDevices.h"
#include "wire/WireMe.h"

namespace varnu {

class AppModel;
class Clock;

// The writes of the personal settings, each of which a pane shows as busy, then done or
// failed. The state lives here, not in the pane: switching tabs while a call runs leaves it
// busy, and coming back shows it finish.
enum class SettingsAction {
    displayName,
    profile,
    password,
    revokeOthers,
    revokeDevice,
    deleteAccount,
    cursorKey,
    terminalTheme,
};

// The model behind the personal settings of one signed-in user: the device keys and the
// Cursor key as load states, and every account-level write. Operations never throw: a
// write answers none when it worked, else one sentence; a load reports through its field.
// Every request races SettingsDeadline (20 s unless said otherwise). One per main window
// shell, made again when another person signs in.
class SettingsModel : public QObject {
    Q_OBJECT
public:
    struct DeleteAccountFailure {
        QString message;
        // Refused because the person owns an organisation with other members: the team tab
        // is where they can act.
        bool teamPaneWouldHelp = false;
        bool operator==(const DeleteAccountFailure&) const = default;
    };

    SettingsModel(SettingsCalls calls, AppModel& app, Clock& clock, QObject* parent = nullptr);

    // One sentence for any failure of a settings call, by the first rule that fits:
    // cancelled, deadline, 401, no answer, the server code's own copy, 500 and up, the
    // error's display text, anything else.
    static QString describe(std::exception_ptr error);
    static QString describe(const std::exception& error);
    // Words a failure as `refused` when the server refused what was sent (400), else as
    // `describe` does.
    static SettingsActions::Word refusedAs(QString refused);
    // The sentence of a failed password change: the wrong current password, too many
    // attempts (with the wait when the server gives one), too short, else `describe`.
    static QString describePasswordFailure(std::exception_ptr error);
    // The sentence of an account deletion the server refused.
    static DeleteAccountFailure describeDeleteFailure(std::exception_ptr error);

    const SettingsLoad<std::vector<DevicePubkey>>& devices() const { return m_devices; }
    const SettingsLoad<CursorApiKeyStatus>& cursorKey() const { return m_cursorKey; }
    bool includeRevokedDevices() const { return m_includeRevoked; }
    void setIncludeRevokedDevices(bool include);
    const std::optional<QString>& thisDeviceFingerprint() const { return m_thisDevice; }
    void setThisDeviceFingerprint(std::optional<QString> fingerprint);
    const std::optional<QString>& terminalThemeWritten() const { return m_themeWritten; }
    // What this instance last pushed, else the signed-in user's stored theme.
    std::optional<QString> terminalThemeOnServer() const;

    const SettingsActionState& action(SettingsAction action) const {
        return m_actions.state(action);
    }
    bool isBusy(SettingsAction action) const { return m_actions.isBusy(action); }
    const std::optional<DeleteAccountFailure>& deleteFailure() const { return m_deleteFailure; }

    // Each write refuses to start while the same action runs (it then sends nothing and
    // answers none: the running call's outcome lands in `action`).
    QCoro::Task<> loadCursorKey(bool force);
    QCoro::Task<std::optional<QString>> saveCursorKey(QString key);
    QCoro::Task<std::optional<QString>> clearCursorKey();
    QCoro::Task<std::optional<QString>> pushTerminalTheme(bool dark);
    QCoro::Task<std::optional<DeleteAccountFailure>> deleteAccount();
    QCoro::Task<std::optional<QString>> saveDisplayName(QString name);
    QCoro::Task<std::optional<QString>> saveProfile(QString firstName, QString lastName,
                                                    QString company, QString role);
    QCoro::Task<> loadDevices(bool force);
    QCoro::Task<std::optional<QString>> revokeOtherSessions();
    QCoro::Task<std::optional<QString>> changePassword(QString current, QString replacement);
    QCoro::Task<std::optional<QString>> revokeDevice(QString keyId);

Q_SIGNALS:
    // After any change of a field or an action's state.
    void changed();

private:
    static QCoro::Task<> runLoadDevices(QPointer<SettingsModel> self, bool force);
    static QCoro::Task<> runLoadCursorKey(QPointer<SettingsModel> self, bool force);

    SettingsCalls m_calls;
    AppModel& m_app;
    Clock& m_clock;
    SettingsLoad<std::vector<DevicePubkey>> m_devices =
        SettingsLoad<std::vector<DevicePubkey>>::idle();
    SettingsLoad<CursorApiKeyStatus> m_cursorKey = SettingsLoad<CursorApiKeyStatus>::idle();
    bool m_includeRevoked = false;
    std::optional<QString> m_thisDevice;
    std::optional<QString> m_themeWritten;
    SettingsActions m_actions;
    std::optional<DeleteAccountFailure> m_deleteFailure;
};

}  // namespace varnu
