#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "attach/ui/TerminalPane.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "devserver/HostSimulation.h"
#include "devserver/WorkspaceAttention.h"
#include "e2e/DeviceKeyStore.h"
#include "features/hosts/HostsModel.h"
#include "features/session_controls/SessionControlsModel.h"
#include "features/session_controls/ui/SessionCommandDialogs.h"
#include "features/session_controls/ui/SessionNoticeBar.h"
#include "features/session_controls/ui/WorkspaceActionsMenu.h"
#include "features/sharing/TranscriptSharesModel.h"
#include "features/shell/OrganisationSwitcher.h"
#include "features/shell/ui/OverviewDashboard.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/TabBar.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "features/workspace/ui/WorkspaceHeader.h"
#include "platform/SecretStore.h"
#include "platform/ui/TerminalView.h"
#include "state/AppContext.h"
#include "state/AppModel.h"
#include "state/NavigationFeed.h"
#include "state/SessionStore.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/WireWorkspaceCommands.h"

namespace varnu {
namespace {

// The navigation in the real main-window shell, against the development control plane.
// The keyring of a computer that cannot keep this app's device key; every other item reads
// and writes through to `inner`.
class NoDeviceKeyring final : public SecretStore {
public:
    explicit NoDeviceKeyring(SecretStore& inner) : m_inner(inner) {}
    SecretRead read(const QString& service, const QString& account) override {
        if (account == QLatin1String(DeviceKeyStore::kAccount))
            return SecretRead::refusal(kUnavailable, QStringLiteral("the keyring is locked"));
        return m_inner.read(service, account);
    }
    SecretWrite add(const QString& service, const QString& account,
                    const QByteArray& data) override {
        if (account == QLatin1String(DeviceKeyStore::kAccount))
            return {false, kUnavailable, QStringLiteral("the keyring is locked")};
        return m_inner.add(service, account, data);
    }
    SecretWrite update(const QString& service, const QString& account,
                       const QByteArray& data) override {
        if (account == QLatin1String(DeviceKeyStore::kAccount))
            return {false, kUnavailable, QStringLiteral("the keyring is locked")};
        return m_inner.update(service, account, data);
    }
    SecretWrite remove(const QString& service, const QString& account) override {
        return m_inner.remove(service, account);
    }

private:
    SecretStore& m_inner;
};

class NavigationShellTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        makeServices();
        test::runTask(model->boot());
        ASSERT_TRUE(model->hasLoadedWorkspaces());
    }
    void makeServices() {
        SignedInFixture::makeServices();
        model = &services->model();
        context = &services->context();
    }
    void makeShell() {
        showShell(QSize(1200, 800));
        QCoreApplication::processEvents();
    }
    Sidebar* sidebar() const { return shell->findChild<Sidebar*>("sidebar"); }
    QPoint rowPoint(const QString& workspaceId) {
        SidebarListView* list = sidebar()->list();
        for (qsizetype i = 0; i < list->list().items.size(); ++i) {
            const SidebarItem& item = list->list().items[i];
            if (item.kind == SidebarItem::Kind::workspaceRow && item.workspace->id == workspaceId)
                return list->itemRect(i).center() + QPoint(-30, 0);
        }
        ADD_FAILURE() << "no row for " << workspaceId.toStdString();
        return {};
    }

    qsizetype itemIndex(SidebarItem::Kind kind, const QString& workspaceId) {
        const SidebarList& list = sidebar()->list()->list();
        for (qsizetype i = 0; i < list.items.size(); ++i)
            if (list.items[i].kind == kind && list.items[i].workspace &&
                list.items[i].workspace->id == workspaceId)
                return i;
        return -1;
    }
    bool listed(const QString& workspaceId) const {
        return std::any_of(model->workspaces().begin(), model->workspaces().end(),
                           [&](const Workspace& w) { return w.id == workspaceId; });
    }
    WorkspaceStatus status(const QString& workspaceId) const {
        for (const Workspace& w : model->workspaces())
            if (w.id == workspaceId)
                return w.status;
        return WorkspaceStatus::unknown;
    }

    // The page of the active tab when it is the workspace's terminal, once attached.
    TerminalView* liveTerminal(const QString& workspaceId) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
        if (!page || page->workspaceId() != workspaceId) {
            ADD_FAILURE() << "the active page is not the workspace's";
            return nullptr;
        }
        WorkspaceSession* session = page->session();
        const bool ready = test::spinUntil(
            [session] { return session->state().kind == WorkspaceSession::State::Kind::ready; },
            10000);
        EXPECT_TRUE(ready) << "the session never attached";
        return ready ? page->pane()->terminalView() : nullptr;
    }

    // The switch's deadlines wait on the fixture's clock; destroyed last, it ends their waits.
    AppModel* model = nullptr;
    AppContext* context = nullptr;
};

TEST_F(NavigationShellTest, PickAWorkspaceThenFindTheTabsAgainAfterARestart) {
    makeShell();
    ASSERT_NE(sidebar(), nullptr);
    const QString id = dev::DemoState::kDemoWorkspaceId;
    QTest::mouseClick(sidebar()->list()->viewport(), Qt::LeftButton, {}, rowPoint(id));
    EXPECT_EQ(shell->tabs().active(), VarnuTab::workspace(id));
    QCoreApplication::processEvents();
    auto* bar = shell->findChild<TabBar*>("tabBar");
    ASSERT_NE(bar, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(bar->findChild<QWidget*>(QStringLiteral("tab:") + id), nullptr);

    // The tab's page is the workspace's terminal, live on the development shell.
    TerminalView* view = liveTerminal(id);
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view, "echo varnu-$((6*7))");
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(test::spinUntil(
        [view] { return view->emulator().screenText().contains("varnu-42"); }, 10000));
    const TerminalEmulator* terminal = &view->emulator();

    // Away to the dashboard and back: the same session carries on, still attached, and the
    // page's new view draws the same terminal, its screen as it was.
    shell->tabs().setActive(VarnuTab::overview());
    shell->tabs().setActive(VarnuTab::workspace(id));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->session()->state().kind, WorkspaceSession::State::Kind::ready);
    ASSERT_NE(page->pane()->terminalView(), nullptr);
    EXPECT_EQ(&page->pane()->terminalView()->emulator(), terminal);
    EXPECT_TRUE(terminal->screenText().contains("varnu-42"));

    // A second shell (the app started again) restores the open and active tabs, and the
    // restored tab shows its terminal again.
    shell.reset();
    services->sessions().detachAll();
    makeShell();
    EXPECT_EQ(shell->tabs().open(), QList<VarnuTab>{VarnuTab::workspace(id)});
    EXPECT_EQ(shell->tabs().active(), VarnuTab::workspace(id));
    EXPECT_NE(liveTerminal(id), nullptr);

    // Closing the tab ends this app's session of the workspace at once.
    QWidget* tab = shell->findChild<QWidget*>(QStringLiteral("tab:") + id);
    ASSERT_NE(tab, nullptr);
    auto* close = tab->findChild<QAbstractButton*>("close");
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(shell->tabs().open().isEmpty());
    EXPECT_EQ(services->sessions().session(id), nullptr);
    QCoreApplication::processEvents();
    EXPECT_NE(qobject_cast<OverviewDashboard*>(shell->page()), nullptr);
}

// The window is named after the tab it shows, and two open workspaces of one name (two
// branches of a repository) are told apart by their branch.
TEST_F(NavigationShellTest, TheWindowTitleNamesTheTabAndTabsOfOneNameShowTheirBranch) {
    makeShell();
    const auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    const QString dash = QString::fromUtf8(" \u2014 Varnu");
    settle();
    EXPECT_EQ(shell->windowTitle(), "Dashboard" + dash);
    // Two branches of varnu-demo: main and fix-login.
    shell->tabs().openWorkspace(dev::DemoState::kDemoWorkspaceId);
    settle();
    EXPECT_EQ(shell->windowTitle(), "varnu-demo" + dash);
    shell->tabs().openWorkspace("w_fix");
    settle();
    auto* first =
        shell->findChild<QWidget*>(QStringLiteral("tab:") + dev::DemoState::kDemoWorkspaceId);
    auto* second = shell->findChild<QWidget*>("tab:w_fix");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->accessibleName(), QString::fromUtf8("varnu-demo \u00b7 main"));
    EXPECT_EQ(second->accessibleName(), QString::fromUtf8("varnu-demo \u00b7 fix-login"));
    EXPECT_EQ(shell->windowTitle(), second->accessibleName() + dash);
    shell->openSettings();
    settle();
    EXPECT_EQ(shell->windowTitle(), "Settings" + dash);
}

// A workspace that waits for the person opens on its conversation, where the question is,
// not on a bare prompt; once the person picks the terminal, that choice stays.
TEST_F(NavigationShellTest, AWorkspaceThatNeedsThePersonOpensOnItsConversation) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    ASSERT_TRUE(dev::setWorkspaceAttention(*server, id, WorkspaceStatus::awaitingInput, true));
    test::runTask(model->reload());
    makeShell();
    shell->tabs().openWorkspace(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->header()->state().conversationVisible);
    EXPECT_NE(page->findChild<QWidget*>("conversationPane"), nullptr);
}

TEST_F(NavigationShellTest, AnEndedWorkspaceShowsWhyInPlaceOfItsTerminal) {
    makeShell();
    shell->tabs().openWorkspace("w_nav_failed");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->showsEndedPanel());
    EXPECT_EQ(page->session()->state().kind, WorkspaceSession::State::Kind::sessionEnded);
    EXPECT_FALSE(page->session()->hasSocket());
    auto* reason = page->findChild<QLabel*>("endedReason");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), "Restart to spawn a fresh session on studio.lan.");

    // Resume from the panel: the workspace runs again and the page attaches its terminal.
    auto* resume = page->findChild<QAbstractButton*>("ended:Resume");
    ASSERT_NE(resume, nullptr);
    resume->click();
    EXPECT_TRUE(test::spinUntil([page] { return !page->showsEndedPanel(); }, 10000));
    EXPECT_TRUE(test::spinUntil(
        [page] { return page->session()->state().kind == WorkspaceSession::State::Kind::ready; },
        10000));
}

TEST_F(NavigationShellTest, AnEncryptedWorkspaceThatCannotSealSaysWhyAndNeverAttaches) {
    // This computer cannot keep a device key, so it can seal nothing.
    NoDeviceKeyring keyring(secrets);
    services.reset();
    services = std::make_unique<AppServices>(AppServices::System{*settings, clock, keyring});
    model = &services->model();
    context = &services->context();
    test::runTask(model->boot());
    makeShell();
    shell->tabs().openWorkspace("w_nav_live");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->workspace().e2eEnabled);
    EXPECT_TRUE(test::spinUntil([page] { return page->showsBlockedPanel(); }, 5000));
    EXPECT_FALSE(page->session()->hasSocket());
    auto* title = page->findChild<QLabel*>("e2ePaneTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), page->session()->state().block.title());
    EXPECT_FALSE(title->text().isEmpty());
    shell.reset();
    services.reset();
}

TEST_F(NavigationShellTest, ResumeOnARecoveredRowRunsTheWorkspaceAgain) {
    makeShell();
    SidebarListView* list = sidebar()->list();
    const qsizetype row = itemIndex(SidebarItem::Kind::recoveredRow, "w_nav_failed");
    ASSERT_GE(row, 0) << "the failed workspace is not offered for recovery";
    ASSERT_TRUE(list->press(row, SidebarListView::Action::resume));
    EXPECT_TRUE(services->sessionControls().phase().isRunning());
    EXPECT_TRUE(
        test::spinUntil([&] { return status("w_nav_failed") != WorkspaceStatus::failed; }, 10000));
    EXPECT_FALSE(isTerminal(status("w_nav_failed")));
    EXPECT_FALSE(services->sessionControls().phase().isRunning());
}

TEST_F(NavigationShellTest, DismissingARecoveredRowAsksThenRemovesItAndKeepsTheFolder) {
    makeShell();
    SidebarListView* list = sidebar()->list();
    const qsizetype row = itemIndex(SidebarItem::Kind::recoveredRow, "w_nav_discarded");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(list->press(row, SidebarListView::Action::dismiss));
    SessionConfirmationSheet* sheet = shell->commandDialogs()->sheet();
    ASSERT_NE(sheet, nullptr) << "no confirmation for removing the row";
    ASSERT_TRUE(services->sessionControls().confirmation().has_value());
    EXPECT_TRUE(services->sessionControls().confirmation()->primaryKeepsFiles);
    auto* primary = sheet->findChild<QAbstractButton*>("sessionConfirmationPrimary");
    ASSERT_NE(primary, nullptr);
    primary->click();
    EXPECT_TRUE(test::spinUntil([&] { return !listed("w_nav_discarded"); }, 10000));
    bool keptFiles = false;
    for (const dev::Request& r : server->requests())
        if (r.method == "DELETE" && r.path == "workspaces/w_nav_discarded")
            keptFiles = r.query.queryItemValue("keepFiles") == "true";
    EXPECT_TRUE(keptFiles) << "the row's folder was not kept";
}

TEST_F(NavigationShellTest, ARowsActionsStopItsWorkspaceAfterConfirmation) {
    makeShell();
    SidebarListView* list = sidebar()->list();
    const qsizetype row = itemIndex(SidebarItem::Kind::workspaceRow, "w_nav_live");
    ASSERT_GE(row, 0);

    // A right click offers the session commands as a context menu.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rowPoint("w_nav_live"));
    auto* menu = sidebar()->findChild<QMenu*>("workspaceMenu");
    ASSERT_NE(menu, nullptr);
    QAction* stopItem = menu->findChild<QAction*>("sessionItem.terminate");
    ASSERT_NE(stopItem, nullptr);
    EXPECT_TRUE(stopItem->isEnabled());
    menu->close();

    // The row's actions button opens the actions popover; Stop asks first.
    ASSERT_TRUE(list->press(row, SidebarListView::Action::workspaceMenu));
    auto* popover = sidebar()->findChild<WorkspaceActionsMenu*>("workspaceActions");
    ASSERT_NE(popover, nullptr);
    int stop = -1;
    for (int i = 0; i < int(popover->rows().size()); ++i)
        if (popover->rows()[i].command == SessionCommand::terminate)
            stop = i;
    ASSERT_GE(stop, 0);
    popover->activate(stop);
    SessionConfirmationSheet* sheet = shell->commandDialogs()->sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QAbstractButton*>("sessionConfirmationPrimary")->click();
    EXPECT_TRUE(
        test::spinUntil([&] { return status("w_nav_live") == WorkspaceStatus::discarded; }, 10000));
    QCoreApplication::processEvents();
    const qsizetype line = itemIndex(SidebarItem::Kind::statusLine, "w_nav_live");
    ASSERT_GE(line, 0) << "no status line under the stopped workspace";
    ASSERT_TRUE(list->press(line, SidebarListView::Action::dismissNotice));
    EXPECT_FALSE(services->sessionControls().notice().has_value());
}

// Escape closes a row's actions popover and the keyboard is on that row again, wherever it
// was before the popover opened.
TEST_F(NavigationShellTest, EscapeFromARowsPopoverGivesTheKeyboardBackToTheRow) {
    makeShell();
    QApplication::setActiveWindow(shell.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    shell->tabs().openWorkspace("w_nav_live");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    page->header()->setFocus();
    SidebarListView* list = sidebar()->list();
    const qsizetype row = itemIndex(SidebarItem::Kind::workspaceRow, "w_nav_live");
    ASSERT_GE(row, 0);
    // Pressed with the pointer on the row's actions button.
    const QRect button = list->partRect(row, SidebarListView::Action::workspaceMenu);
    ASSERT_FALSE(button.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    auto* popover = sidebar()->findChild<WorkspaceActionsMenu*>("workspaceActions");
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return popover->hasFocus(); }, 2000));
    QPointer<WorkspaceActionsMenu> held(popover);
    QTest::keyClick(popover, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(held);
    EXPECT_TRUE(test::spinUntil([&] { return list->hasFocus(); }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("nothing"));
    EXPECT_EQ(list->current(), row);
}

TEST_F(NavigationShellTest, ASidebarCommandsLineComesToThePageWhenItsRowCannotShowIt) {
    makeShell();
    QTest::mouseClick(sidebar()->list()->viewport(), Qt::LeftButton, {}, rowPoint("w_nav_live"));
    QCoreApplication::processEvents();
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    auto* bar = page->findChild<SessionNoticeBar*>("sessionNoticeBar");
    ASSERT_NE(bar, nullptr);

    // Stopped from its row's actions while its page is open.
    SidebarListView* list = sidebar()->list();
    ASSERT_TRUE(list->press(itemIndex(SidebarItem::Kind::workspaceRow, "w_nav_live"),
                            SidebarListView::Action::workspaceMenu));
    auto* popover = sidebar()->findChild<WorkspaceActionsMenu*>("workspaceActions");
    ASSERT_NE(popover, nullptr);
    for (int i = 0; i < int(popover->rows().size()); ++i)
        if (popover->rows()[i].command == SessionCommand::terminate)
            popover->activate(i);
    SessionConfirmationSheet* sheet = shell->commandDialogs()->sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QAbstractButton*>("sessionConfirmationPrimary")->click();
    ASSERT_TRUE(
        test::spinUntil([&] { return services->sessionControls().notice().has_value(); }, 10000));
    QCoreApplication::processEvents();

    // The row keeps its place until the list settles, its line under it: the page says
    // nothing.
    ASSERT_GE(itemIndex(SidebarItem::Kind::statusLine, "w_nav_live"), 0);
    EXPECT_FALSE(bar->isVisibleTo(page));

    // With the sidebar closed no row can show the line: the page's bar does, until the
    // sidebar is back.
    QTest::mouseClick(sidebar()->findChild<QAbstractButton*>("hideSidebar"), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return bar->isVisibleTo(page); }, 2000));
    // What the line under the row would say.
    EXPECT_EQ(bar->presentation(),
              SessionStatusPresentation::of(services->sessionControls(), "w_nav_live",
                                            SessionCommandOrigin::sidebar));
    EXPECT_NE(bar->presentation().kind, SessionStatusPresentation::Kind::nothing);
    Q_EMIT sidebar()->collapsedChanged(false);
    EXPECT_TRUE(test::spinUntil([&] { return !bar->isVisibleTo(page); }, 2000));
}

// Issues a session command on a workspace of the list, confirming it when it asks.
void runCommand(SessionControlsModel& controls, const AppModel& model, SessionCommand command,
                const QString& workspaceId) {
    for (const Workspace& w : model.workspaces()) {
        if (w.id != workspaceId)
            continue;
        controls.request(command, SessionContext::of(w, model.hosts()), false,
                         SessionCommandOrigin::pane);
        if (controls.confirmation())
            controls.confirm(*controls.confirmation(), false, false);
        return;
    }
    ADD_FAILURE() << "no workspace " << workspaceId.toStdString();
}

// The sidebar's workspace rows in order, the recovered ones after the groups'.
QStringList sidebarOrder(const SidebarListView& list, QStringList* recovered = nullptr) {
    QStringList ids;
    for (const SidebarItem& item : list.list().items) {
        if (item.kind == SidebarItem::Kind::workspaceRow)
            ids << item.workspace->id;
        if (item.kind == SidebarItem::Kind::recoveredRow) {
            ids << item.workspace->id;
            if (recovered)
                *recovered << item.workspace->id;
        }
    }
    return ids;
}

// Both views read one snapshot: they list the same workspaces (the sidebar in the list's own
// order, the dashboard sorted).
void expectSameRows(const SidebarListView& list, const OverviewDashboard& dashboard) {
    QStringList table;
    for (const OverviewModel::Row& row : dashboard.table()->rows())
        table << row.workspace->id;
    QStringList side = sidebarOrder(list);
    side.sort();
    table.sort();
    EXPECT_EQ(side, table);
}

QHash<QString, QStringList> groupRows(const SidebarListView& list) {
    QHash<QString, QStringList> rows;
    for (const SidebarModel::HostGroup& group : list.list().groups)
        for (const Workspace* w : group.items)
            rows[group.id] << w->id;
    return rows;
}

// The views are handed the model's own list, not a copy of it: a reload of thousands of
// workspaces must not copy every record on the UI thread, nor must a list that lost one.
TEST_F(NavigationShellTest, TheViewsShareTheModelsListOfWorkspacesAfterAReload) {
    makeShell();
    test::runTask(deleteWorkspace(services->api(), QStringLiteral("w_nav_discarded"), {}));
    test::runTask(model->reload());
    ASSERT_FALSE(listed("w_nav_discarded"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(model->workspaces().isEmpty());
    EXPECT_TRUE(context->navigation.data().workspaces.isSharedWith(model->workspaces()));
    auto* tabs = shell->findChild<TabBar*>(QStringLiteral("tabBar"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->data().workspaces.isSharedWith(model->workspaces()));
}

// The dashboard takes the feed's changes a turn later, the changes of one turn once: the
// sidebar takes each in its own turn, and the dashboard's sort of every workspace waits for a
// turn of its own.
TEST_F(NavigationShellTest, TheDashboardTakesTheFeedsChangesOnALaterTurnOnce) {
    makeShell();
    auto* dashboard = qobject_cast<OverviewDashboard*>(shell->page());
    ASSERT_NE(dashboard, nullptr);
    QCoreApplication::processEvents();
    QSignalSpy taken(dashboard->table(), &OverviewTable::rowsChanged);
    Q_EMIT context->navigation.changed();
    Q_EMIT context->navigation.changed();
    EXPECT_EQ(taken.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(taken.count(), 1);
    expectSameRows(*sidebar()->list(), *dashboard);
}

// After a Stop both views list the same workspaces, and the stopped row stays where it was,
// drawn ended, until the list settles; then it goes to "Recovered" and the other rows keep
// their groups and their order.
TEST_F(NavigationShellTest, AfterAStopTheRowWaitsForTheListToSettleAndBothViewsAgree) {
    context->navigation.setSettleInterval(60'000);  // settled by hand below
    makeShell();
    auto* dashboard = qobject_cast<OverviewDashboard*>(shell->page());
    ASSERT_NE(dashboard, nullptr);
    SidebarListView* list = sidebar()->list();
    const QStringList before = sidebarOrder(*list);
    const QHash<QString, QStringList> groupsBefore = groupRows(*list);
    expectSameRows(*list, *dashboard);

    const QString id = dev::DemoState::kDemoWorkspaceId;
    ASSERT_GE(itemIndex(SidebarItem::Kind::workspaceRow, id), 0);
    runCommand(services->sessionControls(), *model, SessionCommand::terminate, id);
    ASSERT_TRUE(test::spinUntil([&] { return status(id) == WorkspaceStatus::discarded; }, 10000));
    QCoreApplication::processEvents();
    const SidebarItem& row = list->list().items[itemIndex(SidebarItem::Kind::workspaceRow, id)];
    EXPECT_EQ(row.workspace->status, WorkspaceStatus::discarded);  // drawn as it is now
    EXPECT_EQ(sidebarOrder(*list), before);
    expectSameRows(*list, *dashboard);

    context->navigation.settle();
    QCoreApplication::processEvents();
    QStringList recovered;
    const QStringList after = sidebarOrder(*list, &recovered);
    EXPECT_TRUE(recovered.contains(id));
    EXPECT_EQ(itemIndex(SidebarItem::Kind::workspaceRow, id), -1);
    // The others keep their groups and their order in them.
    QHash<QString, QStringList> groupsAfter = groupRows(*list);
    for (auto it = groupsBefore.begin(); it != groupsBefore.end(); ++it) {
        QStringList expected = it.value();
        expected.removeAll(id);
        EXPECT_EQ(groupsAfter.value(it.key()), expected) << it.key().toStdString();
    }
    expectSameRows(*list, *dashboard);
}

// Stop on an open tab ends its session the way the agent does: the shell goes, the terminal
// closes, the ended panel shows what the shell last printed, and typing goes nowhere.
TEST_F(NavigationShellTest, StopEndsTheOpenTerminalAndShowsTheEndedPanelWithinASecond) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    makeShell();
    shell->tabs().openWorkspace(id);
    TerminalView* terminal = liveTerminal(id);
    ASSERT_NE(terminal, nullptr);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    WorkspaceSession* session = page->session();
    QTest::keyClicks(terminal, "echo last-$((6*7))");
    QTest::keyClick(terminal, Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil(
        [&] { return terminal->emulator().screenText().contains("last-42"); }, 10000));
    dev::AttachArea& area = server->area<dev::AttachArea>();
    ASSERT_TRUE(area.hasShell(id));

    // Timed from the moment the control plane has ended the shell: what follows is the
    // client's own doing, so a poll in the path shows and a loaded machine's slow request
    // does not.
    runCommand(services->sessionControls(), *model, SessionCommand::terminate, id);
    ASSERT_TRUE(test::spinUntil([&] { return !area.hasShell(id); }, 5000));
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(test::spinUntil([&] { return page->showsEndedPanel(); }, 5000));
    EXPECT_LT(elapsed.elapsed(), 1000);
    EXPECT_EQ(session->state().kind, WorkspaceSession::State::Kind::sessionEnded);
    EXPECT_FALSE(session->hasSocket());
    EXPECT_FALSE(area.hasShell(id));
    auto* output = page->findChild<QTextEdit*>("endedOutput");
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->toPlainText().contains("last-42")) << output->toPlainText().toStdString();

    const qsizetype frames = area.received.size();
    QTest::keyClicks(terminal, "echo after");
    QTest::keyClick(terminal, Qt::Key_Return);
    test::runEventsFor(200);
    EXPECT_EQ(area.received.size(), frames) << area.received.last().toStdString();
}

// Restart replaces the workspace: the old session and its shell end at once and the new one
// opens; a kill ends the new one and closes its tab.
TEST_F(NavigationShellTest, RestartAndKillEndTheSessionsOfTheWorkspacesTheyReplaceOrRemove) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    makeShell();
    shell->tabs().openWorkspace(id);
    ASSERT_NE(liveTerminal(id), nullptr);
    dev::AttachArea& area = server->area<dev::AttachArea>();
    SessionStore& sessions = services->sessions();

    runCommand(services->sessionControls(), *model, SessionCommand::restart, id);
    ASSERT_TRUE(test::spinUntil(
        [&] {
            const VarnuTab active = shell->tabs().active();
            return active.isWorkspace() && active.payload() != id && !listed(id);
        },
        10000));
    const QString fresh = shell->tabs().active().payload();
    EXPECT_EQ(sessions.session(id), nullptr);
    EXPECT_FALSE(area.hasShell(id));
    ASSERT_NE(liveTerminal(fresh), nullptr);

    runCommand(services->sessionControls(), *model, SessionCommand::kill, fresh);
    ASSERT_TRUE(test::spinUntil([&] { return !listed(fresh); }, 10000));
    EXPECT_EQ(sessions.session(fresh), nullptr);
    EXPECT_FALSE(area.hasShell(fresh));
    EXPECT_FALSE(shell->tabs().open().contains(VarnuTab::workspace(fresh)));
}

TEST_F(NavigationShellTest, ARestoredWorkspaceTabShowsItsPageOnceTheListsLoad) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    settings->setValue("varnu.tabs.open", QStringList{VarnuTab::workspace(id).id()});
    settings->setValue("varnu.tabs.active", VarnuTab::workspace(id).id());
    // The shell comes up before the lists are known: the tab keeps its place and shows the
    // dashboard until its workspace is listed.
    services.reset();
    makeServices();
    makeShell();
    EXPECT_EQ(shell->tabs().active(), VarnuTab::workspace(id));
    EXPECT_NE(qobject_cast<OverviewDashboard*>(shell->page()), nullptr);
    test::runTask(model->boot());
    QCoreApplication::processEvents();
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->workspaceId(), id);
    EXPECT_NE(services->sessions().session(id), nullptr);
}

TEST_F(NavigationShellTest, SwitchingOrganisationChangesTheListedWorkspaces) {
    makeShell();
    OrganisationSwitcher& switcher = sidebar()->organisations();
    AccountSummary side;
    side.id = "acc_side";
    side.name = "Side Project";
    test::runTask(switcher.switchTo(side, QString(dev::DemoState::kDemoAccountId)));
    EXPECT_EQ(switcher.switchFailure(), std::nullopt);
    ASSERT_TRUE(model->me()->currentAccount.has_value());
    EXPECT_EQ(model->me()->currentAccount->id, "acc_side");
    for (const Workspace& w : model->workspaces())
        EXPECT_EQ(w.agentHostId, "h_side");
    EXPECT_EQ(shell->tabs().active(), VarnuTab::overview());
}

// The conversations shared with the person go with the old organisation's stores and are
// asked for again at once: the clock never moves, so no poll of the shares could ask.
TEST_F(NavigationShellTest, SwitchingOrganisationAsksForTheSharedConversationsAtOnce) {
    makeShell();
    const QString mine = QStringLiteral("GET me/transcript-shares");
    TranscriptSharesModel& shares = services->shares();
    ASSERT_TRUE(test::spinUntil([&] { return shares.hasLoaded(); }));
    const qsizetype asked = server->log().count(mine);
    ASSERT_GE(asked, 1);
    OrganisationSwitcher& switcher = sidebar()->organisations();
    AccountSummary side;
    side.id = "acc_side";
    side.name = "Side Project";
    test::runTask(switcher.switchTo(side, QString(dev::DemoState::kDemoAccountId)));
    ASSERT_EQ(model->me()->currentAccount->id, "acc_side");
    ASSERT_TRUE(test::spinUntil([&] { return server->log().count(mine) == asked + 1; }));
    EXPECT_TRUE(test::spinUntil([&] { return shares.hasLoaded(); }));
}

}  // namespace
}  // namespace varnu

namespace varnu {
namespace {

// The agents list follows the hosts store's polling: a host the control plane reports
// offline shows offline after the next poll, with no reload of the app.
TEST_F(NavigationShellTest, AHostTakenOfflineShowsOfflineInTheSidebarAtTheNextPoll) {
    makeShell();
    auto demoStatus = [this]() -> QString {
        const SidebarModel m = sidebar()->model();
        if (!m.modelHosts || !m.hostsLoaded)
            return {};
        for (const AgentHost& h : *m.modelHosts)
            if (h.id == dev::DemoState::kDemoHostId)
                return h.status;
        return {};
    };
    // Listed, and the poll loop in its pause (nothing of the store in flight).
    ASSERT_TRUE(test::spinUntil(
        [&] { return demoStatus() == "online" && shell->hosts().busy().isEmpty(); }));
    const qsizetype reloads = server->log().count("GET me");
    dev::setHostStatus(*server, dev::DemoState::kDemoHostId, "offline");
    clock.advance(std::chrono::seconds(15));
    ASSERT_TRUE(test::spinUntil([&] { return demoStatus() == "offline"; }));
    EXPECT_EQ(server->log().count("GET me"), reloads);
}

}  // namespace
}  // namespace varnu
