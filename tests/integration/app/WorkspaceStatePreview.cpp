// Shows one workspace at a step of its life, against the development control plane, with
// every surface that tells its state on screen: the page's header, its sidebar row, the diff
// beside the terminal and the tray's menu. Checks that the window shows something and no
// clipped label. With VARNU_STATE_PREVIEW=<seconds> it stays up that long for a screenshot;
// VARNU_STATE_SCENE picks the step (needsyou, ended or resumed; live by default) and "dark".
//   scripts/screenshot ended.png --size 1100x700 --wait 6 -- env VARNU_STATE_PREVIEW=10
//     VARNU_STATE_SCENE=ended,dark build/test/tests/varnu_integration_tests
//     --gtest_filter='WorkspaceStatePreview.*'
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <memory>

#include "app/ui/NativeTray.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/FocusRing.h"
#include "design/ui/VarnuStyle.h"
#include "devserver/DemoState.h"
#include "devserver/WorkspaceAttention.h"
#include "features/native/VarnuNative.h"
#include "features/shell/TabsModel.h"
#include "features/workspace/ui/SessionEndedPanel.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "state/NavigationFeed.h"
#include "state/SessionStore.h"
#include "support/RenderChecks.h"
#include "support/RunTask.h"
#include "support/ScopedTheme.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

class WorkspaceStatePreview : public test::SignedInFixture {};

TEST_F(WorkspaceStatePreview, OneWorkspaceOnEverySurface) {
    const int seconds = qEnvironmentVariableIntValue("VARNU_STATE_PREVIEW");
    const QStringList scene = qEnvironmentVariable("VARNU_STATE_SCENE").split(',');
    test::ScopedTheme themed(scene.contains("dark"));
    if (seconds > 0) {
        QApplication::setStyle(new VarnuStyle);
        FocusRing::install();
    }
    clock.setNow(QDateTime::currentDateTimeUtc());
    bootServices();
    services->native().start(services->model());
    NativeTray tray(services->native(), services->model(), [] {});
    showShell(QSize(1100, 700));
    shell->setWindowTitle("Varnu");
    const QString id = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);
    shell->tabs().openWorkspace(id);
    QCoreApplication::processEvents();
    auto page = [&] { return qobject_cast<WorkspaceDetail*>(shell->page()); };
    auto live = [&] {
        return test::spinUntil(
            [&] {
                return page() && page()->session() &&
                       page()->session()->state().kind == WorkspaceSession::State::Kind::ready;
            },
            10000);
    };
    ASSERT_TRUE(live());
    page()->setShowingDiff(true);
    auto turn = [&](WorkspaceStatus status, bool attention) {
        ASSERT_TRUE(dev::setWorkspaceAttention(*server, id, status, attention));
        test::runTask(services->native().refresh());
    };
    if (scene.contains("needsyou"))
        turn(WorkspaceStatus::awaitingInput, true);
    if (scene.contains("ended") || scene.contains("resumed")) {
        turn(WorkspaceStatus::failed, true);
        services->navigation().settle();
    }
    if (scene.contains("resumed")) {
        for (QAbstractButton* b : page()->endedPanel()->findChildren<QAbstractButton*>())
            if (b->text() == "Resume")
                b->click();
        ASSERT_TRUE(live());
    }
    test::runEventsFor(1500);  // the diff's first answer
    test::expectShows(*shell, {QStringLiteral("Diff")});
    if (seconds > 0) {
        // The tray's menu, opened at the window's trailing edge as the desktop's tray would.
        tray.menu()->popup(shell->mapToGlobal(QPoint(shell->width() - 330, 40)));
        test::runEventsFor(seconds * 1000);
    }
    services->sessions().detachAll();
}

}  // namespace
}  // namespace varnu
