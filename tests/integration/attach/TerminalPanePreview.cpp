#include <gtest/gtest.h>

#include <QMainWindow>

#include "attach/WorkspaceSession.h"
#include "attach/ui/TerminalPane.h"
#include "devserver/AttachArea.h"
#include "devserver/DevServer.h"
#include "platform/Clock.h"
#include "platform/ui/TerminalView.h"
#include "support/AttachFakes.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RenderChecks.h"

namespace varnu {
namespace {

// Shows the pane on a live devserver shell and checks what it shows: the shell's output on
// the screen, a picture that is not blank, no clipped label. With VARNU_PANE_PREVIEW=<seconds>
// it stays up that long for a screenshot (scripts/screenshot out.png -- env
// VARNU_PANE_PREVIEW=6 build/test/tests/varnu_integration_tests
// --gtest_filter='TerminalPanePreview.*'); VARNU_PANE_THEME=light shows the light theme, and
// VARNU_PANE_MENU=1 the history scrolled back with the right-click menu open.
TEST(TerminalPanePreview, LiveShell) {
    const int seconds = qEnvironmentVariableIntValue("VARNU_PANE_PREVIEW");
    dev::DevServer server;
    ASSERT_NE(server.listen(0), 0);
    // Product timers (heartbeat, reconnect) stay still: nothing waits on them here.
    test::ManualClock clock(QDateTime::currentDateTimeUtc());
    test::FakeAttachAuth auth(clock);
    server.area<dev::AttachArea>().acceptToken = [](const QString& t) { return !t.isEmpty(); };
    WorkspaceSession session(auth, std::make_unique<PassThroughDriver>(), clock);
    const QUrl base(server.baseUrl());
    session.setAttachUrl([base](const QString& id) {
        QUrl url = base;
        url.setScheme("ws");
        url.setPath("/workspaces/" + id + "/attach");
        return url;
    });
    QMainWindow window;
    window.setWindowTitle("Varnu — terminal pane");
    const bool light = qEnvironmentVariable("VARNU_PANE_THEME") == QLatin1String("light");
    auto* pane = new TerminalPane(&session, light ? Palette::light() : Palette::dark(), clock);
    pane->setPinnedTheme(QString(light ? "light" : "dark"));
    window.setCentralWidget(pane);
    window.resize(1100, 640);
    window.show();
    session.open(AttachTarget{"w_demo", false, false, {}});
    ASSERT_TRUE(test::spinUntil(
        [&] { return session.state().kind == WorkspaceSession::State::Kind::ready; }, 5000));
    session.sendInput(
        "printf '\\033[1;32mvarnu\\033[0m live shell — \\033[38;5;208m256\\033[0m and "
        "\\033[38;2;120;160;255mtrue colour\\033[0m, wide 中文, https://varnu.dev\\n'; "
        "ls -la --color=always; git status --short 2>/dev/null | head -5\r");
    TerminalView* view = pane->terminalView();
    ASSERT_NE(view, nullptr);
    auto screenText = [view] {
        view->selectAll();
        const QString text = view->selectedText();
        view->clearSelection();
        return text;
    };
    EXPECT_TRUE(test::spinUntil([&] { return screenText().contains("varnu live shell"); }, 5000))
        << screenText().toStdString();
    test::expectShows(window);
    if (qEnvironmentVariableIsSet("VARNU_PANE_MENU")) {
        session.sendInput("seq 1 200\r");
        EXPECT_TRUE(test::spinUntil([&] { return view->emulator().historySize() > 100; }, 5000));
        view->scrollBy(60);
        Q_EMIT view->contextMenuRequested(view->mapToGlobal(QPoint(240, 160)));
    }
    if (seconds > 0)
        test::runEventsFor(seconds * 1000);
    session.teardown();
}

}  // namespace
}  // namespace varnu
