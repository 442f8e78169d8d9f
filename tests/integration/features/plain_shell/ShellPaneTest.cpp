#include "features/plain_shell/ui/ShellPane.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "attach/ShellSession.h"
#include "attach/WorkspaceSession.h"
#include "design/ui/IconButton.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "features/plain_shell/ui/ShellBanner.h"
#include "features/plain_shell/ui/ShellTerminal.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "platform/ui/TerminalView.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "support/AttachFakes.h"
#include "support/SignedInFixture.h"

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

namespace varnu {
namespace {

using ShellKind = ShellSession::State::Kind;

QString shown(TerminalEmulator& e) {
    e.drainQueue();
    QString all;
    for (int i = 0; i < e.lineCount(); ++i)
        all += e.lineText(i) + '\n';
    return all;
}

// The Shell pane in the real workspace page of the signed-in app, against the development
// control plane.
class ShellPaneTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        showShell(QSize(1200, 800));
        QApplication::setActiveWindow(shell.get());
    }

    WorkspaceDetail* open(const QString& id) {
        shell->tabs().openWorkspace(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return qobject_cast<WorkspaceDetail*>(shell->page());
    }
    ShellPane* pane(WorkspaceDetail* page) const {
        return page->findChild<ShellPane*>("shellPane");
    }
    int spawns(const QString& id) const {
        return int(server->log().count("POST workspaces/" + id + "/shell"));
    }
};

TEST_F(ShellPaneTest, TheShellSwitchOpensALiveShellBesideTheAgentsTerminal) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pane(page), nullptr);
    page->setShowingShell(true);
    ShellPane* p = pane(page);
    ASSERT_NE(p, nullptr);
    ShellSession* s = p->session();
    ASSERT_NE(s, nullptr);
    // No shell ran yet: it is started once, then attached.
    ASSERT_TRUE(
        test::spinUntil([&] { return s->state() == ShellSession::State::ready(true); }, 10000))
        << s->state().describe().toStdString();
    EXPECT_EQ(spawns(id), 1);
    EXPECT_EQ(p->startButton()->text(), "Restart shell");
    ASSERT_NE(p->terminal(), nullptr);
    TerminalView* view = p->terminal()->terminalView();
    ASSERT_NE(view, nullptr);
    // The view reports its size once a resize settles (on the app's clock).
    ASSERT_TRUE(test::spinUntil([&] {
        clock.advance(100ms);
        return s->cachedSize().first > 0;
    }));

    // Typed into the view, read back from the host; the size the view reports is the PTY's.
    view->setFocus();
    QTest::keyClicks(view, "echo shell-$((6*7)); stty size");
    QTest::keyClick(view, Qt::Key_Return);
    const auto [cols, rows] = s->cachedSize();
    const QString size = QStringLiteral("\n%1 %2\n").arg(rows).arg(cols);
    ASSERT_TRUE(test::spinUntil([&] {
        const QString text = shown(s->terminal()->emulator());
        return text.contains("\nshell-42\n") && text.contains(size);
    })) << shown(s->terminal()->emulator()).toStdString();
    // A program in the shell may set the clipboard through the terminal view, never read it.
    QGuiApplication::clipboard()->setText("before");
    s->sendInput("printf '\\033]52;c;%s\\007' \"$(printf clip-42 | base64)\"\r");
    ASSERT_TRUE(test::spinUntil([&] { return QGuiApplication::clipboard()->text() == "clip-42"; }))
        << QGuiApplication::clipboard()->text().toStdString();
    // The agent's terminal never saw it.
    WorkspaceSession* agent = services->sessions().session(id);
    ASSERT_NE(agent, nullptr);
    EXPECT_FALSE(shown(agent->terminal()->emulator()).contains("shell-42"));

    // Restart asks first; Cancel changes nothing, Restart shell replaces the process.
    QTest::mouseClick(p->startButton(), Qt::LeftButton);
    ASSERT_NE(p->restartSheet(), nullptr);
    QTest::mouseClick(p->restartSheet()->findChild<QWidget*>("shellRestartCancel"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p->restartSheet(), nullptr);
    EXPECT_EQ(spawns(id), 1);
    QTest::mouseClick(p->startButton(), Qt::LeftButton);
    QTest::mouseClick(p->restartSheet()->findChild<QWidget*>("shellRestartConfirm"),
                      Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return spawns(id) == 2; }));
    ASSERT_TRUE(test::spinUntil([&] { return s->state() == ShellSession::State::ready(true); }));

    // Closed from its own header: the session is torn down and its socket closed, and the
    // page's switch is off.
    auto* close = p->findChild<QAbstractButton*>("shellCloseButton");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return pane(page) == nullptr; }));
    EXPECT_FALSE(page->showingShell());
    EXPECT_EQ(s->state().kind, ShellKind::idle);
    EXPECT_FALSE(s->hasSocket());

    // On again from the header's switch: a new pane over the same kept session.
    page->setShowingShell(true);
    ASSERT_NE(pane(page), nullptr);
    page->setShowingShell(false);
    EXPECT_EQ(pane(page), nullptr);
}

TEST_F(ShellPaneTest, AFailureShowsItsBannerAndItsButtonsAct) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    server->area<dev::AttachArea>().refuseNextAttach(dev::AttachArea::shellKey(id),
                                                     {"no_agent_user", "map demo first", 4412, ""});
    WorkspaceDetail* page = open(id);
    ASSERT_NE(page, nullptr);
    page->setShowingShell(true);
    ShellPane* p = pane(page);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return p->session()->state().kind == ShellKind::failed; }));
    EXPECT_TRUE(p->banner()->isVisible());
    EXPECT_EQ(p->banner()->headline(),
              "You're not registered on devbox, so its agent refuses every command from you — "
              "including this shell. A person with admin on that machine has to approve you.");
    EXPECT_EQ(p->banner()->detail(), "map demo first");
    EXPECT_TRUE(p->banner()->buttonTitles().isEmpty());
    // The header's reconnect tries again, which starts the missing shell once.
    QTest::mouseClick(p->reconnectButton(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil(
        [&] { return p->session()->state() == ShellSession::State::ready(true); }, 10000));
    EXPECT_FALSE(p->banner()->isVisible());
}

// The pane's session made with credentials whose refresh a test holds open, so the pane can
// go while its session is connecting.
// The header in a narrow column (a side pane open beside it): the path gives way first and
// then the host, each cut with an ellipsis, and no text is drawn over its neighbour.
TEST_F(ShellPaneTest, TheHeaderKeepsItsTextsApartInANarrowColumn) {
    Workspace w;
    w.id = dev::DemoState::kDemoWorkspaceId;
    w.status = WorkspaceStatus::running;
    w.path = "/home/demo/src/payments-api";
    w.agentHostHostname = "studio.lan";
    WorkspaceLive* live = services->sessions().ensure(w.id);
    SessionStore* sessions = &services->sessions();
    QWidget window;
    auto* pane = new ShellPane(
        services->model(), clock,
        [sessions](const Workspace& ws) { return sessions->makeShell(ws); }, w, *live, [] {}, false,
        &window);
    window.show();
    for (const int width : {1000, 470, 380}) {
        SCOPED_TRACE(width);
        window.resize(width, 300);
        pane->resize(window.size());
        QApplication::processEvents();
        QWidget* header = pane->findChild<QWidget*>("shellHeader");
        ASSERT_TRUE(header);
        QList<QWidget*> row;
        for (const char* name : {"shellTitle", "shellPath", "shellHost", "shellIdentity"})
            if (auto* label = header->findChild<QLabel*>(name); label && label->isVisible())
                row << label;
        row << static_cast<QWidget*>(pane->startButton());
        for (QWidget* w : row) {
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty())
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                          label->contentsRect().width() + 1)
                    << w->objectName().toStdString() << ": " << label->text().toStdString();
        }
        for (qsizetype i = 1; i < row.size(); ++i)
            EXPECT_LE(row[i - 1]->geometry().right(), row[i]->geometry().left())
                << row[i - 1]->objectName().toStdString() << " over "
                << row[i]->objectName().toStdString();
        EXPECT_GT(pane->startButton()->width(), 0);
    }
    // Wide, both show whole.
    window.resize(1000, 300);
    pane->resize(window.size());
    QApplication::processEvents();
    EXPECT_EQ(pane->findChild<QLabel*>("shellPath")->text(), w.path);
    EXPECT_EQ(pane->findChild<QLabel*>("shellHost")->text(), w.agentHostHostname);
}

class ShellPaneTeardownTest : public test::SignedInFixture {};

TEST_F(ShellPaneTeardownTest, APaneDestroyedMidConnectLeavesNoSocketAndNoTask) {
    makeServices();
    test::FakeAttachAuth auth(clock);
    auth.refreshDelay = 2s;
    server->area<dev::AttachArea>().acceptToken = [](const QString& t) { return !t.isEmpty(); };
    Workspace w;
    w.id = dev::DemoState::kDemoWorkspaceId;
    w.status = WorkspaceStatus::running;
    w.agentHostHostname = "devbox";
    auto live = std::make_unique<WorkspaceLive>(
        w.id, std::make_unique<WorkspaceSession>(
                  auth, std::make_unique<test::FakeEncryptionDriver>(), clock));
    APIClient* client = &services->api();
    auto make = [&](const Workspace& workspace) {
        return std::make_unique<ShellSession>(auth, std::make_unique<test::FakeEncryptionDriver>(),
                                              clock, SessionStore::spawnThrough(*client),
                                              workspace);
    };
    QWidget window;
    window.resize(800, 400);
    auto* pane = new ShellPane(services->model(), clock, make, w, *live, {}, true, &window);
    window.show();
    QPointer<ShellSession> s = pane->session();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->state().kind, ShellKind::connecting);
    delete pane;  // mid-connect: the refresh is still running
    EXPECT_EQ(s->state().kind, ShellKind::idle);
    clock.advance(2s);
    test::runEventsFor(300);
    EXPECT_FALSE(s->hasSocket());
    EXPECT_EQ(s->state().kind, ShellKind::idle);
    EXPECT_EQ(server->openSocketCount(), 0);

    // The entry (and with it the session) goes while a new pane's session connects.
    pane = new ShellPane(services->model(), clock, make, w, *live, {}, true, &window);
    pane->show();
    ASSERT_EQ(pane->session()->state().kind, ShellKind::connecting);
    live.reset();
    delete pane;
    clock.advance(2s);
    test::runEventsFor(300);
    EXPECT_EQ(server->openSocketCount(), 0);
}

}  // namespace
}  // namespace varnu
