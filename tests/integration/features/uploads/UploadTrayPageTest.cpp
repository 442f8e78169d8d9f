// The upload tray on the real workspace page: with a file sending, one done and one refused,
// its rows are shown with their size, the failure's sentence can be read, the tray covers
// neither the terminal (where the path is typed at the prompt) nor the conversation, and it
// stays in view whichever of them is shown. Rendered light and dark to be looked at. The queue
// outlives a hibernated session and ends with its tab, and a failure shows where the person
// is while a sealed workspace's channel is gone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "attach/ui/TerminalPane.h"
#include "design/ui/ThemedLabel.h"
#include "devserver/DemoState.h"
#include "e2e/E2EGate.h"
#include "e2e/ui/E2EPaneMessage.h"
#include "features/uploads/UploadStore.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "features/workspace/ui/WorkspaceHeader.h"
#include "platform/ui/TerminalView.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "state/StoreTeardown.h"
#include "support/RunTask.h"
#include "support/ScopedTheme.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using UploadKind = UploadItem::Phase::Kind;

class UploadTrayPageTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        ASSERT_TRUE(local.isValid());
        bootServices();
        showShell(QSize(1100, 700));
    }
    QUrl file(const QString& name, qint64 size) {
        QFile f(local.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return QUrl::fromLocalFile(f.fileName());
    }
    static void settle() {
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }
    static QRect onScreen(const QWidget* w) {
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }

    QTemporaryDir local;
};

TEST_F(UploadTrayPageTest, RowsAreShownAndThePromptStaysClear) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    shell->tabs().openWorkspace(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    Workspace workspace;
    for (const Workspace& w : services->model().workspaces())
        if (w.id == id)
            workspace = w;
    UploadCoordinator& queue = services->uploads().bind(workspace);
    queue.setYouAre(YouAre{"demo", 1000, "active"});

    // One done, then one held in the pace (256 chunks: 151 leave, the rest wait for the
    // clock) and one refused as too large.
    queue.enqueue({file("notes.txt", 2048)});
    ASSERT_TRUE(test::spinUntil([&] { return queue.activeCount() == 0; }, 20000));
    ASSERT_EQ(queue.items()[0].phase.kind, UploadKind::done);
    queue.enqueue({file("quarterly report – final (v2).pdf", 4 * 1024 * 1024),
                   file("huge-dataset.bin", 21 * 1024 * 1024)});
    ASSERT_TRUE(
        test::spinUntil([&] { return queue.items()[1].phase.kind == UploadKind::sending; }));
    ASSERT_EQ(queue.items()[2].phase.kind, UploadKind::failed);
    settle();

    auto* tray = page->findChild<QWidget*>("uploadTray");
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(tray->isVisible());
    const auto rows = tray->findChildren<QWidget*>("uploadRow");
    ASSERT_EQ(rows.size(), 3);
    const QRect list = onScreen(tray->findChild<QWidget*>("uploadTrayList"));
    for (QWidget* row : rows) {
        EXPECT_TRUE(row->isVisible()) << row->accessibleName().toStdString();
        EXPECT_GT(row->height(), 20) << row->accessibleName().toStdString();
        EXPECT_TRUE(list.contains(onScreen(row))) << row->accessibleName().toStdString();
    }
    auto* failed = rows[2]->findChild<ThemedLabel*>("uploadRowStatus");
    EXPECT_EQ(failed->text(), queue.items()[2].phase.failure->message());
    EXPECT_TRUE(failed->isVisible());
    EXPECT_GE(failed->height(), 2 * QFontMetrics(failed->font()).lineSpacing());
    EXPECT_TRUE(list.contains(onScreen(failed)));
    EXPECT_TRUE(rows[1]->findChild<QAbstractButton*>("uploadRowCancel")->isVisible());
    EXPECT_TRUE(rows[0]->findChild<QAbstractButton*>("uploadRowDismiss")->isVisible());

    // The terminal, where the quoted path lands at the prompt, is not covered.
    const TerminalView* terminal = page->pane()->terminalView();
    ASSERT_TRUE(terminal && terminal->isVisible());
    EXPECT_FALSE(onScreen(tray).intersects(onScreen(terminal)));

    const QString out =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("upload-gallery");
    QDir().mkpath(out);
    {
        test::ScopedTheme themed(false);
        settle();
        EXPECT_TRUE(shell->grab().save(out + "/tray-on-page-light.png"));
        themed.appearance.setDark(true);
        settle();
        EXPECT_TRUE(shell->grab().save(out + "/tray-on-page-dark.png"));
    }

    // On the conversation the tray stays in view and covers nothing of it either.
    Q_EMIT page->header()->conversationChosen();
    settle();
    EXPECT_FALSE(page->pane()->isVisible());
    EXPECT_TRUE(tray->isVisible());
    for (QWidget* pane : page->findChildren<QWidget*>())
        if (pane->isVisible() && pane->objectName().startsWith("conversation") &&
            pane->parentWidget() == page->findChild<QWidget*>("terminalSplit"))
            EXPECT_FALSE(onScreen(tray).intersects(onScreen(pane)));
    queue.teardown();
}

// A queue lives as long as its workspace's tab. Left for the dashboard, the tab's session
// hibernates with one file on its way and one waiting: both land, their rows stay for the
// tab, and only then does the session go. Closing the tab ends the queue; so does the
// teardown of signing out or switching organisation.
TEST_F(UploadTrayPageTest, TheQueueLivesAsLongAsItsTab) {
    const QString id = dev::DemoState::kDemoWorkspaceId;
    shell->tabs().openWorkspace(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(qobject_cast<WorkspaceDetail*>(shell->page()), nullptr);
    Workspace workspace;
    for (const Workspace& w : services->model().workspaces())
        if (w.id == id)
            workspace = w;
    QPointer<UploadCoordinator> queue(&services->uploads().bind(workspace));
    queue->setYouAre(YouAre{"demo", 1000, "active"});
    // 256 chunks: 151 leave, the rest wait for the clock.
    queue->enqueue({file("paced.bin", 4 * 1024 * 1024), file("after.txt", 3000)});
    ASSERT_TRUE(test::spinUntil([&] {
        return queue->items()[0].phase.kind == UploadKind::sending &&
               queue->items()[0].phase.fraction > 0.5;
    }));
    ASSERT_EQ(queue->items()[1].phase.kind, UploadKind::queued);

    shell->tabs().setActive(VarnuTab::overview());
    SessionStore& sessions = services->sessions();
    ASSERT_TRUE(sessions.hasTimer(id));
    sessions.hibernate(id);
    ASSERT_TRUE(queue) << "the queue went with the hibernated session";
    EXPECT_TRUE(sessions.isHibernationDue(id));
    // The clock moves for the pace only, never while an acknowledgement is awaited (for up to
    // 90 s of it): the agent answers in real time.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            for (const UploadItem& item : queue->items())
                if (item.phase.kind == UploadKind::sending) {
                    clock.advance(std::chrono::milliseconds(50));
                    break;
                }
            return queue->activeCount() == 0;
        },
        30000));
    ASSERT_EQ(queue->items().size(), 2u);
    for (const UploadItem& item : queue->items())
        EXPECT_EQ(item.phase.kind, UploadKind::done)
            << (item.phase.failure ? item.phase.failure->message().toStdString() : "");
    EXPECT_TRUE(test::spinUntil([&] { return sessions.live(id) == nullptr; }));
    // With its session gone the admission gate cannot be asked: a file queued now is refused
    // with a reason, never sent in the clear unchecked.
    queue->enqueue({file("unchecked.txt", 10)});
    ASSERT_TRUE(test::spinUntil([&] { return queue->activeCount() == 0; }));
    ASSERT_EQ(queue->items().size(), 3u);
    ASSERT_TRUE(queue->items()[2].phase.failure);
    EXPECT_TRUE(queue->items()[2].phase.failure->message().contains("isn't connected"))
        << queue->items()[2].phase.failure->message().toStdString();

    // Back on the tab: the same rows, in the tray of the new page.
    shell->tabs().setActive(VarnuTab::workspace(id));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(queue);
    EXPECT_EQ(services->uploads().queue(id), queue.data());
    auto* tray = page->findChild<QWidget*>("uploadTray");
    ASSERT_NE(tray, nullptr);
    settle();
    EXPECT_TRUE(tray->isVisible());
    EXPECT_GT(tray->height(), 0);

    shell->tabs().close(VarnuTab::workspace(id));
    EXPECT_EQ(services->uploads().queue(id), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(queue.isNull());

    shell->tabs().openWorkspace(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    queue = services->uploads().queue(id);
    ASSERT_TRUE(queue);
    EXPECT_TRUE(queue->items().empty());
    services->context().teardown.run();
    EXPECT_EQ(services->uploads().queue(id), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(queue.isNull());
}

// While a sealed workspace's channel is gone (here the person declined its host's key), the
// page shows why in the terminal's place; the attach control is disabled with that reason,
// and a file that reaches the queue anyway fails where the person can read it, under the
// reason, not in the hidden terminal column.
TEST_F(UploadTrayPageTest, AFailureIsShownWhereThePersonIs) {
    const QString id = "w_nav_live";
    shell->tabs().openWorkspace(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return page->gate() && page->gate()->prompt(); }));
    page->gate()->decline();
    settle();
    ASSERT_TRUE(page->showsBlockedPanel());

    UploadCoordinator* queue = services->uploads().queue(id);
    ASSERT_NE(queue, nullptr);
    const std::optional<UploadFailure> blocker = queue->blocker();
    ASSERT_TRUE(blocker);
    const QString reason = E2EBanner(E2EBlock::of(E2EBlock::Kind::trustDeclined)).text;
    EXPECT_EQ(blocker->message(), reason);
    auto* clip = page->findChild<QAbstractButton*>("attachFilesButton");
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->isEnabled());
    EXPECT_EQ(clip->toolTip(), reason);

    queue->enqueue({file("chosen.txt", 100)});
    settle();
    ASSERT_EQ(queue->items().size(), 1u);
    EXPECT_EQ(queue->items()[0].phase.failure, blocker);
    auto* tray = page->findChild<QWidget*>("uploadTray");
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_GT(tray->width(), 0);
    EXPECT_GT(tray->height(), 0);
    EXPECT_TRUE(QRect(QPoint(0, 0), page->size())
                    .contains(QRect(tray->mapTo(page, QPoint(0, 0)), tray->size())));
    EXPECT_FALSE(onScreen(tray).intersects(onScreen(page->paneMessage())));
    queue->dismissFinished();
    settle();
    EXPECT_FALSE(tray->isVisible());
}

}  // namespace
}  // namespace varnu
