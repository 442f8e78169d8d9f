#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "attach/ui/TerminalPane.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/ThemedLabel.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "devserver/WorkspaceAttention.h"
#include "e2e/E2EGate.h"
#include "e2e/ui/E2EBannerView.h"
#include "features/session_controls/ui/SessionCommandsMenu.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/SidebarListView.h"
#include "features/workspace/WorkspaceRename.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "features/workspace/ui/WorkspaceHeader.h"
#include "features/workspace/ui/WorkspaceTitle.h"
#include "platform/SecretStore.h"
#include "platform/ui/TerminalView.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/WireWorkspaceCommands.h"

namespace varnu {
namespace {

// The workspace page in the real shell, against the development control plane.
class WorkspacePageTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        model = &services->model();
        showShell(QSize(1200, 800));
        QApplication::setActiveWindow(shell.get());
    }

    WorkspaceDetail* open(const QString& id) {
        shell->tabs().openWorkspace(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
        EXPECT_NE(page, nullptr);
        return page;
    }
    QString listedName(const QString& id) const {
        for (const Workspace& w : model->workspaces())
            if (w.id == id)
                return w.name;
        return {};
    }
    QString sidebarName(const QString& id) const {
        auto* sidebar = shell->findChild<Sidebar*>("sidebar");
        for (const SidebarItem& item : sidebar->list()->list().items)
            if (item.kind == SidebarItem::Kind::workspaceRow && item.workspace->id == id)
                return item.workspace->displayName();
        return {};
    }
    WorkspaceStatus listedStatus(const QString& id) const {
        for (const Workspace& w : model->workspaces())
            if (w.id == id)
                return w.status;
        return WorkspaceStatus::unknown;
    }
    // Attach sockets of the workspace's agent terminal the server accepted.
    int attaches(const QString& id) const {
        int n = 0;
        for (const dev::Request& r : server->requests())
            n += r.method == "WS" && r.path == "workspaces/" + id + "/attach" &&
                 r.query.queryItemValue("kind") != QLatin1String("shell");
        return n;
    }
    int patches(const QString& id) const {
        int n = 0;
        for (const dev::Request& r : server->requests())
            n += r.method == "PATCH" && r.path == "workspaces/" + id;
        return n;
    }

    AppModel* model = nullptr;
};

TEST_F(WorkspacePageTest, RenameInPlaceThenTheSidebarShowsTheStoredName) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    WorkspaceTitle* title = page->header()->title();
    const QString shown = title->label()->fullText();
    QTest::mouseDClick(title->label(), Qt::LeftButton);
    QLineEdit* field = title->field();
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), shown);
    EXPECT_TRUE(field->hasFocus());

    // Leaving the field unchanged sends nothing.
    page->header()->setFocus();
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(patches(id), 0);

    // Through the Session menu's Rename: a new name, Return.
    page->commandTarget().onRename();
    ASSERT_TRUE(field->isVisible());
    field->selectAll();
    QTest::keyClicks(field, "renamed here");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(test::spinUntil([&] { return listedName(id) == "renamed here"; }, 10000));
    EXPECT_EQ(patches(id), 1);
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(test::spinUntil([&] { return title->label()->fullText() == "renamed here"; }));
    EXPECT_EQ(sidebarName(id), "renamed here");
}

TEST_F(WorkspacePageTest, AFailedRenameKeepsTheFieldAndSaysWhy) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    server->failNext("PATCH", "workspaces/{id}", 500, "internal", "boom");
    page->startRename();
    QLineEdit* field = page->header()->title()->field();
    field->setText(QString());
    QTest::keyClicks(field, "never stored");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(test::spinUntil([&] { return page->rename().error().has_value(); }, 10000));
    auto* status = page->header()->findChild<QLabel*>("workspaceStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().startsWith("Rename failed — ")) << status->text().toStdString();
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), "never stored");
    EXPECT_NE(listedName(id), "never stored");

    // A blank name is refused where it was typed; the old name stays.
    field->setText(QString());
    QTest::keyClicks(field, "   ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(status->text(), WorkspaceRename::kEmptyName);
    EXPECT_EQ(patches(id), 1);
}

TEST_F(WorkspacePageTest, ClosingTheTabWhileARenameRunsTouchesNothingThatIsGone) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    server->delayNext("PATCH", "workspaces/{id}", 300);
    page->startRename();
    QLineEdit* field = page->header()->title()->field();
    field->clear();
    QTest::keyClicks(field, "late name");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(page->rename().busy());
    shell->tabs().close(VarnuTab::workspace(id));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(qobject_cast<WorkspaceDetail*>(shell->page()), nullptr);
    EXPECT_TRUE(test::spinUntil([&] { return listedName(id) == "late name"; }, 10000));
}

TEST_F(WorkspacePageTest, TheSessionMenuActsOnTheFocusedPageElseTheSelectedRow) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    page->pane()->setFocus();
    std::optional<SessionCommandTarget> target = shell->sessionTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->origin, SessionCommandOrigin::pane);
    EXPECT_TRUE(bool(target->onRename));
    EXPECT_EQ(target->context.workspace.id, id);

    shell->findChild<Sidebar*>("sidebar")->list()->setFocus();
    target = shell->sessionTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->origin, SessionCommandOrigin::sidebar);
    EXPECT_FALSE(bool(target->onRename));

    shell->tabs().setActive(VarnuTab::overview());
    EXPECT_FALSE(shell->sessionTarget());
}

TEST_F(WorkspacePageTest, ThePageAcknowledgesAttentionWhileItsWindowIsActive) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    auto acks = [&] {
        int n = 0;
        for (const dev::Request& r : server->requests())
            n += r.method == "POST" && r.path == "workspaces/" + id + "/ack-attention";
        return n;
    };
    EXPECT_TRUE(test::spinUntil([&] { return acks() == 1; }));
}

// Stopped while its page was open, then resumed from elsewhere while another tab was in
// front: the page made on coming back finds the store's session ended, and reopens it for
// the workspace that runs again instead of showing the ended panel over a live workspace.
TEST_F(WorkspacePageTest, AWorkspaceResumedWhileAwayReopensWhenItsPageComesBack) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    using Kind = WorkspaceSession::State::Kind;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    WorkspaceSession* session = page->session();
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == Kind::ready; }, 10000));

    test::runTask(terminateWorkspace(services->api(), id));
    test::runTask(model->reload());
    ASSERT_TRUE(test::spinUntil([&] { return page->showsEndedPanel(); }, 10000));
    EXPECT_EQ(session->state().kind, Kind::sessionEnded);

    shell->tabs().setActive(VarnuTab::overview());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::runTask(resumeWorkspace(services->api(), id, {}));
    test::runTask(model->reload());

    page = open(id);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->session(), session);
    EXPECT_TRUE(test::spinUntil([&] { return session->state().kind == Kind::ready; }, 10000))
        << int(session->state().kind);
    EXPECT_FALSE(page->showsEndedPanel());
    EXPECT_FALSE(page->sessionIsOver());
    EXPECT_TRUE(page->pane()->isVisible());
}

// The workspace goes on while the dashboard is in front: it waits for input, finishes (its
// terminal is gone on the host, and the socket says the PTY was lost), fails, then runs
// again, each step seen by a refresh of the lists as the app's poll would. Back on its tab
// the page attaches afresh: the terminal is live and what is typed reaches the new shell,
// not a pane stuck on "attach failed" with only Delete to press.
TEST_F(WorkspacePageTest, AWorkspaceThatRanAgainBehindTheDashboardAttachesAfreshWhenShown) {
    const QString id = QStringLiteral("w_nav_quiet");
    using Kind = WorkspaceSession::State::Kind;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    WorkspaceSession* session = page->session();
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == Kind::ready; }, 10000));

    shell->tabs().setActive(VarnuTab::overview());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(qobject_cast<WorkspaceDetail*>(shell->page()), nullptr);
    const struct {
        WorkspaceStatus status;
        bool needsAttention;
    } steps[] = {{WorkspaceStatus::awaitingInput, true},
                 {WorkspaceStatus::completed, true},
                 {WorkspaceStatus::failed, true},
                 {WorkspaceStatus::running, false}};
    for (const auto& step : steps) {
        ASSERT_TRUE(dev::setWorkspaceAttention(*server, id, step.status, step.needsAttention));
        // The host's end of the terminal closes before the poll hears of the end.
        if (step.status == WorkspaceStatus::completed)
            ASSERT_TRUE(
                test::spinUntil([&] { return session->state().kind == Kind::stuck; }, 10000));
        test::runTask(model->refreshWorkspaces());
    }
    ASSERT_EQ(listedStatus(id), WorkspaceStatus::running);

    const int attachesBefore = attaches(id);
    page = open(id);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->session(), session);
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == Kind::ready; }, 10000))
        << session->state().describe().toStdString();
    EXPECT_EQ(attaches(id), attachesBefore + 1);
    EXPECT_FALSE(page->showsEndedPanel());
    EXPECT_FALSE(page->sessionIsOver());
    TerminalView* view = page->pane()->terminalView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    EXPECT_FALSE(view->size().isEmpty());
    QTest::keyClicks(view, "echo again-$((6*7))");
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(test::spinUntil(
        [view] { return view->emulator().screenText().contains("again-42"); }, 10000));
}

// Resume pressed from the keyboard on the ended panel: while the panel gives way to the
// terminal and the lists reload, the focus stays on the page, never taken by a band above
// it that is rebuilt meanwhile (it once gave the focus back to a button of its own that
// had held it long before).
TEST_F(WorkspacePageTest, ResumeFromTheEndedPanelKeepsTheFocusOnThePage) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    using Kind = WorkspaceSession::State::Kind;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    WorkspaceSession* session = page->session();
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == Kind::ready; }, 10000));
    test::runTask(terminateWorkspace(services->api(), id));
    test::runTask(model->reload());
    ASSERT_TRUE(test::spinUntil([&] { return page->showsEndedPanel(); }, 10000));
    // The panel's actions follow the reloaded list, which may land a turn after the panel.
    QAbstractButton* resume = nullptr;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            resume = page->findChild<QAbstractButton*>("ended:Resume");
            return resume && resume->isVisible();
        },
        10000));
    resume->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(resume->hasFocus());

    QTest::keyClick(resume, Qt::Key_Space);
    QStringList left;
    const auto onPage = [&] {
        QWidget* focus = QApplication::focusWidget();
        if (focus && page->isAncestorOf(focus))
            return true;
        if (left.isEmpty() || left.back() != (focus ? focus->objectName() : "nothing"))
            left << (focus ? focus->objectName() : QStringLiteral("nothing"));
        return false;
    };
    ASSERT_TRUE(test::spinUntil(
        [&] {
            onPage();
            return session->state().kind == Kind::ready && !page->showsEndedPanel();
        },
        10000));
    QApplication::processEvents();
    EXPECT_TRUE(onPage());
    EXPECT_EQ(left, QStringList()) << left.join(", ").toStdString();
}

// The encryption banner and the status banner never show together, and a block that comes
// after the session started takes the terminal's place, as one from admission does.
TEST_F(WorkspacePageTest, AGateBlockAfterTheStartTakesThePaneAndOneBannerAtMost) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    using Kind = WorkspaceSession::State::Kind;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    WorkspaceSession* session = page->session();
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == Kind::ready; }, 10000));
    ASSERT_FALSE(page->showsBlockedPanel());

    // The person declines the host's key from a question opened after the start.
    page->gate()->decline();
    ASSERT_TRUE(page->gate()->block().has_value());
    EXPECT_TRUE(page->showsBlockedPanel());
    EXPECT_FALSE(page->pane()->isVisibleTo(page));
    EXPECT_FALSE(page->findChild<QWidget*>("pageBanner")->isVisibleTo(page));

    // Stopped with the block still held: the ended panel, with the encryption banner above
    // it, and no status banner beside it.
    test::runTask(terminateWorkspace(services->api(), id));
    test::runTask(model->reload());
    ASSERT_TRUE(test::spinUntil([&] { return page->showsEndedPanel(); }, 10000));
    EXPECT_TRUE(page->e2eBanner()->isVisibleTo(page));
    ASSERT_TRUE(page->e2eBanner()->banner().has_value());
    EXPECT_EQ(page->e2eBanner()->banner()->text, E2EBanner(*page->gate()->block()).text);
    EXPECT_FALSE(page->findChild<QWidget*>("pageBanner")->isVisibleTo(page));
    EXPECT_LT(page->e2eBanner()->geometry().bottom(),
              page->findChild<QWidget*>("sessionEndedPanel")->mapTo(page, QPoint()).y());
}

// A screen reader works the pane switches through their accessible action: the box toggles
// and its pane opens (and closes), the box showing the page's answer; a click does the same.
TEST_F(WorkspacePageTest, ThePaneSwitchesOpenTheirPanesThroughTheAccessibilityInterface) {
    WorkspaceDetail* page = open(dev::DemoState::kDemoWorkspaceId);
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* tab;
        const char* off;  // the switch that turns it off again
        std::function<bool()> shown;
    };
    const Case cases[] = {{"tab.files", "tab.files", [&] { return page->showingFiles(); }},
                          {"tab.diff", "tab.diff", [&] { return page->showingDiff(); }},
                          {"tab.conversation", "tab.terminal",
                           [&] { return page->header()->state().conversationVisible; }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        auto* tab = page->header()->findChild<QAbstractButton*>(c.tab);
        ASSERT_NE(tab, nullptr);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tab);
        ASSERT_TRUE(face && face->actionInterface());
        EXPECT_TRUE(face->state().checkable);
        const QStringList actions = face->actionInterface()->actionNames();
        ASSERT_TRUE(actions.contains(QAccessibleActionInterface::toggleAction()))
            << actions.join(", ").toStdString();
        face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_TRUE(test::spinUntil(c.shown, 2000));
        EXPECT_TRUE(tab->isChecked());
        EXPECT_TRUE(face->state().checked);
        // A click turns it off again, as the page answers.
        page->header()->findChild<QAbstractButton*>(c.off)->click();
        EXPECT_TRUE(test::spinUntil([&] { return !c.shown(); }, 2000));
        EXPECT_FALSE(tab->isChecked());
    }
}

// A header short of room never cuts a control: its texts give way, the branch first and the
// name last; a text with too little room to show goes (taking its gap with it).
TEST_F(WorkspacePageTest, AShortHeaderElidesItsTextsByPriorityAndKeepsItsControlsWhole) {
    WorkspaceDetail* page = open(dev::DemoState::kDemoWorkspaceId);
    ASSERT_NE(page, nullptr);
    WorkspaceHeader* header = page->header();
    QWidget* title = header->findChild<QWidget*>("workspaceTitle");
    QWidget* identity = header->findChild<QWidget*>("identityChip");
    QWidget* host = header->findChild<QWidget*>("workspaceHost");
    ASSERT_TRUE(title && identity && host);
    // Gone counts as given way; a text shown is cut when narrower than its whole.
    const auto cut = [](QWidget* w) {
        return !w->isHidden() && w->width() < w->sizeHint().width();
    };
    const auto least = [](QWidget* w) {
        return w->isHidden() || w->width() <= w->minimumSizeHint().width() + 1;
    };
    bool sawTitleCut = false, sawHostCut = false;
    // Its controls alone fit the room the header has at the window's least width (900 less
    // the sidebar's); below what they need nothing can be whole.
    header->setFixedWidth(1400);
    QCoreApplication::processEvents();
    const int controls = header->layout()->minimumSize().width();
    // With room for everything, every text shows whole.
    header->layout()->activate();
    QCoreApplication::processEvents();
    for (const char* name : {"workspaceTitleLabel", "identityLabel", "workspaceHost"}) {
        auto* label = header->findChild<ElidedLabel*>(name);
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->text(), label->fullText()) << name;
    }
    EXPECT_LE(controls, 900 - shell->findChild<QWidget*>("sidebar")->width());
    // Below the least the header asks for with every text shown: the texts that go take
    // their gaps with them, so the controls stay whole a little further down.
    for (int width = 1400; width >= controls - 40; width -= 20) {
        SCOPED_TRACE(width);
        header->setFixedWidth(width);
        QCoreApplication::processEvents();
        header->layout()->activate();
        for (QAbstractButton* control : header->findChildren<QAbstractButton*>()) {
            if (!control->isVisibleTo(header))
                continue;
            EXPECT_GE(control->width(), control->sizeHint().width())
                << control->objectName().toStdString();
            EXPECT_LE(control->geometry().right(), header->width())
                << control->objectName().toStdString();
        }
        // The name is cut only once everything after it in the order has given way.
        if (cut(title)) {
            sawTitleCut = true;
            EXPECT_TRUE(least(host));
            EXPECT_TRUE(least(identity));
        }
        if (cut(host) || host->isHidden()) {
            sawHostCut = true;
        }
        if (cut(identity))
            EXPECT_TRUE(least(host));
    }
    EXPECT_TRUE(sawHostCut);
    EXPECT_TRUE(sawTitleCut);
}

// The shell pane under the main pane: switching the main pane keeps both usable, and when the
// column is too short for both, the shell gives way and the main pane keeps its height.
TEST_F(WorkspacePageTest, TheShellPaneGivesWayBeforeTheMainPane) {
    shell->resize(1100, 700);
    WorkspaceDetail* page = open(dev::DemoState::kDemoWorkspaceId);
    ASSERT_NE(page, nullptr);
    page->setShowingShell(true);
    QCoreApplication::processEvents();
    ASSERT_NE(page->shellPane(), nullptr);
    auto* split = page->findChild<QSplitter*>("terminalSplit");
    ASSERT_NE(split, nullptr);
    const int terminalFloor = page->pane()->height();
    EXPECT_GE(page->shellPane()->height(), 140);
    EXPECT_GE(terminalFloor, 200);

    // The conversation takes the terminal's place with the shell still under it.
    Q_EMIT page->header()->conversationChosen();
    QCoreApplication::processEvents();
    QWidget* conversation = page->conversationPane();
    ASSERT_NE(conversation, nullptr);
    ASSERT_NE(page->shellPane(), nullptr);
    EXPECT_TRUE(conversation->isVisible());
    EXPECT_EQ(conversation->height(), terminalFloor);
    EXPECT_GE(page->shellPane()->height(), 140);
    EXPECT_EQ(page->shellPane()->geometry().top(),
              conversation->geometry().bottom() + 1 + split->handleWidth());

    // Back to the terminal: the same share.
    Q_EMIT page->header()->terminalChosen();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->pane()->height(), terminalFloor);

    // A short window: the shell shrinks to its minimum, then steps aside; the main pane never
    // drops under its own. The choice stands, and the shell is back once the room is.
    Q_EMIT page->header()->conversationChosen();
    const auto shellShown = [&] { return page->shellPane() && page->shellPane()->isVisible(); };
    for (const int height : {560, 480, 420, 360, 300}) {
        page->setFixedHeight(height);
        QCoreApplication::processEvents();
        SCOPED_TRACE(height);
        ASSERT_NE(page->conversationPane(), nullptr);
        EXPECT_GE(page->conversationPane()->height(), 200);
        if (shellShown())
            EXPECT_GE(page->shellPane()->height(), 140);
    }
    EXPECT_FALSE(shellShown());
    EXPECT_TRUE(page->showingShell());
    EXPECT_TRUE(page->header()->state().showingShell);
    page->setFixedHeight(560);
    QCoreApplication::processEvents();
    ASSERT_TRUE(shellShown());
    EXPECT_GE(page->shellPane()->height(), 140);
    EXPECT_GE(page->conversationPane()->height(), 200);
}

// The pane switches' one key route: Ctrl+Shift+D opens and closes the diff from anywhere on
// the page, the agent's terminal included, which keeps Tab and the plain Ctrl keys for its
// program. A folder without git has neither the Diff switch nor its keys.
TEST_F(WorkspacePageTest, CtrlShiftDTogglesTheDiffFromTheAgentsTerminal) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return page->pane()->terminalView() != nullptr; }));
    TerminalView* terminal = page->pane()->terminalView();
    auto* diffSlot = page->findChild<QWidget*>("diffSlot");
    ASSERT_NE(diffSlot, nullptr);
    const auto pressFromTerminal = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
        terminal->setFocus();
        ASSERT_TRUE(test::spinUntil([&] { return terminal->hasFocus(); }));
        QTest::keyClick(terminal, key, mods);
        QCoreApplication::processEvents();
    };
    // Tab is the program's: the focus stays in the terminal.
    pressFromTerminal(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_TRUE(terminal->hasFocus());
    pressFromTerminal(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(page->showingDiff());
    EXPECT_TRUE(page->header()->state().showingDiff);
    EXPECT_TRUE(diffSlot->isVisible());
    EXPECT_GT(diffSlot->width(), 0);
    pressFromTerminal(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(page->showingDiff());
    EXPECT_FALSE(diffSlot->isVisible());

    dev::demo(*server).workspace(id)->isGit = false;
    test::runTask(model->refreshWorkspaces());
    QCoreApplication::processEvents();
    ASSERT_FALSE(page->header()->findChild<QWidget*>("tab.diff")->isVisible());
    pressFromTerminal(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(page->showingDiff());
    EXPECT_FALSE(diffSlot->isVisible());
}

// Closing the tab, and then quitting, with the conversation open: the pane goes while its
// model still tells its watchers that it was hidden. Under the sanitizers a slot run on the
// half-destroyed pane ends the process.
TEST_F(WorkspacePageTest, ClosingTheTabOrQuittingWithTheConversationOpen) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    for (const bool quit : {false, true}) {
        WorkspaceDetail* page = open(id);
        ASSERT_NE(page, nullptr);
        Q_EMIT page->header()->conversationChosen();
        ASSERT_TRUE(page->header()->state().conversationVisible) << quit;
        if (quit) {
            shell.reset();
            services.reset();
        } else {
            shell->tabs().close(VarnuTab::workspace(id));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(qobject_cast<WorkspaceDetail*>(shell->page()), nullptr);
        }
    }
}

// Refresh viewport asks the agent side for the pane's screen again: one snapshot request on
// the socket, and only while attached. A resize of the terminal is no refresh.
TEST_F(WorkspacePageTest, RefreshViewportAsksForTheScreenOnlyWhileAttached) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    using Kind = WorkspaceSession::State::Kind;
    auto& area = server->area<dev::AttachArea>();
    const auto sent = [&](const QString& type) {
        int n = 0;
        for (const QString& text : area.received)
            n += text.contains("\"type\":\"" + type + "\"");
        return n;
    };
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    WorkspaceSession* session = page->session();
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == Kind::ready; }, 10000));
    auto* refresh = page->header()->findChild<QAbstractButton*>("refreshViewport");
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(refresh->isVisible());
    test::runEventsFor(300);  // the first attach's own resizes settle
    const int resizes = sent("resize");
    refresh->click();
    ASSERT_TRUE(test::spinUntil([&] { return sent("snapshot.request") == 1; }));
    test::runEventsFor(300);
    EXPECT_EQ(sent("snapshot.request"), 1);
    EXPECT_EQ(sent("resize"), resizes);

    // Without an attached socket nothing is sent and nothing is said.
    session->teardown();
    page->refreshViewport();
    test::runEventsFor(200);
    EXPECT_EQ(sent("snapshot.request"), 1);
}

// After the refresh come the attach control and then the share control; the share control's
// reader count follows the workspace's record as the model reloads it.
TEST_F(WorkspacePageTest, TheQuickActionsStandInOrderAndTheReaderCountFollowsTheRecord) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    WorkspaceHeader* header = page->header();
    auto* refresh = header->findChild<QWidget*>("refreshViewport");
    auto* attach = header->findChild<QWidget*>("attachFilesControl");
    auto* share = header->findChild<QAbstractButton*>("shareControl");
    ASSERT_NE(refresh, nullptr);
    ASSERT_NE(attach, nullptr);
    ASSERT_NE(share, nullptr);
    ASSERT_TRUE(test::spinUntil([&] {
        return refresh->isVisible() && attach->isVisible() && share->isVisible() &&
               share->width() > 0 && attach->width() > 0;
    }));
    EXPECT_LT(refresh->geometry().right(), attach->x());
    EXPECT_LT(attach->geometry().right(), share->x());
    EXPECT_EQ(share->accessibleName(), "Share this conversation");

    dev::demo(*server).workspace(id)->transcriptWatchers = 2;
    test::runTask(model->reload());
    EXPECT_EQ(share->accessibleName(), "2 reading this conversation");
}

}  // namespace
}  // namespace varnu
