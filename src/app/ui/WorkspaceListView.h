#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/ShellScope.h"
#include "app/ui/ShellParts.h"
#include "design/ui/SheetHost.h"
#include "features/session_controls/SessionCommandTarget.h"
#include "features/settings/SettingsTab.h"
#include "features/shell/ShellCoordinator.h"
#include "features/shell/TabsModel.h"
#include "state/AppContext.h"

class QVBoxLayout;

namespace varnu {

class AttentionPulse;
class HostsModel;
class SessionCommandDialogs;
class SessionControlsModel;
class SettingsModel;
class SettingsSelection;
struct SettingsServices;
class TitleStrip;
class VarnuNative;

// The main window shell, shown once the user is signed in with a complete profile and a
// current organisation: the title strip over the sidebar and the content column, which
// shows the page of the active tab. Owns the shell scope it is given (the models of one stay
// on screen: the tabs, the hosts, the settings models) and shows what it holds.
class WorkspaceListView : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceListView(std::unique_ptr<ShellScope> scope, QWidget* parent = nullptr);
    ~WorkspaceListView() override;

    ShellScope& scope() { return *m_scope; }
    TabsModel& tabs() { return m_tabs; }
    HostsModel& hosts() { return m_hosts; }
    TitleStrip* titleStrip() const { return m_strip; }
    QWidget* page() const { return m_page; }
    SheetHost* accountCentre() const { return m_accountCentre; }
    ShellCoordinator& coordinator();
    // Puts the session commands' confirmations up as sheets over this window.
    SessionCommandDialogs* commandDialogs() const { return m_commandDialogs; }

    // "Settings…": the settings tab becomes active, on `tab` when one is given (the tab last
    // shown otherwise).
    void openSettings(std::optional<SettingsTab> tab = std::nullopt);
    // Back from the settings (their Back button, Escape): the tab shown before them.
    void leaveSettings();
    // The settings of the signed-in person; made again when another person signs in.
    SettingsModel& settingsModel();
    SettingsSelection& settingsSelection();
    // What the settings panes use beyond the app context (the device key, the pins, the
    // browser trips, the coordinator).
    void setSettingsServices(const SettingsServices& services);
    // "News and feedback…": the account centre as a sheet over the window; Escape or Done
    // takes it down.
    void openAccountCentre();
    // "Add agent": the enrolment sheet over the window, for the machine of the active host
    // tab when there is one.
    void openEnrol();
    SheetHost* enrolSheet() const { return m_enrolSheet; }
    // Quick open over the window, while the coordinator asks for it.
    SheetHost* quickOpenSheet() const { return m_quickOpen; }
    // The notice and notification-offer cards over the window's top, once mounted.
    QWidget* banners() const { return m_banners; }
    // "Sign out": asks the client to sign out; the app model's observer does the rest.
    void signOut();
    // "New Workspace…": the new-workspace sheet over the window (once); a workspace it
    // creates opens in its tab.
    void openNewWorkspace();
    SheetHost* newWorkspaceSheet() const {
        return m_newWorkspace && m_newWorkspace->isVisible() ? m_newWorkspace.data() : nullptr;
    }

    // Mounts the desktop coordinator on this shell: the workspace on screen is reported to
    // it, its focus requests open the workspace's tab, its settings and new-workspace
    // requests land here, and the workspace menus get the notification switches once they
    // have loaded.
    void attachNative(VarnuNative& native);

    // What the Session menu and its shortcuts act on: the workspace page when focus is in
    // it, else the workspace row the sidebar shows selected (the active tab's); none when
    // no workspace is selected.
    std::optional<SessionCommandTarget> sessionTarget() const;

    // Whether the title strip shows the tab bar.
    static bool showsTabBar(const VarnuTab& active, qsizetype openTabs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showActivePage();
    // Puts the keyboard on the settings' tab list, at the tab shown.
    void focusSettingsRail();
    void installShortcuts();
    // Makes the tab `by` places along the strip active, wrapping round.
    void stepTab(int by);
    void followUser();
    void showSettingsAgain();
    void openQuickOpen(VarnuNative& native);
    QCoro::Task<> signOutTask();

    std::unique_ptr<ShellScope> m_scope;
    AppContext& m_context;
    SessionControlsModel& m_controls;
    TabsModel& m_tabs;
    HostsModel& m_hosts;
    // The breathing of the sidebar's attention dots (a child: it goes with the shell).
    AttentionPulse* m_pulse;
    std::unique_ptr<ShellContext> m_shellContext;
    TitleStrip* m_strip;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    QPointer<QWidget> m_broadcast;
    QPointer<QWidget> m_page;
    std::optional<VarnuTab> m_pageTab;
    // The tab shown before the settings, where their Back leads.
    std::optional<VarnuTab> m_beforeSettings;
    bool m_pageShowsTarget = false;
    QPointer<SheetHost> m_accountCentre;
    QPointer<SheetHost> m_newWorkspace;
    QPointer<SheetHost> m_enrolSheet;
    QPointer<SheetHost> m_quickOpen;
    QPointer<QWidget> m_banners;
    // The coordinator this shell follows; its subscriptions are let go before the shell's
    // members are.
    QPointer<VarnuNative> m_native;
    SessionCommandDialogs* m_commandDialogs;
};

}  // namespace varnu
