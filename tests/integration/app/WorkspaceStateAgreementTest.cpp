// One workspace told one way: the page's header, its row in the sidebar, the diff footer
// beside its terminal and the tray say the same thing at every step of its life, against the
// development control plane.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <memory>

#include "app/ui/NativeTray.h"
#include "app/ui/WorkspaceListView.h"
#include "devserver/DemoState.h"
#include "devserver/WorkspaceAttention.h"
#include "features/diff/ui/DiffPanel.h"
#include "features/native/VarnuNative.h"
#include "features/shell/TabsModel.h"
#include "features/shell/ui/Sidebar.h"
#include "features/workspace/ui/SessionEndedPanel.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "features/workspace/ui/WorkspaceHeader.h"
#include "state/AppModel.h"
#include "state/NavigationFeed.h"
#include "state/SessionStore.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using test::spinUntil;
using Kind = WorkspaceSession::State::Kind;

const QString kAgreedId = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);

// What each surface says about the workspace.
struct Told {
    QString header;    // the page header's word
    QString sidebar;   // "row" in its host group, "recovered", or "none"
    bool endedPanel;   // the page shows the ended panel in place of the terminal
    QString footer;    // the diff footer: "hidden", "ended" (says the session ended), "reading"
    bool trayWaiting;  // the tray lists it as waiting
};

std::ostream& operator<<(std::ostream& out, const Told& t) {
    return out << "header=" << t.header.toStdString() << " sidebar=" << t.sidebar.toStdString()
               << " endedPanel=" << t.endedPanel << " footer=" << t.footer.toStdString()
               << " trayWaiting=" << t.trayWaiting;
}

class WorkspaceStateAgreementTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        clock.setNow(QDateTime::currentDateTimeUtc());
        SignedInFixture::SetUp();
        bootServices();
        services->native().start(services->model());
        tray = std::make_unique<NativeTray>(services->native(), services->model(), [] {});
        showShell(QSize(1100, 700));
        shell->tabs().openWorkspace(kAgreedId);
        QCoreApplication::processEvents();
        ASSERT_TRUE(page());
        ASSERT_TRUE(attached());
        page()->setShowingDiff(true);
        ASSERT_TRUE(spinUntil([&] { return footer() && !footer()->text().isEmpty(); }, 10000));
    }
    void TearDown() override {
        tray.reset();
        SignedInFixture::TearDown();
    }

    WorkspaceDetail* page() const { return qobject_cast<WorkspaceDetail*>(shell->page()); }
    bool attached() const {
        return spinUntil(
            [&] {
                return page() && page()->session() &&
                       page()->session()->state().kind == Kind::ready;
            },
            10000);
    }
    QLabel* footer() const {
        auto* panel = page() ? page()->findChild<DiffPanel*>("diffPanel") : nullptr;
        return panel ? panel->findChild<QLabel*>("diffFooter") : nullptr;
    }
    Told told() const {
        Told t;
        t.header = page()->header()->findChild<QLabel*>("workspaceStatus")->text();
        t.sidebar = QStringLiteral("none");
        for (const SidebarItem& item :
             shell->findChild<Sidebar*>("sidebar")->list()->list().items) {
            if (!item.workspace || item.workspace->id != kAgreedId)
                continue;
            if (item.kind == SidebarItem::Kind::workspaceRow)
                t.sidebar = QStringLiteral("row");
            else if (item.kind == SidebarItem::Kind::recoveredRow)
                t.sidebar = QStringLiteral("recovered");
        }
        t.endedPanel = page()->showsEndedPanel();
        t.footer = !footer()->isVisible()                       ? QStringLiteral("hidden")
                   : footer()->text().contains("session ended") ? QStringLiteral("ended")
                                                                : QStringLiteral("reading");
        Q_EMIT tray->menu()->aboutToShow();
        t.trayWaiting = false;
        for (QAction* a : tray->menu()->findChildren<QAction*>("tray.workspace"))
            t.trayWaiting = t.trayWaiting || a->data().toString() == kAgreedId;
        return t;
    }
    // The agent's turn moves on, and the app's watch picks it up.
    void turn(WorkspaceStatus status, bool needsAttention) {
        ASSERT_TRUE(dev::setWorkspaceAttention(*server, kAgreedId, status, needsAttention));
        test::runTask(services->native().refresh());
        QCoreApplication::processEvents();
    }

    std::unique_ptr<NativeTray> tray;
};

TEST_F(WorkspaceStateAgreementTest, LiveThenNeedsYouThenEndedThenResumedReadsTheSameEverywhere) {
    // Live: the terminal runs, nothing waits.
    Told t = told();
    EXPECT_TRUE(t.header == "live" || t.header == "quiet") << t;
    EXPECT_EQ(t.sidebar, "row") << t;
    EXPECT_FALSE(t.endedPanel) << t;
    EXPECT_EQ(t.footer, "reading") << t;
    EXPECT_FALSE(t.trayWaiting) << t;

    // Needs you: the agent stopped for input; still live everywhere, and waiting.
    turn(WorkspaceStatus::awaitingInput, true);
    t = told();
    EXPECT_EQ(t.header, "needs you") << t;
    EXPECT_EQ(t.sidebar, "row") << t;
    EXPECT_FALSE(t.endedPanel) << t;
    EXPECT_EQ(t.footer, "reading") << t;
    EXPECT_TRUE(t.trayWaiting) << t;
    // The page on screen tells the control plane the turn was seen; let that land first.
    spinUntil(
        [&] { return server->log().contains("POST workspaces/" + kAgreedId + "/ack-attention"); },
        2000);

    // Ended: the agent failed. Its terminal closes on the host, the page shows why in place
    // of the terminal and the diff beside it, and it waits under "Recovered" once the list
    // settles. A failure that needs the person still reads "needs you" in the header, as the
    // tray's waiting row does.
    turn(WorkspaceStatus::failed, true);
    ASSERT_TRUE(spinUntil([&] { return page()->session()->state().kind != Kind::ready; }));
    services->navigation().settle();
    QCoreApplication::processEvents();
    t = told();
    EXPECT_EQ(t.header, "needs you") << t;
    EXPECT_EQ(t.sidebar, "recovered") << t;
    EXPECT_TRUE(t.endedPanel) << t;
    EXPECT_EQ(t.footer, "hidden") << t;
    EXPECT_TRUE(t.trayWaiting) << t;

    // Resumed from the ended panel, as a person does: once the terminal is back, every
    // surface says live at once, without waiting for the list to settle or the next poll.
    QAbstractButton* resume = nullptr;
    for (QAbstractButton* b : page()->endedPanel()->findChildren<QAbstractButton*>())
        if (b->text() == "Resume")
            resume = b;
    ASSERT_TRUE(resume);
    resume->click();
    ASSERT_TRUE(attached());
    QCoreApplication::processEvents();
    t = told();
    EXPECT_TRUE(t.header == "live" || t.header == "quiet") << t;
    EXPECT_EQ(t.sidebar, "row") << t;
    EXPECT_FALSE(t.endedPanel) << t;
    EXPECT_EQ(t.footer, "reading") << t;
    EXPECT_FALSE(t.trayWaiting) << t;
}

TEST_F(WorkspaceStateAgreementTest, AnOlderPollDoesNotEndWhatTheLiveSessionShowsRunning) {
    // The agent fails and its terminal closes; the list asked for now still says failed when
    // it answers, after the agent was resumed and the terminal came back.
    ASSERT_TRUE(dev::setWorkspaceAttention(*server, kAgreedId, WorkspaceStatus::failed, true));
    ASSERT_TRUE(spinUntil([&] { return page()->session()->state().kind != Kind::ready; }));
    server->holdNext("GET", "workspaces");
    bool polled = false;
    auto polling = [](AppModel* model, bool* done) -> QCoro::Task<> {
        QCoro::Task<> refresh = model->refreshWorkspaces();
        co_await std::move(refresh);
        *done = true;
    };
    detach(polling(&services->model(), &polled), "older poll");
    ASSERT_TRUE(spinUntil([&] { return server->heldCount() == 1; }));
    ASSERT_TRUE(dev::setWorkspaceAttention(*server, kAgreedId, WorkspaceStatus::running, false));
    page()->session()->manualReconnect();
    ASSERT_TRUE(attached());

    server->releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return polled; }));
    QCoreApplication::processEvents();
    const Told t = told();
    EXPECT_TRUE(t.header == "live" || t.header == "quiet") << t;
    EXPECT_EQ(t.sidebar, "row") << t;
    EXPECT_FALSE(t.endedPanel) << t;
    EXPECT_EQ(page()->session()->state().kind, Kind::ready);

    // A list asked for after the terminal came back knows better than the session: it wins.
    ASSERT_TRUE(dev::setWorkspaceAttention(*server, kAgreedId, WorkspaceStatus::failed, true));
    test::runTask(services->model().refreshWorkspaces());
    QCoreApplication::processEvents();
    EXPECT_TRUE(page()->showsEndedPanel());
}

}  // namespace
}  // namespace varnu
