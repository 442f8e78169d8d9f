#include "app/ui/WorkspaceListView.h"

#include "features/sharing/TranscriptSharesModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ShellScope.h"
#include "app/ui/TitleStrip.h"
#include "design/Theme.h"
#include "design/ui/AtmosphereGlow.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/PopupAccessible.h"
#include "design/ui/SheetHost.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostEnrolSheet.h"
#include "features/hosts/ui/HostsConfirmationDialogs.h"
#include "features/native/VarnuNative.h"
#include "features/native/WorkspaceNotificationSubscriptions.h"
#include "features/native/ui/NativeBanners.h"
#include "features/native/ui/NativeQuickOpenPanel.h"
#include "features/new_workspace/NewWorkspaceCalls.h"
#include "features/new_workspace/ui/NewWorkspaceSheet.h"
#include "features/session_controls/SessionControlsModel.h"
#include "features/session_controls/ui/SessionCommandDialogs.h"
#include "features/settings/SettingsModel.h"
#include "features/settings/SettingsSelection.h"
#include "features/settings/ui/SettingsDetail.h"
#include "features/settings/ui/SettingsRail.h"
#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/TabBar.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "platform/Cancellation.h"
#include "state/AppModel.h"
#include "wire/APIClient.h"

namespace varnu {

namespace {
// Moves the focusable widgets inside `moved` (in their order) just before `page` in the
// window's Tab chain; widgets made later than the page would otherwise come after it.
void focusBefore(QWidget* page, QWidget* moved) {
    QWidget* previous = page->previousInFocusChain();
    if (previous == moved || moved->isAncestorOf(previous))
        return;
    for (QWidget* w : moved->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}
}  // namespace

namespace {
constexpr QSize kAccountCentreMinimum{840, 640};

// The content column: a soft surface with the page glow over it.
class ContentColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::current().palette().bgSoft);
        AtmosphereGlow::paint(p, rect(), Theme::current().isDark());
    }
};

std::optional<AccountNames> namesOf(const AppModel& model) {
    if (!model.me())
        return std::nullopt;
    const MeUser& user = model.me()->user;
    return AccountNames{user.email, user.displayName, user.firstName, user.lastName};
}
}  // namespace

bool WorkspaceListView::showsTabBar(const VarnuTab& active, qsizetype openTabs) {
    return active.kind() != VarnuTab::Kind::settings && openTabs > 0;
}

WorkspaceListView::WorkspaceListView(std::unique_ptr<ShellScope> scope, QWidget* parent)
    : QWidget(parent),
      m_scope(std::move(scope)),
      m_context(m_scope->app()),
      m_controls(m_scope->sessionControls()),
      m_tabs(m_scope->tabs()),
      m_hosts(m_scope->hosts()) {
    setObjectName("workspaceListView");
    // The shell's menus and popovers are found from the application, as its windows are.
    PopupAccessible::install();
    AppContext& context = m_context;
    SessionControlsModel& controls = m_controls;
    m_pulse = new AttentionPulse(context.motion, this);
    m_shellContext = std::make_unique<ShellContext>(ShellContext{*m_scope,
                                                                 context,
                                                                 controls,
                                                                 m_tabs,
                                                                 *m_pulse,
                                                                 {},
                                                                 &m_hosts,
                                                                 [this] { openNewWorkspace(); },
                                                                 {},
                                                                 {},
                                                                 {},
                                                                 {}});
    m_shellContext->enrol = [this] { openEnrol(); };
    // The page that read the old person's settings goes before their models do.
    connect(m_scope.get(), &ShellScope::personChanged, this, &WorkspaceListView::showSettingsAgain);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_strip = new TitleStrip(this);
    auto* tabBar = qobject_cast<TabBar*>(ShellParts::makeTabBar(*m_shellContext));
    m_strip->setTabBar(tabBar);
    // The window is named after the tab it shows.
    if (tabBar) {
        const auto retitle = [this](const QString& tab) {
            window()->setWindowTitle(tab.isEmpty() ? QStringLiteral("Varnu")
                                                   : tab + QStringLiteral(" \u2014 Varnu"));
        };
        connect(tabBar, &TabBar::activeTitleChanged, this, retitle);
        QTimer::singleShot(0, this, [bar = QPointer<TabBar>(tabBar), retitle] {
            if (bar)
                retitle(bar->activeTitle());
        });
    }
    outer->addWidget(m_strip);

    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    QWidget* sidebar = ShellParts::makeSidebar(*m_shellContext);
    sidebar->setParent(this);
    body->addWidget(sidebar);
    body->addWidget(new BillingHairline(Qt::Vertical, Role::BgLine, this));
    m_column = new ContentColumn(this);
    m_column->setObjectName("contentColumn");
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    body->addWidget(m_column, 1);
    outer->addLayout(body, 1);

    connect(m_strip, &TitleStrip::settingsRequested, this, [this] { openSettings(); });
    connect(m_strip, &TitleStrip::accountCentreRequested, this,
            &WorkspaceListView::openAccountCentre);
    connect(m_strip, &TitleStrip::signOutRequested, this, &WorkspaceListView::signOut);
    connect(&m_tabs, &TabsModel::activeChanged, this, &WorkspaceListView::showActivePage);
    connect(&m_tabs, &TabsModel::openChanged, this, &WorkspaceListView::showActivePage);
    connect(&context.model, &AppModel::meChanged, this, &WorkspaceListView::followUser);
    // A workspace, host or share page follows the lists: a target that goes missing shows
    // the dashboard.
    connect(&context.model, &AppModel::workspacesChanged, this, &WorkspaceListView::showActivePage);
    connect(&m_hosts, &HostsModel::hostsChanged, this, &WorkspaceListView::showActivePage);
    connect(&m_scope->shares(), &TranscriptSharesModel::changed, this,
            &WorkspaceListView::showActivePage);

    m_commandDialogs = new SessionCommandDialogs(controls, this, this);
    new HostsConfirmationDialogs(m_hosts, this, this);
    installShortcuts();

    followUser();
    showActivePage();
}

WorkspaceListView::~WorkspaceListView() {
    if (window() != this)
        window()->setWindowTitle(QStringLiteral("Varnu"));
    // The coordinator may announce a change while the shell's members go (its
    // viewing is cleared as the shell is destroyed): nothing here may hear it.
    if (m_native) {
        disconnect(&m_native->notifications(), nullptr, this, nullptr);
        disconnect(m_native, nullptr, this, nullptr);
    }
    // The pages, the sidebar and the sheets hold the scope's models: they go while it lives
    // (members are destroyed before the widget's children are).
    while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

ShellCoordinator& WorkspaceListView::coordinator() {
    return m_scope->coordinator();
}

SettingsModel& WorkspaceListView::settingsModel() {
    return m_scope->settings();
}

SettingsSelection& WorkspaceListView::settingsSelection() {
    return m_scope->settingsSelection();
}

void WorkspaceListView::followUser() {
    m_strip->setUser(namesOf(m_context.model));
}

void WorkspaceListView::setSettingsServices(const SettingsServices& services) {
    m_shellContext->settingsServices = services;
    showSettingsAgain();
}

void WorkspaceListView::showSettingsAgain() {
    if (!m_page || !m_pageTab || m_pageTab->kind() != VarnuTab::Kind::settings)
        return;
    m_page->hide();
    delete m_page.data();
    m_pageTab.reset();
    showActivePage();
}

void WorkspaceListView::showActivePage() {
    const VarnuTab active = m_tabs.active();
    m_strip->setTabBarVisible(showsTabBar(active, m_tabs.open().size()));
    // A restored workspace tab shows the dashboard until the lists have loaded, then its own
    // page; a workspace that leaves the list gives way to the dashboard.
    const bool found = ShellParts::showsTarget(*m_shellContext, active);
    if (m_page && m_pageTab == active && m_pageShowsTarget == found)
        return;
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    if (m_broadcast) {
        m_broadcast->hide();
        m_broadcast->deleteLater();
    }
    // Back from the settings leads where the person came from.
    const bool opensSettings = active.kind() == VarnuTab::Kind::settings &&
                               (!m_pageTab || m_pageTab->kind() != VarnuTab::Kind::settings);
    if (opensSettings && m_pageTab)
        m_beforeSettings = *m_pageTab;
    // A page for another host, workspace or share is always a fresh page.
    m_pageTab = active;
    m_pageShowsTarget = found;
    if (active.kind() == VarnuTab::Kind::settings) {
        m_page = ShellParts::makeSettingsPage(*m_shellContext);
        if (auto* detail = qobject_cast<SettingsDetail*>(m_page.data())) {
            QPointer<WorkspaceListView> self(this);
            detail->setBack([self] {
                if (self)
                    self->leaveSettings();
            });
        }
    } else {
        // Over every page but the settings, the news page too: the page scrolls under it.
        m_broadcast = ShellParts::makeBroadcastBar(*m_shellContext);
        if (m_broadcast) {
            m_broadcast->setParent(m_column);
            m_columnLayout->addWidget(m_broadcast);
            m_broadcast->show();
        }
        m_page = ShellParts::makePage(*m_shellContext, active);
    }
    m_page->setParent(m_column);
    m_columnLayout->addWidget(m_page, 1);
    m_page->show();
    // The keyboard starts on the settings themselves: left where it was, it stays on what
    // opened them (or falls to the top bar's first control, the theme switch).
    if (opensSettings)
        focusSettingsRail();
}

void WorkspaceListView::focusSettingsRail() {
    auto* rail = m_shellContext->sidebar
                     ? qobject_cast<SettingsRailGroups*>(m_shellContext->sidebar->settingsRail())
                     : nullptr;
    if (!rail)
        return;
    if (SettingsRailRow* row = rail->row(m_scope->settingsSelection().current()))
        row->setFocus(Qt::OtherFocusReason);
}

void WorkspaceListView::keyPressEvent(QKeyEvent* event) {
    // Escape that no control used leaves the settings, from their tab list too (the page
    // itself handles the keys pressed inside it).
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier &&
        m_tabs.active().kind() == VarnuTab::Kind::settings) {
        leaveSettings();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WorkspaceListView::installShortcuts() {
    // The strip's tabs in turn, the dashboard first.
    const std::pair<QKeySequence, int> steps[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [keys, by] : steps) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = by] { stepTab(step); });
    }
}

std::optional<SessionCommandTarget> WorkspaceListView::sessionTarget() const {
    // The page in focus acts for itself, with its rename.
    auto* page = qobject_cast<WorkspaceDetail*>(m_page.data());
    const QWidget* focus = QApplication::focusWidget();
    if (page && focus && page->isAncestorOf(focus))
        return page->commandTarget();
    // Otherwise the row the sidebar shows selected: the active tab's workspace.
    const VarnuTab& active = m_tabs.active();
    if (!active.isWorkspace())
        return std::nullopt;
    for (const Workspace& workspace : m_context.model.workspaces()) {
        if (workspace.id != active.payload())
            continue;
        SessionCommandTarget target;
        target.context = SessionContext::of(workspace, m_context.model.hosts());
        target.controls = &m_controls;
        target.isDark = Theme::current().isDark();
        target.origin = SessionCommandOrigin::sidebar;
        if (m_shellContext->notifications)
            target.notifications = m_shellContext->notifications();
        return target;
    }
    return std::nullopt;
}

void WorkspaceListView::stepTab(int by) {
    QList<VarnuTab> strip{VarnuTab::overview()};
    strip << m_tabs.open();
    const qsizetype at = strip.indexOf(m_tabs.active());
    const qsizetype count = strip.size();
    const qsizetype to = at < 0 ? 0 : ((at + by) % count + count) % count;
    m_tabs.setActive(strip[to]);
}

void WorkspaceListView::openSettings(std::optional<SettingsTab> tab) {
    window()->show();
    window()->raise();
    window()->activateWindow();
    m_scope->openSettings(tab);
}

void WorkspaceListView::leaveSettings() {
    // A tab closed meanwhile is not opened again: the dashboard stands in for it.
    const VarnuTab back = m_beforeSettings.value_or(VarnuTab::overview());
    const bool stillOpen = back.kind() == VarnuTab::Kind::overview ||
                           back.kind() == VarnuTab::Kind::news || m_tabs.open().contains(back);
    m_tabs.setActive(stillOpen ? back : VarnuTab::overview());
}

void WorkspaceListView::openAccountCentre() {
    if (m_accountCentre)
        return;
    QPointer<WorkspaceListView> self(this);
    auto close = [self] {
        if (self)
            SheetHost::takeDown(self->m_accountCentre);
    };
    QWidget* card = ShellParts::makeAccountCentre(*m_shellContext, close);
    card->setAccessibleName(QStringLiteral("News and feedback"));
    card->setMinimumSize(kAccountCentreMinimum);
    m_accountCentre = new SheetHost(this, card, close);
}

void WorkspaceListView::openNewWorkspace() {
    window()->show();
    window()->raise();
    window()->activateWindow();
    if (newWorkspaceSheet())
        return;
    // Closing takes down this sheet only: a late hand-over never closes a newer sheet.
    auto mine = std::make_shared<QPointer<SheetHost>>();
    auto close = [mine] { SheetHost::takeDown(*mine); };
    QPointer<WorkspaceListView> self(this);
    NewWorkspaceSheet::Hooks hooks;
    hooks.onDismiss = close;
    // The new workspace opens in its tab, or its tab becomes active.
    hooks.onCreated = [self](const Workspace& workspace) {
        if (self)
            self->m_tabs.openWorkspace(workspace.id);
    };
    hooks.openAgentSettings = [self, close] {
        close();
        if (self)
            self->openSettings(SettingsTab::agents);
    };
    auto* sheet = new NewWorkspaceSheet(m_context.model, NewWorkspaceCalls::live(m_context.api),
                                        std::move(hooks));
    m_newWorkspace = new SheetHost(this, sheet, [sheet] { sheet->cancel(); });
    m_newWorkspace->setObjectName(QStringLiteral("newWorkspaceHost"));
    *mine = m_newWorkspace;
}

void WorkspaceListView::attachNative(VarnuNative& native) {
    m_native = &native;
    QPointer<VarnuNative> coordinator(&native);
    WorkspaceNotificationSubscriptions* subs = &native.notifications();
    m_shellContext->notifications = [coordinator, subs]() -> NotificationSubscriptions* {
        return coordinator && subs->hasLoaded() ? subs : nullptr;
    };
    auto showSwitches = [this, subs] {
        if (Sidebar* sidebar = m_shellContext->sidebar)
            sidebar->setNotificationSubscriptions(subs->subscribedIDs());
    };
    showSwitches();
    connect(subs, &WorkspaceNotificationSubscriptions::changed, this, showSwitches);

    QPointer<WorkspaceListView> self(this);
    native.setSettingsOpener(
        [self](VarnuNative::SettingsPlace place) {
            if (!self)
                return;
            // The rows for notifications live on the appearance tab.
            if (place == VarnuNative::SettingsPlace::notifications)
                self->openSettings(SettingsTab::appearance);
            else
                self->openSettings();
        },
        this);
    connect(&native, &VarnuNative::newWorkspaceRequested, this, [this, coordinator] {
        openNewWorkspace();
        // The sheet keeps its own state from here.
        if (coordinator)
            coordinator->setNewWorkspacePresented(false);
    });
    // A click on a notification (or a tray row) opens the workspace's tab. A request made
    // while no shell was on screen (the window was closed) is taken up here.
    auto takeFocus = [this, coordinator] {
        if (!coordinator || !coordinator->focusRequest())
            return;
        const QString id = coordinator->focusRequest()->workspaceID;
        coordinator->clearFocusRequest();
        m_tabs.openWorkspace(id);
    };
    connect(&native, &VarnuNative::focusRequested, this, takeFocus);
    takeFocus();

    auto viewing = [](const VarnuTab& tab) -> std::optional<QString> {
        if (tab.isWorkspace())
            return tab.payload();
        return std::nullopt;
    };
    connect(&m_scope->coordinator(), &ShellCoordinator::activeWorkspaceChanged, &native,
            &VarnuNative::setViewing);
    native.setViewing(viewing(m_tabs.active()));
    // Quick open is up while the coordinator asks for it; closing it clears the request.
    auto followQuickOpen = [this, coordinator] {
        const bool wanted = coordinator && coordinator->quickOpenPresented();
        if (wanted && !m_quickOpen)
            openQuickOpen(*coordinator);
        else if (!wanted && m_quickOpen) {
            m_quickOpen->hide();
            m_quickOpen->deleteLater();
            m_quickOpen = nullptr;
        }
    };
    connect(&native, &VarnuNative::quickOpenRequested, this, followQuickOpen);
    connect(&native, &VarnuNative::changed, this, followQuickOpen);
    followQuickOpen();
    // The notice and the offer to turn notifications on: a band at the top of the column,
    // above the page, and reached by Tab where it is drawn (before the page's controls).
    m_banners = new NativeBanners(native, m_context.model, m_column);
    m_columnLayout->insertWidget(0, m_banners);
    if (m_page)
        focusBefore(m_page, m_banners);

    // Nothing is on screen once the shell has gone.
    connect(this, &QObject::destroyed, &native, [coordinator] {
        if (coordinator)
            coordinator->setViewing(std::nullopt);
    });
}

void WorkspaceListView::openQuickOpen(VarnuNative& native) {
    QPointer<VarnuNative> coordinator(&native);
    QPointer<WorkspaceListView> self(this);
    auto dismiss = [coordinator] {
        if (coordinator)
            coordinator->setQuickOpenPresented(false);
    };
    auto* panel = new NativeQuickOpenPanel(
        m_context.model, m_context.clock,
        [self](const QString& id) {
            if (self)
                self->m_tabs.openWorkspace(id);
        },
        dismiss);
    m_quickOpen = new SheetHost(this, panel, dismiss);
    m_quickOpen->setObjectName(QStringLiteral("quickOpenHost"));
    panel->searchField()->setFocus(Qt::OtherFocusReason);
}

void WorkspaceListView::openEnrol() {
    if (m_enrolSheet)
        return;
    const VarnuTab active = m_tabs.active();
    const std::optional<AgentHost> host =
        active.isHost() ? m_hosts.host(active.payload()) : std::nullopt;
    QPointer<WorkspaceListView> self(this);
    auto close = [self] {
        if (self)
            SheetHost::takeDown(self->m_enrolSheet);
    };
    m_enrolSheet = new SheetHost(
        this, new HostEnrolSheet(m_hosts, m_context.clock, host, false, close), close);
}

void WorkspaceListView::signOut() {
    detach(signOutTask(), "sign out");
}

QCoro::Task<> WorkspaceListView::signOutTask() {
    // The client outlives the shell; the shell may be gone when this returns.
    APIClient& api = m_context.api;
    co_await api.logOut();
}

void WorkspaceListView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::current().palette().bg);
}

}  // namespace varnu
