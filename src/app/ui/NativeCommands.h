#pragma once

#include <qcoro/qcorotask.h>
#include <QAction>
#include <QObject>

namespace varnu {

class AppModel;
class AppUpdate;
class VarnuNative;

// The desktop coordinator's items in the menu bar: "New Workspace…" (Ctrl+Shift+N),
// "Settings…" (Ctrl+,), "Find Workspace…" (Ctrl+Shift+K), "Refresh" (F5) and "Varnu Window"
// (Ctrl+Shift+0). Every item acts through the app's one coordinator, so it works the same
// from any window. The four that need a signed-in organisation are disabled while signed
// out or launching; "Refresh" also while a refresh runs, when it reads "Refreshing…".
// "Check for Updates…" runs one update check and reads "Checking for Updates…" (disabled)
// until it ends; a newer build shows in the update band, and nothing newer in the notice.
class NativeCommands : public QObject {
    Q_OBJECT
public:
    NativeCommands(VarnuNative& native, AppModel& model, AppUpdate* update = nullptr,
                   QObject* parent = nullptr);

    QAction* newWorkspace() const { return m_newWorkspace; }
    QAction* settings() const { return m_settings; }
    QAction* findWorkspace() const { return m_findWorkspace; }
    QAction* refresh() const { return m_refresh; }
    QAction* mainWindow() const { return m_mainWindow; }
    // None without an update check.
    QAction* checkForUpdates() const { return m_checkForUpdates; }
    bool isChecking() const { return m_checking; }

private:
    void follow();
    QCoro::Task<> check();

    VarnuNative& m_native;
    AppModel& m_model;
    QAction* m_newWorkspace;
    QAction* m_settings;
    QAction* m_findWorkspace;
    QAction* m_refresh;
    QAction* m_mainWindow;
    AppUpdate* m_update;
    QAction* m_checkForUpdates = nullptr;
    bool m_checking = false;
};

}  // namespace varnu
