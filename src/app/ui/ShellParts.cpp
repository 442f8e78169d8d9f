/*
 * Builds the parts of the main window shell (sidebar, tab bar, tab pages, settings and the
 * news-related pieces) and wires them to the shared models. Data flows one way: a part is filled
 * once from a feed or store and again on its changed signal, while user actions go back through
 * callbacks to the models. The parts borrow what the shell context and its scope refer to, so both
 * must outlive them. makeSidebar also records the sidebar and the new-workspace action in the
 * context, and makePage reads that sidebar, so the sidebar should be made first.
 */
#include "app/ui/ShellParts.h"

#include "app/ui/ShellSharing.h"

#include <QMenu>
#include <QPointer>
#include <QSettings>

#include "app/ShellScope.h"
#include "app/ui/SupportParts.h"
#include "design/Theme.h"
#include "features/conversation/ui/ConversationPaneHost.h"
#include "features/diff/DiffCalls.h"
#include "features/diff/ui/DiffPanel.h"
#include "features/files/FilesCalls.h"
#include "features/files/ui/FilesBrowser.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostDetailView.h"
#include "features/organisation/ui/OrganisationPanes.h"
#include "features/plain_shell/ui/ShellPane.h"
#include "features/session_controls/ui/SessionCommandItems.h"
#include "features/session_controls/ui/SessionNoticeBar.h"
#include "features/session_controls/ui/WorkspaceActionsMenu.h"
#include "features/settings/ui/SettingsDetail.h"
#include "features/settings/ui/SettingsPanes.h"
#include "features/settings/ui/SettingsRail.h"
#include "features/shell/OrganisationSwitcher.h"
#include "features/shell/TabsModel.h"
#include "features/shell/ui/OverviewDashboard.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/TabBar.h"
#include "features/support/FeedbackModel.h"
#include "features/team/ui/TeamPanes.h"
#include "features/uploads/UploadStore.h"
#include "features/uploads/ui/AttachFilesControl.h"
#include "features/uploads/ui/FileDropTarget.h"
#include "features/uploads/ui/HostFileBrowser.h"
#include "features/uploads/ui/UploadTray.h"
#include "features/uploads/ui/UploadedFilesSheet.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "platform/UserDefaults.h"
#include "state/AppModel.h"
#include "state/NavigationFeed.h"
#include "state/SessionStore.h"
#include "wire/APIClient.h"
#include "wire/WireWorkspaceCommands.h"

namespace varnu::ShellParts {

namespace {
// What the agents list shows of the hosts store.
HostsState hostsStateOf(const HostsModel& store) {
    // A snapshot by value: the sidebar never holds the store itself, and applyHosts in makeSidebar
    // takes a new one on each change.
    HostsState state;
    state.hosts = store.hosts();
    state.hasLoaded = store.hasLoaded();
    state.loadFailure = store.loadFailure();
    state.latestAgentBuild = store.latestAgentBuild();
    state.lastLoadedAt = store.lastLoadedAt();
    // Busy states are looked up by task key. The listing task has no id, while accepting an
    // invitation is keyed by its token, so accepting one invitation marks that row busy and leaves
    // the others usable.
    state.listing = store.isBusy(HostsTask{HostsTask::Kind::list, {}, {}});
    for (const IncomingInvitation& invite : store.myInvites())
        state.invites.append(HostInvitation{
            invite.token, invite.invitedBy, invite.hostName, invite.unixUsername,
            store.isBusy(HostsTask{HostsTask::Kind::inviteAccept, invite.token, {}})});
    // A notice about one machine is that machine's page's to show.
    if (const std::optional<HostsNotice>& notice = store.notice(); notice && !notice->hostId)
        state.notice = HostsMessage{notice->text, notice->detail, notice->tone};
    return state;
}

// A free coroutine with a guarded pointer as a by-value parameter: the pointer lives in the
// coroutine's own frame, so it stays valid even if the sidebar's callback is destroyed while the
// refresh runs. If the store is already gone, the task finishes at once.
QCoro::Task<> refreshHostsOf(QPointer<HostsModel> store) {
    if (!store)
        co_return;
    QCoro::Task<> refreshing = store->refresh();
    co_await std::move(refreshing);
}

// The row hands over just a token, so the invitation is looked up in the store's current list. If
// it has left the list since the row was drawn, nothing is sent and the task ends normally.
QCoro::Task<> acceptInviteOf(QPointer<HostsModel> store, QString token) {
    if (!store)
        co_return;
    for (const IncomingInvitation& invite : store->myInvites()) {
        if (invite.token != token)
            continue;
        QCoro::Task<> accepting = store->acceptInvite(invite);
        co_await std::move(accepting);
        co_return;
    }
}
}  // namespace

QWidget* makeSidebar(ShellContext& context) {
    AppModel& model = context.app.model;
    QSettings& settings = context.app.settings;
    Clock& clock = context.app.clock;
    APIClient& api = context.app.api;
    SessionControlsModel& controls = context.sessionControls;
    SidebarActions actions;
    actions.newWorkspace = context.openNewWorkspace;
    HostsModel* hosts = context.hosts;
    // Without a hosts store these three callbacks stay empty, and the sidebar gets no hosts data
    // further down either.
    if (hosts) {
        QPointer<HostsModel> store(hosts);
        actions.refreshHosts = [store] { return refreshHostsOf(store); };
        actions.acceptInvite = [store](QString token) { return acceptInviteOf(store, token); };
        actions.dismissHostsNotice = [store] {
            if (store)
                store->setNotice(std::nullopt);
        };
    }
    actions.enrol = context.enrol;
    ShellSharing::addSidebarActions(context.scope.shares(), actions);
    actions.switchOrganisation = [&model, &api, &clock](QString accountId) {
        return OrganisationSwitcher::switchAccount(&model, &api, &clock, std::move(accountId));
    };
    actions.resume = [&model, &controls](const Workspace& workspace) {
        // The context and the theme are read at the moment of the click, so the command acts on
        // the hosts as they are then and not as they were when the sidebar was built.
        controls.request(SessionCommand::resume, SessionContext::of(workspace, model.hosts()),
                         Theme::current().isDark(), SessionCommandOrigin::sidebar);
    };
    // Dismissing a recovered row takes it off the list and keeps its folder: the delete's
    // confirmation is swapped for the one that says so.
    actions.dismiss = [&model, &controls](const Workspace& workspace) {
        const SessionContext context = SessionContext::of(workspace, model.hosts());
        controls.request(SessionCommand::del, context, Theme::current().isDark(),
                         SessionCommandOrigin::sidebar);
        // The request has to come first, since it is what raises the confirmation. If none is up
        // afterwards, there is nothing to swap and keepFiles is not applied.
        if (controls.confirmation())
            controls.setConfirmation(SessionConfirmation::make(SessionCommand::del, context,
                                                               SessionCommandIntent::keepFiles));
    };
    actions.dismissNotice = [&controls] { controls.dismissNotice(); };
    // A row's context menu (the session commands for its workspace, without shortcuts) and
    // its actions popover. Both belong to the sidebar, which exists once the actions are
    // handed over.
    auto owner = std::make_shared<QPointer<QWidget>>();
    // Builds a fresh target each time a menu or popover opens. It captures the shell context by
    // reference, so a notifications callback set after the sidebar was made is still picked up;
    // while there is none, that field keeps its default.
    auto targetOf = [&model, &controls, &context](const Workspace& workspace) {
        SessionCommandTarget target;
        target.context = SessionContext::of(workspace, model.hosts());
        target.controls = &controls;
        if (context.notifications)
            target.notifications = context.notifications();
        target.isDark = Theme::current().isDark();
        target.origin = SessionCommandOrigin::sidebar;
        return target;
    };
    actions.workspaceMenu = [owner, targetOf, &clock](const Workspace& workspace, QPoint global) {
        // The owner is a shared slot because the callbacks are made before the sidebar they need
        // as a parent. Each copy of the callback sees the same slot, which is empty until the
        // sidebar is built and empties itself again when the sidebar is destroyed.
        if (!*owner)
            return;
        auto* menu = new QMenu(*owner);
        menu->setObjectName(QStringLiteral("workspaceMenu"));
        // A new menu is made for each click, so it has to delete itself on closing or they would
        // pile up under the sidebar.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        SessionCommandItems::fill(*menu, targetOf(workspace), false, clock);
        menu->popup(global);
    };
    // The row's actions button: the popover of the workspace's actions under the button.
    actions.workspaceActions = [owner, targetOf, &clock](const Workspace& workspace, QRect anchor) {
        if (!*owner)
            return;
        auto* popover = new WorkspaceActionsMenu(targetOf(workspace), false, {}, {}, *owner, clock);
        popover->popUpBelow(anchor);
    };
    // Has to be copied before the next statement moves the actions away.
    context.newWorkspace = actions.newWorkspace;
    auto* sidebar = new Sidebar(context.tabs, std::move(actions), context.pulse);
    *owner = sidebar;
    context.sidebar = sidebar;
    // The line under a row shows the command the sidebar started on it, then its outcome.
    auto followCommands = [sidebar, &controls] {
        // Both stay empty when there is no notice, which also clears an outcome line the sidebar
        // showed before.
        std::optional<QString> noticeWorkspace;
        SessionStatusPresentation noticeLine;
        if (const std::optional<SessionNotice>& notice = controls.notice()) {
            noticeWorkspace = notice->workspaceId;
            noticeLine = SessionStatusPresentation::forNotice(*notice);
        }
        sidebar->setCommandState(
            controls.phase().isRunning(),
            [&controls](const QString& id) {
                // Asked per row by workspace id, and limited to commands that started in the
                // sidebar. Commands from elsewhere are left to the page's notice bar.
                return SessionStatusPresentation::of(controls, id, SessionCommandOrigin::sidebar);
            },
            std::move(noticeWorkspace), std::move(noticeLine));
    };
    // Run once by hand, because the signal reports later changes only and a command may already be
    // running.
    followCommands();
    QObject::connect(&controls, &SessionControlsModel::changed, sidebar, followCommands);
    // The rail and the page from makeSettingsPage are given the same selection object, which is
    // how a tab picked here reaches the settings page.
    sidebar->setSettingsRail(new SettingsRailGroups(context.scope.settingsSelection()));
    // Restored before the signal is connected, so loading the saved state does not write it
    // straight back.
    sidebar->setCollapsed(UserDefaults::sidebarCollapsed.read(settings));
    QObject::connect(sidebar, &Sidebar::collapsedChanged, sidebar,
                     [sidebar, &settings](bool collapsed) {
                         UserDefaults::sidebarCollapsed.write(settings, collapsed);
                         sidebar->setCollapsed(collapsed);
                     });
    NavigationFeed* feed = &context.app.navigation;
    auto apply = [sidebar, feed] { sidebar->setData(feed->data()); };
    apply();
    QObject::connect(feed, &NavigationFeed::changed, sidebar, apply);
    SupportParts::followNews(*sidebar, context.scope.news());
    if (hosts) {
        // The raw pointer is enough: the store is also the sender of the signal, so the connection
        // ends with the store, and it ends with the sidebar as the receiver.
        auto applyHosts = [sidebar, hosts] { sidebar->setHosts(hostsStateOf(*hosts)); };
        applyHosts();
        QObject::connect(hosts, &HostsModel::changed, sidebar, applyHosts);
    }
    ShellSharing::followSidebar(context.scope.shares(), sidebar);
    return sidebar;
}

QWidget* makeTabBar(ShellContext& context) {
    auto* bar = new TabBar(context.tabs);
    // Closing a workspace tab ends this app's live session of it; the workspace keeps
    // running on its host.
    SessionStore& sessions = context.app.sessions;
    QObject::connect(bar, &TabBar::workspaceTabClosed, bar,
                     [&sessions](const QString& id) { sessions.detach(id); });
    // The callback is copied into the connection, so replacing it in the context later has no
    // effect on this bar. If it is empty, the request is left unconnected rather than calling an
    // empty function.
    if (auto open = context.openNewWorkspace)
        QObject::connect(bar, &TabBar::newWorkspaceRequested, bar, open);
    NavigationFeed* feed = &context.app.navigation;
    bar->setData(feed->data());
    QObject::connect(feed, &NavigationFeed::changed, bar,
                     [bar, feed] { bar->setData(feed->data()); });
    ShellSharing::followTabBar(context.scope.shares(), bar);
    return bar;
}

namespace {
// A free coroutine, so the task holds its arguments rather than a lambda's captures.
QCoro::Task<> sendRename(APIClient* api, QString workspaceId, QString name) {
    // The response is dropped. An exception from the call passes through to whoever awaits the
    // task.
    QCoro::Task<PatchWorkspaceResponse> call = renameWorkspace(*api, workspaceId, name);
    co_await std::move(call);
}

// Returns null for other kinds of tab and for a workspace that is not in the model's list. The
// result points into that list, so use it at once and do not keep it across a model change.
const Workspace* listedWorkspace(const AppModel& model, const VarnuTab& tab) {
    if (!tab.isWorkspace())
        return nullptr;
    for (const Workspace& w : model.workspaces())
        if (w.id == tab.payload())
            return &w;
    return nullptr;
}
}  // namespace

// The workspace's upload queue, bound to its live session, behind the drop target on the
// terminal, the tray over it and the attach control in the header.
static void addUploadSlots(WorkspacePageSlots& slots, UploadStore& store, AppContext& app) {
    // The slots run later, when the page is assembled, so they capture the store's address. They
    // bind the same workspace in the same store, which is what ties drop target, tray and attach
    // control together.
    UploadStore* uploads = &store;
    slots.uploadDropTarget = [uploads](QWidget* terminal, const Workspace& w) {
        FileDropTarget::install(terminal, uploads->bind(w));
    };
    slots.uploadTray = [uploads](const Workspace& w) -> QWidget* {
        return new UploadTray(uploads->bind(w));
    };
    APIClient* api = &app.api;
    slots.attachControl = [uploads, api](const Workspace& w) -> QWidget* {
        // Both builders are handed to the control, which supplies the queue and the close callback
        // when it opens one. Browsing a host needs the API client; the list of uploaded files
        // works from the queue alone.
        auto browse = [api](UploadCoordinator& queue, std::function<void()> close) -> QWidget* {
            return new HostFileBrowser(queue, FilesCalls::live(*api), std::move(close));
        };
        auto uploaded = [](UploadCoordinator& queue, std::function<void()> close) -> QWidget* {
            return new UploadedFilesSheet(queue, std::move(close));
        };
        return new AttachFilesControl(uploads->bind(w), browse, uploaded);
    };
}

// Tells whether a tab still has something to show. A host tab needs a hosts store that knows its
// id, and a workspace tab needs a listed workspace: with id "w7" missing from the model the answer
// is false. Tabs that are not about a host, a share or a workspace, such as news, give true.
bool showsTarget(ShellContext& context, const VarnuTab& tab) {
    if (tab.isHost())
        return context.hosts && context.hosts->host(tab.payload());
    if (tab.isShared())
        return ShellSharing::showsTarget(context.scope.shares(), tab);
    return !tab.isWorkspace() || listedWorkspace(context.app.model, tab);
}

// Tries workspace, host and shared page in turn, then falls back on the tab's kind. A workspace or
// host tab whose target is not found is not an error: it drops through to the overview, so the
// caller gets a page in that case too.
QWidget* makePage(ShellContext& context, const VarnuTab& tab) {
    if (const Workspace* workspace = listedWorkspace(context.app.model, tab)) {
        auto* notices = new SessionNoticeBar(context.sessionControls, workspace->id);
        // A command issued from a sidebar row whose row then left the list (a stopped
        // workspace too old for Recovered, a filter, a closed sidebar) reports here.
        if (QPointer<Sidebar> sidebar = context.sidebar) {
            // Decides per workspace whether the page has to speak for the sidebar: yes if the
            // sidebar is gone, collapsed or has no row for it. If a filter hides the row of "w7",
            // the page reports its command; once the row is back, the row does.
            notices->showAlso(SessionCommandOrigin::sidebar, [sidebar](const QString& id) {
                return !sidebar || sidebar->collapsed() || !sidebar->list()->showsRowOf(id);
            });
            QObject::connect(sidebar->list(), &SidebarListView::listChanged, notices,
                             &SessionStatusView::refresh);
            // Queued so that the condition above reads collapsed() after the direct handlers of
            // the signal have run, including the one in makeSidebar that applies the new state.
            QObject::connect(sidebar, &Sidebar::collapsedChanged, notices,
                             &SessionStatusView::refresh, Qt::QueuedConnection);
        }
        WorkspacePageSlots slots;
        AppContext& app = context.app;
        // The slots outlive this call, so they hold the app context, which lasts, and not the
        // workspace pointer, which may not. Those that need a workspace are passed one when they
        // run.
        slots.rename = [&app](QString id, QString name) {
            return sendRename(&app.api, std::move(id), std::move(name));
        };
        slots.diffPanel = [&app](const Workspace& w, std::function<void()> close) -> QWidget* {
            auto* panel =
                new DiffPanel(DiffCalls::live(app.api), app.model, app.clock, w, std::move(close));
            panel->followSession(app.sessions);
            return panel;
        };
        slots.conversationPane = [&app](const Workspace& w, WorkspaceLive& live,
                                        std::function<void()> showTerminal) {
            return makeConversationPane(app, w, live, std::move(showTerminal));
        };
        slots.shellPane = [&app](const Workspace& w, WorkspaceLive& live,
                                 std::function<void()> close) -> QWidget* {
            SessionStore* sessions = &app.sessions;
            // The pane gets a way to make shells rather than a finished one, so the session store
            // stays the one place where they are created.
            return new ShellPane(
                app.model, app.clock,
                [sessions](const Workspace& workspace) { return sessions->makeShell(workspace); },
                w, live, std::move(close));
        };
        slots.fileBrowser = [&app](const Workspace& w) -> QWidget* {
            return new FilesBrowser(FilesCalls::live(app.api), app.model, app.clock, w);
        };
        // The callback itself is passed on here, whereas the sidebar's targetOf calls it and
        // passes the result.
        slots.notifications = context.notifications;
        slots.feedbackSheet = [&app](const Workspace& w, std::function<void()> close) {
            return SupportParts::reportProblemSheet(app, w, std::move(close));
        };
        // The upload store comes from the shell's scope, so it does not go away when this page is
        // closed. This and the sharing slots must be added before the slots are moved into the
        // page.
        addUploadSlots(slots, context.scope.uploads(), app);
        ShellSharing::addPageSlots(slots, context.scope.shares());
        return new WorkspaceDetail(context.app, context.sessionControls, *workspace, notices,
                                   std::move(slots));
    }
    if (tab.isHost() && context.hosts && context.hosts->host(tab.payload()))
        return new HostDetailView(*context.hosts, context.app.clock, tab.payload());
    // A null result means that sharing has no page for this tab, and the search goes on.
    if (QWidget* shared = ShellSharing::makePage(context.scope.shares(), context.app.clock, tab))
        return shared;
    switch (tab.kind()) {
        case VarnuTab::Kind::news:
            return SupportParts::newsPage(context.scope.news());
        // Reached by the overview tab and by tabs whose target was not found above.
        default: {
            auto* overview = new OverviewDashboard;
            overview->follow(context.app.navigation);
            TabsModel& tabs = context.tabs;
            QObject::connect(overview, &OverviewDashboard::workspaceChosen, overview,
                             [&tabs](const QString& id) { tabs.openWorkspace(id); });
            if (auto open = context.openNewWorkspace)
                QObject::connect(overview, &OverviewDashboard::newWorkspaceRequested, overview,
                                 open);
            return overview;
        }
    }
}

QWidget* makeSettingsPage(ShellContext& context) {
    ShellScope& scope = context.scope;
    return new SettingsDetail(context.app, scope.settings(), scope.settingsSelection(),
                              context.settingsServices, settingsPanes(context));
}

SettingsPanes settingsPanes(ShellContext& context) {
    // Tabs that need a long-lived model are mounted through a closure over the scope. The agents,
    // appearance and danger panes need nothing beyond the pane context, so their functions are
    // mounted directly.
    SettingsPanes panes = SettingsPanes::defaults();
    // The models of the organisation's and the team's tabs are the shell's: what they run
    // and what they loaded outlive the settings page.
    ShellScope* scope = &context.scope;
    panes.mount(SettingsTab::account, [scope](SettingsPaneContext& pane) {
        return OrganisationPanes::account(pane, scope->organisation());
    });
    panes.mount(SettingsTab::activity, [scope](SettingsPaneContext& pane) {
        return OrganisationPanes::activity(pane, scope->activity());
    });
    panes.mount(SettingsTab::agents, OrganisationPanes::agents);
    panes.mount(SettingsTab::appearance, OrganisationPanes::appearance);
    panes.mount(SettingsTab::danger, OrganisationPanes::danger);
    panes.mount(SettingsTab::team, [scope](SettingsPaneContext& pane) {
        return TeamPanes::team(pane, scope->team());
    });
    panes.mount(SettingsTab::invites, [scope](SettingsPaneContext& pane) {
        return TeamPanes::invites(pane, scope->invites());
    });
    // The feedback tab's model lives as long as this settings page (which keeps its panes):
    // moving between tabs keeps its list, leaving the settings lets it go.
    auto feedback = std::make_shared<std::unique_ptr<FeedbackModel>>();
    AppContext* app = &context.app;
    panes.mount(SettingsTab::feedback, [app, feedback](SettingsPaneContext&) {
        // Made on the first opening of the tab, and found again on the next one. The outer shared
        // pointer is there because std::function must be copyable, which a captured unique_ptr
        // would prevent; it also makes copies of the callback share one model.
        if (!*feedback)
            *feedback = SupportParts::feedbackModel(*app);
        return SupportParts::feedbackPane(**feedback);
    });
    return panes;
}

// Draws on the same news object as the sidebar, the news page and the account centre, so they work
// from one state.
QWidget* makeBroadcastBar(ShellContext& context) {
    return SupportParts::broadcastBar(context.scope.news());
}

QWidget* makeAccountCentre(ShellContext& context, std::function<void()> close) {
    return SupportParts::accountCentre(context.app, context.scope.news(), std::move(close));
}

}  // namespace varnu::ShellParts
