#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <vector>

#include "app/SingleInstance.h"
#include "app/StartupOptions.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RootScreens.h"
#include "platform/Worker.h"

namespace varnu {

class AppModel;
class AppServices;
class DesktopSystem;
class NativeTray;

// The application object: makes sure only one copy runs, performs the start-up steps that
// come before any window, then creates the long-lived state and opens the main window.
//
// Order: single-instance check (a copy that yields exits 0 before it touches the keyring
// or the network), window chrome, fonts; then the desktop's side (DesktopSystem) and the
// composition root built on it (AppServices: the client, which has not read the stored session
// yet, the app model, the theme, ...) and the main window, whose first task boots the session. The
// keyring is read only on a worker of its own: the stored session when the boot asks for it, and
// the once-per-profile clean-up of older names. What the first screen does not show waits for the
// window's first paint: the keyring's jobs (asked for meanwhile, they start then, in order: the
// worker thread, the keyring library and its bus connection cost the first frame otherwise), the
// desktop's watch (VarnuNative), the system's network report, the single-instance socket (the lock
// is held from the check on) and the tray icon.
class VarnuApp : public QObject {
    Q_OBJECT
public:
    // `awaitFontCaches`, when given, is called once before the app's own faces are registered
    // (fontconfig's caches may still be loading on another thread).
    explicit VarnuApp(StartupOptions options, std::function<void()> awaitFontCaches = {},
                      QObject* parent = nullptr);
    ~VarnuApp() override;

    // Starts the sequence above; returns at once. The event loop ends with status 0 when
    // this copy yields.
    void launch();

    MainWindow* mainWindow() const { return m_main; }
    AppModel* model() const;
    AppServices* services() const { return m_services.get(); }

    // Starts a new copy of the app and, once it is running, quits this one. The new copy
    // waits for this one to let go before its own single-instance check. Answers false
    // (and keeps this copy running) when the new copy could not be started.
    bool relaunch();

    // Brings the main window forward, creating it again when it was closed (which boots
    // the session again).
    void openMainWindow();
    // The service-status window ("Varnu Status"): opened, or brought forward when open.
    void openStatusWindow();

Q_SIGNALS:
    // A later copy handed over this URL (links, single sign-on callbacks).
    void urlReceived(const QString& url);

private:
    QCoro::Task<> run();
    void startUp();
    void finishStartUp();
    RootScreens screens();
    WorkerRunner keyringRunner();
    void openKeyring();

    StartupOptions m_options;
    std::function<void()> m_awaitFontCaches;
    // The keyring worker: one thread, drained before the store goes.
    QThreadPool m_keyring;
    // Jobs asked of the keyring before the first paint, started in order once it is over.
    std::vector<std::function<void()>> m_heldKeyringJobs;
    bool m_keyringOpen = false;
    SingleInstance m_instance;
    // The settings file, the keyring, the network report and the desktop's services.
    std::unique_ptr<DesktopSystem> m_system;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<NativeTray> m_tray;
    QPointer<MainWindow> m_main;
    QPointer<QWidget> m_status;
};

}  // namespace varnu
