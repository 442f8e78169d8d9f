#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "features/native/AttentionItem.h"
#include "features/native/AttentionLedger.h"
#include "platform/Cancellation.h"

class QSettings;

namespace varnu {

class AppModel;
class Clock;
class DesktopNotifications;
class LaunchAtLogin;
class LauncherBadge;
class NativeNotifier;
class WorkspaceNotificationSubscriptions;

// The coordinator of the app's desktop integration. While the person works elsewhere it
// refreshes the organisation's workspaces (every 20 s, backing off to 120 s while refreshes
// fail, at once when the app becomes active), derives the workspaces that need the person,
// puts their number on the launcher badge, announces each new turn as a notification (only
// for workspaces whose notifications are on) and withdraws stale ones. It also carries the
// requests that bring the main window forward on a workspace, the settings, the
// new-workspace sheet or quick open.
class VarnuNative : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kBasePollInterval{20};
    static constexpr std::chrono::seconds kMaxPollInterval{120};
    static const QString kNotFoundNotice;

    // A request to show a workspace in the main window; each request has a new nonce, so two
    // requests for the same workspace differ.
    struct FocusRequest {
        QString workspaceID;
        int nonce = 0;
        bool operator==(const FocusRequest&) const = default;
    };

    // The desktop's parts, none owned and each optional (a session without a bus has none).
    struct Desktop {
        DesktopNotifications* notifications = nullptr;
        LauncherBadge* badge = nullptr;
        LaunchAtLogin* launchAtLogin = nullptr;
    };

    VarnuNative(QSettings& settings, Clock& clock, Desktop desktop, QObject* parent = nullptr);
    ~VarnuNative() override;

    NativeNotifier& notifier() { return *m_notifier; }
    Clock& clock() const { return m_clock; }
    WorkspaceNotificationSubscriptions& notifications() { return *m_notifications; }
    LaunchAtLogin* launchAtLogin() const { return m_desktop.launchAtLogin; }

    // Starts the background work for the app model; only the first call counts. Refreshes
    // nothing itself: the first refresh comes one interval later, or at activation.
    void start(AppModel& app);

    // Brings the main window forward, creating it again when it was closed (the installed
    // window opener does it; nothing else stands in for the main window).
    void openMainWindow();
    void openNewWorkspace();
    void openQuickOpen();
    // Where a way to the settings leads: the tab last shown, or the notification rows.
    enum class SettingsPlace { asLeft, notifications };
    void openSettings(SettingsPlace place = SettingsPlace::asLeft);

    // Starts a refresh and returns at once.
    void refreshNow();
    // One refresh of the workspace lists, then an update; never throws. Does nothing while
    // another runs or while nobody is signed in.
    QCoro::Task<> refresh();
    // Recomputes the attention list, the badge and the notifications from the app model.
    void update();
    // The workspace the main window shows (none for other pages).
    void setViewing(const std::optional<QString>& workspaceID);
    // Brings the main window forward on a workspace (a notification click, the tray).
    void focus(const QString& workspaceID);
    void clearFocusRequest();

    // The application became active, or stopped being active.
    void applicationActivated();
    void applicationResigned();

    const QList<AttentionItem>& attention() const { return m_attention; }
    const std::optional<QDateTime>& lastRefreshedAt() const { return m_lastRefreshedAt; }
    const std::optional<QString>& lastRefreshFailure() const { return m_lastRefreshFailure; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<FocusRequest>& focusRequest() const { return m_focusRequest; }
    const std::optional<QString>& viewingWorkspaceID() const { return m_viewing; }
    bool quickOpenPresented() const { return m_quickOpenPresented; }
    bool newWorkspacePresented() const { return m_newWorkspacePresented; }
    const std::optional<QString>& notice() const { return m_notice; }
    bool menuBarVisible() const { return m_menuBarVisible; }
    const AttentionLedger& ledger() const { return m_ledger; }

    void setQuickOpenPresented(bool presented);
    void setNewWorkspacePresented(bool presented);
    void setNotice(std::optional<QString> notice);
    void setMenuBarVisible(bool visible);
    // Opens (or recreates) the main window and brings it forward; installed by the app.
    void setWindowOpener(std::function<void()> opener) { m_windowOpener = std::move(opener); }
    // Makes the settings page active at the place asked for; installed by the main window's
    // shell, and good only while `owner` (the shell) lives: signed out, no shell shows the
    // settings, and the way to them says so instead.
    void setSettingsOpener(std::function<void(SettingsPlace)> opener, QObject* owner = nullptr) {
        m_settingsOpener = std::move(opener);
        m_settingsOwner = owner;
        m_settingsOwned = owner != nullptr;
    }
    static const QString kSettingsNotice;
    static const QString kSignedOutSettingsNotice;
    // Whether the app is the active application. Tests replace it, and then tell the
    // coordinator of activation themselves instead of the application doing it.
    void setActiveSource(std::function<bool()> isActive) {
        m_isActive = std::move(isActive);
        m_followsApplication = false;
    }

Q_SIGNALS:
    // Any observed field changed.
    void changed();
    // A new focus request is waiting for the main window.
    void focusRequested();
    // The main window is asked for the new-workspace sheet, or quick open.
    void newWorkspaceRequested();
    void quickOpenRequested();
    // A refresh ended (after its update).
    void refreshFinished();

private:
    QCoro::Task<> poll();
    QCoro::Task<> refreshThenResolve();
    void resolvePendingFocus();
    void signedOutCleanup();
    bool hasWorkspace(const QString& id) const;
    void deliverFocus(const QString& id);
    std::optional<QString> currentAccountId() const;
    template <typename T>
    void assign(T& field, T value);

    QSettings& m_settings;
    Clock& m_clock;
    Desktop m_desktop;
    std::unique_ptr<NativeNotifier> m_notifier;
    std::unique_ptr<WorkspaceNotificationSubscriptions> m_notifications;

    QList<AttentionItem> m_attention;
    std::optional<QDateTime> m_lastRefreshedAt;
    std::optional<QString> m_lastRefreshFailure;
    bool m_isRefreshing = false;
    std::optional<FocusRequest> m_focusRequest;
    int m_focusNonce = 0;
    std::optional<QString> m_viewing;
    bool m_quickOpenPresented = false;
    bool m_newWorkspacePresented = false;
    std::optional<QString> m_notice;
    bool m_menuBarVisible = true;
    std::function<void()> m_windowOpener;
    std::function<void(SettingsPlace)> m_settingsOpener;
    QPointer<QObject> m_settingsOwner;
    bool m_settingsOwned = false;
    std::function<bool()> m_isActive;
    bool m_followsApplication = true;

    QPointer<AppModel> m_app;
    AttentionLedger m_ledger;
    std::optional<QString> m_lastAccountID;
    // A workspace a click asked for that the app model did not know: shown once the refresh
    // under way (or the one the click starts) has ended, else the notice.
    std::optional<QString> m_pendingFocus;
    bool m_started = false;
    Generation m_pollRun;
};

}  // namespace varnu
