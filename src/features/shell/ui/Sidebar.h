#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

#include "features/shell/OrganisationSwitcher.h"
#include "features/shell/SidebarModel.h"
#include "features/shell/TabsModel.h"
#include "features/shell/ui/SidebarListView.h"
#include "state/NavigationData.h"

class QLabel;
class QLineEdit;
class QStackedWidget;
class QFrame;

namespace varnu {

class SidebarTabs;
class AttentionPulse;
class IconButton;
class NavRowButton;
class OrganisationControl;

// What the sidebar asks of the rest of the app. Each is optional: a missing action
// leaves its control doing nothing.
struct SidebarActions {
    std::function<void()> newWorkspace;
    std::function<void()> enrol;
    std::function<QCoro::Task<>()> refreshHosts;
    std::function<QCoro::Task<>(QString token)> acceptInvite;
    // Takes down the hosts store's notice the agents list shows.
    std::function<void()> dismissHostsNotice;
    std::function<void(const Workspace&)> resume;
    std::function<void(const Workspace&)> dismiss;
    // A row's context menu at a point, and the popover of its actions button (the button's
    // global rectangle); without the latter the button opens the context menu.
    std::function<void(const Workspace&, QPoint global)> workspaceMenu;
    std::function<void(const Workspace&, QRect anchor)> workspaceActions;
    // The dismiss button of a status line's notice.
    std::function<void()> dismissNotice;
    std::function<QCoro::Task<std::optional<QString>>(QString shareId)> acceptShare;
    std::function<QCoro::Task<std::optional<QString>>(QString shareId)> leaveShare;
    OrganisationSwitcher::SwitchFn switchOrganisation;
};

// The left column of the main window: the brand header, the Workspaces / Agents switch
// over the list of the current mode, the news row and the account footer; or, collapsed,
// a narrow rail that offers to show it again and marks that something needs the user.
class SidebarRailMarks;

class Sidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFullWidth = 248;
    static constexpr int kCollapsedWidth = 44;

    // `pulse` times the attention dots.
    Sidebar(TabsModel& tabs, SidebarActions actions, AttentionPulse& pulse,
            QWidget* parent = nullptr);

    void setData(const NavigationData& data);
    void setHosts(const HostsState& hosts);
    void setShares(const QList<SharedConversation>& shares);
    void setNews(int unread, int pendingBroadcasts);
    void setNotificationSubscriptions(const QSet<QString>& workspaceIds);
    // `noticeWorkspace`: the workspace the current command notice is about, and
    // `noticeLine` how it reads; when that workspace is gone from the list (killed,
    // deleted) the line shows at the top of the list, wherever the command came from.
    void setCommandState(bool running,
                         std::function<SessionStatusPresentation(const QString&)> statusLine,
                         std::optional<QString> noticeWorkspace = std::nullopt,
                         SessionStatusPresentation noticeLine = {});
    // The settings tab rail, shown in place of the switch and list while settings is active.
    void setSettingsRail(QWidget* rail);
    QWidget* settingsRail() const { return m_settingsRail; }

    // The collapse flag is the shell's (it keeps it across launches); the sidebar asks to
    // change it through collapsedChanged.
    void setCollapsed(bool collapsed);
    bool collapsed() const { return m_collapsed; }
    void setMode(SidebarMode mode);
    SidebarMode mode() const { return m_state.mode; }

    SidebarModel model() const;
    SidebarListView* list() const { return m_list; }
    OrganisationSwitcher& organisations() { return *m_switcher; }
    const std::optional<QString>& sharedFailure() const { return m_state.sharedFailure; }

Q_SIGNALS:
    void collapsedChanged(bool collapsed);
    void modeChanged(varnu::SidebarMode mode);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyTheme();
    // `own`: the change answers what the person did from the list, and shows at once even
    // under a resting pointer.
    void refresh(bool own = false);
    void refreshFrame();
    void showRailMarks(SidebarModel m);
    void onListActivated(const SidebarListView::Hit& hit);
    QCoro::Task<> runShareAction(bool accept, QString shareId);
    // Runs an action the person started (a refresh, an acceptance of the invitation `token`):
    // while it runs, what the hosts store publishes is its outcome and shows at once, and the
    // invitation's Accept is busy.
    QCoro::Task<> runOwn(std::function<QCoro::Task<>()> task, QString token = {});
    bool accepting(const QString& token) const;
    void showOrganisations();

    TabsModel& m_tabs;
    SidebarActions m_actions;
    AttentionPulse& m_pulse;
    SidebarViewState m_state;
    int m_unreadNews = 0;
    int m_broadcasts = 0;
    bool m_collapsed = false;
    int m_answering = 0;        // the person's own actions in flight
    QSet<QString> m_accepting;  // the invitations whose acceptance they started

    OrganisationSwitcher* m_switcher;
    QStackedWidget* m_rails;
    QWidget* m_full;
    QWidget* m_collapsedRail;
    QWidget* m_attentionDot;
    SidebarRailMarks* m_railMarks;
    IconButton* m_hide;
    SidebarTabs* m_tabsSwitch;
    QLineEdit* m_filter;
    SidebarListView* m_list;
    QWidget* m_middle;
    QWidget* m_settingsHolder;
    QPointer<QWidget> m_settingsRail;
    QWidget* m_agentsFooter;
    QLabel* m_updated;
    QWidget* m_refreshButton;
    NavRowButton* m_news;
    OrganisationControl* m_org;
    QPointer<QFrame> m_popover;
};

}  // namespace varnu
