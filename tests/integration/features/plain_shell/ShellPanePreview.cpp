#include <gtest/gtest.h>

#include <QApplication>

#include "attach/ShellSession.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "features/plain_shell/ui/ShellBanner.h"
#include "features/plain_shell/ui/ShellPane.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "state/SessionStore.h"
#include "support/RenderChecks.h"
#include "support/ScopedTheme.h"
#include "support/SignedInFixture.h"

using std::chrono_literals::operator""s;

namespace varnu {
namespace {

// The Shell pane under the agent's terminal in the signed-in app, live on the development
// control plane, in one of its states; the check is that it shows something whole. With
// VARNU_SHELL_PREVIEW=<seconds> it stays up that long for a screenshot:
//   scripts/screenshot out.png -- env VARNU_SHELL_PREVIEW=6 VARNU_SHELL_CASE=lostPty
//   build/test/tests/varnu_integration_tests --gtest_filter='ShellPanePreview.*'
// VARNU_SHELL_THEME=light shows the light theme. Cases: live (the default), lostPty,
// refusedStart, silent, noShell, liveError, ended.
class ShellPanePreview : public test::SignedInFixture {};

TEST_F(ShellPanePreview, OneState) {
    const int seconds = qEnvironmentVariableIntValue("VARNU_SHELL_PREVIEW");
    const QString which = qEnvironmentVariable("VARNU_SHELL_CASE", "live");
    test::ScopedTheme themed(qEnvironmentVariable("VARNU_SHELL_THEME") != QLatin1String("light"));
    bootServices();
    showShell(QSize(1400, 900));
    shell->setWindowTitle("Varnu — shell pane");
    QApplication::setActiveWindow(shell.get());
    dev::AttachArea& area = server->area<dev::AttachArea>();
    QString id = dev::DemoState::kDemoWorkspaceId;
    const QString key = dev::AttachArea::shellKey(id);
    if (which == "lostPty") {
        area.startPlainShell(id, {});
        area.refuseNextAttach(key, {"attach_failed", "pty closed after SIGHUP", 4500, ""});
    } else if (which == "refusedStart") {
        server->failNext("POST", "workspaces/{id}/shell", 504, "", "sh: 1: cd: can't cd to /srv");
    }
    ShellPane* pane = nullptr;
    std::unique_ptr<QWidget> alone;
    if (which == "ended") {
        // The page shows no shell switch once its workspace ended; the pane alone says why.
        const Workspace* over = nullptr;
        for (const Workspace& w : services->model().workspaces())
            if (w.id == "w_failed")
                over = &w;
        ASSERT_NE(over, nullptr);
        shell->hide();
        alone = std::make_unique<QWidget>();
        alone->setWindowTitle("Varnu — shell pane");
        alone->resize(1100, 420);
        SessionStore* sessions = &services->sessions();
        pane = new ShellPane(
            services->model(), clock,
            [sessions](const Workspace& w) { return sessions->makeShell(w); }, *over,
            *sessions->ensure(over->id), {}, true, alone.get());
        pane->resize(alone->size());
        alone->show();
        test::runEventsFor(200);
        test::expectShows(*alone);
        if (seconds > 0)
            test::runEventsFor(seconds * 1000);
        return;
    }
    shell->tabs().openWorkspace(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    page->setShowingShell(true);
    pane = page->findChild<ShellPane*>("shellPane");
    ASSERT_NE(pane, nullptr);
    ShellSession* s = pane->session();
    ASSERT_NE(s, nullptr);
    using Kind = ShellSession::State::Kind;
    if (which == "lostPty" || which == "refusedStart") {
        ASSERT_TRUE(test::spinUntil([&] { return s->state().kind == Kind::failed; }, 10000));
    } else {
        ASSERT_TRUE(
            test::spinUntil([&] { return s->state() == ShellSession::State::ready(true); }, 10000));
        s->sendInput(
            "printf '\\033[1;32mplain shell\\033[0m on devbox, in \\033[38;5;208m%s\\033[0m\\n' "
            "\"$PWD\"; ls -la --color=always | head -8\r");
        test::runEventsFor(500);
    }
    if (which == "silent") {
        // Let the view settle its size first: a resize makes the shell draw its prompt again.
        clock.advance(1s);
        test::runEventsFor(300);
        area.sendRaw(key, R"({"type":"attached"})");
        ASSERT_TRUE(
            test::spinUntil([&] { return s->state() == ShellSession::State::ready(false); }));
        clock.advance(5s);
    } else if (which == "noShell") {
        area.endShell(key);
        ASSERT_TRUE(test::spinUntil([&] { return s->state().kind == Kind::failed; }, 10000));
    } else if (which == "liveError") {
        area.sendError(key, "forbidden", "input is read-only while a share is open");
        ASSERT_TRUE(test::spinUntil([&] { return s->liveError().has_value(); }));
    }
    test::runEventsFor(200);
    test::expectShows(*shell);
    if (which != "live") {
        EXPECT_TRUE(pane->banner()->isVisible()) << which.toStdString();
    }
    if (seconds > 0)
        test::runEventsFor(seconds * 1000);
}

}  // namespace
}  // namespace varnu
