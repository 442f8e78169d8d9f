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

namespace varnu {
namespace {

// Not a check: shows the pane on a live devserver shell for a screenshot. Runs only with
// VARNU_PANE_PREVIEW=<seconds> (scripts/screenshot out.png -- env VARNU_PANE_PREVIEW=6
// build/test/tests/varnu_integration_tests --gtest_filter='TerminalPanePreview.*').
TEST(TerminalPanePreview, LiveShell) {
    const int seconds = qEnvironmentVariableIntValue("VARNU_PANE_PREVIEW");
    if (seconds <= 0)
        GTEST_SKIP() << "set VARNU_PANE_PREVIEW to show the pane";
    dev::DevServer server;
    ASSERT_NE(server.listen(0), 0);
    Clock& clock = SystemClock::shared();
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
    auto* pane = new TerminalPane(&session, Palette::dark(), clock);
    pane->setPinnedTheme(QString("dark"));
    window.setCentralWidget(pane);
    window.resize(1100, 640);
    window.show();
    session.open(AttachTarget{"w_demo", false, false, {}});
    test::spinUntil([&] { return session.state().kind == WorkspaceSession::State::Kind::ready; },
                    5000);
    test::spinUntil([] { return false; }, 600);
    session.sendInput(
        "printf '\\033[1;32mvarnu\\033[0m live shell — \\033[38;5;208m256\\033[0m and "
        "\\033[38;2;120;160;255mtrue colour\\033[0m, wide 中文, https://varnu.dev\\n'; "
        "ls -la --color=always; git status --short 2>/dev/null | head -5\r");
    test::spinUntil([] { return false; }, seconds * 1000);
    SUCCEED();
}

}  // namespace
}  // namespace varnu
