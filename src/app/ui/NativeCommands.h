#pragma once

#include <QAction>
#include <QObject>

namespace varnu {

class AppModel;
class VarnuNative;

// The desktop coordinator's items in the menu bar: "New Workspace…" (Ctrl+Shift+N),
// "Settings…" (Ctrl+,), "Find Workspace…" (Ctrl+Shift+K), "Refresh" (F5) and "Varnu Window"
// (Ctrl+Shift+0). Every item acts through the app's one coordinator, so it works the same
// from any window. The four that need a signed-in organisation are disabled while signed
// out or launching; "Refresh" also while a refresh runs, when it reads "Refreshing…".
class NativeCommands : public QObject {
    Q_OBJECT
public:
    NativeCommands(VarnuNative& native, AppModel& model, QObject* parent = nullptr);

    QAction* newWorkspace() const { return m_newWorkspace; }
    QAction* settings() const { return m_settings; }
    QAction* findWorkspace() const { return m_findWorkspace; }
    QAction* refresh() const { return m_refresh; }
    QAction* mainWindow() const { return m_mainWindow; }

private:
    void follow();

    VarnuNative& m_native;
    AppModel& m_model;
    QAction* m_newWorkspace;
    QAction* m_settings;
    QAction* m_findWorkspace;
    QAction* m_refresh;
    QAction* m_mainWindow;
};

}  // namespace varnu
