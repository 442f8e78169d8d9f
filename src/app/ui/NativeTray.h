#pragma once

#include <QIcon>
#include <QObject>
#include <functional>
#include <memory>

#include "features/native/MenuBarPanel.h"

class QMenu;
class QSystemTrayIcon;

namespace varnu {

class AppModel;
class VarnuNative;

// The tray icon: a terminal with the number of workspaces waiting on the person, and a menu
// that lists them and offers the everyday commands. It follows the coordinator's tray
// switch. Where the desktop has no tray nothing is shown and nothing complains; while the
// icon is up, closing the last window leaves the app running in the tray.
class NativeTray final : public QObject {
    Q_OBJECT
public:
    // `quit` ends the application.
    NativeTray(VarnuNative& native, AppModel& app, std::function<void()> quit,
               QObject* parent = nullptr);
    ~NativeTray() override;

    // What a screen reader and the tooltip say.
    static QString accessibleText(int count);
    // The icon for a count, in the theme's colours, with the launcher badge's label.
    static QIcon icon(int count);

    // What the menu shows now, as plain values.
    MenuBarFacts facts() const;
    // Menu items show one line each: a long text is broken at spaces, and an ampersand
    // stays an ampersand (never a keyboard accelerator).
    static QString menuText(const QString& text);

    // Whether the icon is on the desktop's tray now.
    bool isShown() const;
    QMenu* menu() const { return m_menu.get(); }

private:
    void follow();
    void rebuildMenu();

    VarnuNative& m_native;
    AppModel& m_app;
    std::function<void()> m_quit;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_icon = nullptr;
    bool m_menuPending = false;
};

}  // namespace varnu
