#pragma once

#include <QMainWindow>

#include "app/ui/RootScreens.h"
#include "state/AppContext.h"

namespace varnu {

class RootView;
class SessionCommandsMenu;
class AppUpdate;
class VarnuNative;

// The main window ("varnu.main"). Its content is the root view, which routes on the app
// model's phase. Each time the window is made (at start, or opened again after it was
// closed) its first task boots the session.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppContext& context, RootScreens screens, QWidget* parent = nullptr);

    RootView* rootView() const { return m_root; }
    // The menu bar's menus that features fill: Edit, View and Help start empty (greyed
    // out), Session acts on the focused workspace.
    QMenu* editMenu() const { return m_edit; }
    QMenu* viewMenu() const { return m_view; }
    SessionCommandsMenu* sessionMenu() const { return m_session; }
    QMenu* helpMenu() const { return m_help; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenuBar(AppContext& context, VarnuNative* native, AppUpdate* update);
    // Keeps where the window is, and whether it is maximised, for the next start.
    void rememberGeometry();

    QSettings& m_settings;
    RootView* m_root;
    QMenu* m_edit = nullptr;
    QMenu* m_view = nullptr;
    SessionCommandsMenu* m_session = nullptr;
    QMenu* m_help = nullptr;
};

}  // namespace varnu
