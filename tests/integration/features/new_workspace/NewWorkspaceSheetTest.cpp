#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/WindowChrome.h"
#include "app/ui/WorkspaceListView.h"
#include "attach/ui/TerminalPane.h"
#include "design/ui/SheetHost.h"
#include "design/ui/VarnuField.h"
#include "devserver/DemoState.h"
#include "devserver/HostKeys.h"
#include "features/new_workspace/ui/NewWorkspaceFolderPicker.h"
#include "features/new_workspace/ui/NewWorkspaceSheet.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "platform/SecretStore.h"
#include "platform/ui/TerminalView.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// The new-workspace sheet in the real shell, against the development control plane.
class NewWorkspaceSheetTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        ASSERT_TRUE(services->model().hasLoadedWorkspaces());
        showShell(QSize(1200, 860));
        QCoreApplication::processEvents();
    }

    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Opens the sheet from the dashboard's button and waits for the form's first loads.
    NewWorkspaceSheet* openSheet() {
        auto* button = shell->findChild<QAbstractButton*>("overviewNewWorkspace");
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        button->click();
        SheetHost* host = shell->newWorkspaceSheet();
        EXPECT_NE(host, nullptr);
        if (!host)
            return nullptr;
        auto* sheet = qobject_cast<NewWorkspaceSheet*>(host->card());
        const bool loaded = test::spinUntil([sheet] {
            const NewWorkspaceModel& m = sheet->model();
            return m.hostId() == dev::DemoState::kDemoHostId &&
                   m.hostE2ECapable().contains(m.hostId()) && !m.repositories().empty();
        });
        EXPECT_TRUE(loaded);
        return sheet;
    }

    // Picks a new folder `name` under the home folder through the picker.
    void pickNewFolder(NewWorkspaceSheet* sheet, const QString& name) {
        sheet->findChild<QAbstractButton*>("browseFolder")->click();
        ASSERT_NE(sheet->picker(), nullptr);
        auto* picker = sheet->picker();
        ASSERT_TRUE(test::spinUntil([picker] { return picker->model().current().has_value(); }));
        EXPECT_EQ(picker->model().current()->path, "/home/demo");
        picker->findChild<QAbstractButton*>("newFolderToggle")->click();
        settle();
        auto* field = picker->findChild<VarnuField*>("newFolderName");
        QTest::keyClicks(field->lineEdit(), name);
        picker->findChild<QAbstractButton*>("createFolder")->click();
        ASSERT_TRUE(test::spinUntil([picker, name] {
            const auto& at = picker->model().current();
            return at && at->path == "/home/demo/" + name && !picker->model().busy();
        }));
        picker->findChild<QAbstractButton*>("useFolder")->click();
        settle();
        EXPECT_EQ(sheet->picker(), nullptr);
        ASSERT_TRUE(sheet->model().picked());
        EXPECT_EQ(sheet->model().picked()->path, "/home/demo/" + name);
    }

    // Presses Tab until the focus is on the control named `name` (or inside it), as a person
    // would; fails when a whole round of the sheet never reaches it.
    bool tabTo(const QString& name) {
        for (int i = 0; i < 60; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus)
                return false;
            for (QWidget* w = focus; w; w = w->parentWidget())
                if (w->objectName() == name)
                    return true;
            QTest::keyClick(focus, Qt::Key_Tab);
            settle();
        }
        return false;
    }
    void press(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
        settle();
    }
};

// The sheet grows with the window and shrinks with it, always keeping its margin inside the
// window (it kept one size, so a maximised window showed it small and the smallest window
// cut it); the folder picker over it stays inside the sheet.
TEST_F(NewWorkspaceSheetTest, TheSheetGrowsWithTheWindowAndStaysInsideItAtEverySize) {
    NewWorkspaceSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    SheetHost* host = shell->newWorkspaceSheet();
    // The sheet takes a share of the room its host gives it (the window less the bars
    // above), between its default size and its largest.
    const QSize windows[] = {{1100, 700}, {1400, 900}, {1920, 1080}};
    QSize last;
    for (const QSize& window : windows) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(window.width()).arg(window.height()).toStdString());
        shell->resize(window);
        settle();
        // The host places the sheet once the window's resize has reached it.
        test::spinUntil([&] { return sheet->size() == NewWorkspaceSheet::sizeFor(host->size()); },
                        10000);
        const QRect room = host->rect().adjusted(SheetHost::kMargin, SheetHost::kMargin,
                                                 -SheetHost::kMargin, -SheetHost::kMargin);
        EXPECT_EQ(sheet->size(), NewWorkspaceSheet::sizeFor(host->size()));
        EXPECT_TRUE(room.contains(sheet->geometry()));
        if (last.isValid()) {
            EXPECT_GE(sheet->width(), last.width());
            EXPECT_GE(sheet->height(), last.height());
        }
        last = sheet->size();
    }
    EXPECT_EQ(last, NewWorkspaceSheet::kLargest);  // maximised: the largest
    // The smallest window: the sheet is as tall as the window leaves it, the form scrolls.
    // (the window's own least size: the pages scroll, so the shell's layout asks for less)
    shell->resize(shell->minimumSize().expandedTo(WindowChrome::kMainMinimumSize));
    settle();
    const QRect room = host->rect().adjusted(SheetHost::kMargin, SheetHost::kMargin,
                                             -SheetHost::kMargin, -SheetHost::kMargin);
    EXPECT_TRUE(room.contains(sheet->geometry()))
        << host->width() << "x" << host->height() << " holds " << sheet->width() << "x"
        << sheet->height();
    sheet->findChild<QAbstractButton*>("browseFolder")->click();
    settle();
    ASSERT_NE(sheet->picker(), nullptr);
    const QRect picker(sheet->picker()->mapTo(sheet, QPoint(0, 0)), sheet->picker()->size());
    EXPECT_TRUE(sheet->rect().contains(picker));
    shell->resize(1920, 1080);
    settle();
    EXPECT_EQ(sheet->picker()->size(), NewWorkspaceFolderPicker::kSize);
}

TEST_F(NewWorkspaceSheetTest, FromTheDashboardToALiveShellInTheNewFolder) {
    NewWorkspaceSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->model().select(NewWorkspaceModel::Source::newFolder);
    pickNewFolder(sheet, "nw-fresh");
    EXPECT_EQ(sheet->primaryTitle(), "Start workspace");
    // Return presses the primary button.
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([this] { return shell->tabs().active().isWorkspace(); }, 10000));
    settle();
    EXPECT_EQ(shell->newWorkspaceSheet(), nullptr);
    const QString id = shell->tabs().active().payload();
    bool listed = false;
    for (const Workspace& w : services->model().workspaces())
        listed |= w.id == id && w.path == "/home/demo/nw-fresh";
    EXPECT_TRUE(listed);

    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    WorkspaceSession* session = page->session();
    ASSERT_TRUE(test::spinUntil(
        [session] { return session->state().kind == WorkspaceSession::State::Kind::ready; },
        10000));
    TerminalView* view = page->pane()->terminalView();
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view, "pwd");
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(test::spinUntil(
        [view] { return view->emulator().screenText().contains("/home/demo/nw-fresh"); }, 10000))
        << view->emulator().screenText().toStdString();
}

// The same trip without the pointer: Tab and Space through the sheet and the picker, a new
// folder named in its field, and Return to start. Tab never leaves the picker for the sheet
// beneath it.
TEST_F(NewWorkspaceSheetTest, ByKeyboardAloneFromTheSheetToALiveShell) {
    shell->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    NewWorkspaceSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(tabTo("browseFolder"));
    press(Qt::Key_Space);
    NewWorkspaceFolderPicker* picker = sheet->picker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(test::spinUntil([picker] { return picker->model().current().has_value(); }));
    settle();
    // The listing has the focus, and a whole round of Tab stays inside the picker.
    ASSERT_TRUE(picker->isAncestorOf(QApplication::focusWidget()));
    for (int i = 0; i < 40; ++i) {
        press(Qt::Key_Tab);
        ASSERT_TRUE(picker->isAncestorOf(QApplication::focusWidget()))
            << "Tab " << i << " left the picker for "
            << QApplication::focusWidget()->objectName().toStdString();
    }
    ASSERT_TRUE(tabTo("newFolderToggle"));
    press(Qt::Key_Space);
    ASSERT_TRUE(tabTo("newFolderName"));
    QTest::keyClicks(QApplication::focusWidget(), "nw-keys");
    ASSERT_TRUE(tabTo("createFolder"));
    press(Qt::Key_Space);
    ASSERT_TRUE(test::spinUntil([picker] {
        const auto& at = picker->model().current();
        return at && at->path == "/home/demo/nw-keys" && !picker->model().busy();
    }));
    settle();
    // The panel closed with the focus in it: the focus is in the new folder's listing, where
    // Return would open a row; choosing the folder is the footer button's work.
    ASSERT_TRUE(picker->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "parentRow");
    ASSERT_TRUE(tabTo("useFolder"));
    press(Qt::Key_Space);
    EXPECT_EQ(sheet->picker(), nullptr);
    ASSERT_TRUE(sheet->model().picked());
    EXPECT_EQ(sheet->model().picked()->path, "/home/demo/nw-keys");
    // Focus is back in the sheet, and Return starts the workspace.
    ASSERT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([this] { return shell->tabs().active().isWorkspace(); }, 10000));
    const QString id = shell->tabs().active().payload();
    bool listed = false;
    for (const Workspace& w : services->model().workspaces())
        listed |= w.id == id && w.path == "/home/demo/nw-keys";
    EXPECT_TRUE(listed);
}

TEST_F(NewWorkspaceSheetTest, SpawnFailuresAreWordedAndAFailedRowReloadsTheList) {
    struct Case {
        int status;
        const char* code;
        const char* detail;
        const char* starts;
        bool retry;
        bool reloads;
    };
    const std::vector<Case> cases = {
        {422, "spawn_failed", "exit 127", "exit 127 The workspace is in your list marked failed",
         false, true},
        {422, "worktree_requires_git", "", "Worktree isolation needs a git repository", false,
         false},
        {503, "agent_not_connected", "", "Dev box isn't connected right now", true, false},
        {504, "timeout", "", "Dev box didn't answer in time, so we don't know", false, true},
        {429, "rate_limited", "", "Too many requests. Nothing was created.", true, false},
        {500, "internal", "it broke", "internal: it broke \u2014 nothing was created.", true,
         false},
    };
    NewWorkspaceSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    pickNewFolder(sheet, "nw-failing");
    for (const Case& c : cases) {
        server->failNext("POST", "workspaces", c.status, c.code, c.detail);
        const qsizetype before = server->log().count("GET workspaces");
        sheet->submit();
        ASSERT_TRUE(test::spinUntil([sheet] {
            return !sheet->model().busy() && sheet->model().failure().has_value();
        })) << c.code;
        const NewWorkspaceFailure failure = *sheet->model().failure();
        EXPECT_TRUE(failure.text.startsWith(QString::fromUtf8(c.starts)))
            << c.code << ": " << failure.text.toStdString();
        auto* retry = sheet->findChild<QAbstractButton*>("tryAgain");
        EXPECT_EQ(retry->isVisibleTo(sheet), c.retry) << c.code;
        if (c.reloads) {
            EXPECT_TRUE(test::spinUntil([&] {
                return server->log().count("GET workspaces") > before;
            })) << c.code;
        }
    }
    // The folder was registered once, by the first attempt; "Try again" now starts it.
    EXPECT_EQ(server->log().count("POST agent/hosts/h_demo/repositories"), 1);
    server->failNext("POST", "workspaces", 503, "agent_not_connected");
    sheet->submit();
    ASSERT_TRUE(test::spinUntil([sheet] { return sheet->model().failure().has_value(); }));
    sheet->findChild<QAbstractButton*>("tryAgain")->click();
    EXPECT_TRUE(test::spinUntil([this] { return shell->tabs().active().isWorkspace(); }, 10000));
}

// Encryption asked of a host that cannot seal the session is named before the person
// submits, and the workspace that starts in cleartext does not open without a word.
TEST_F(NewWorkspaceSheetTest, EncryptionTheHostCannotGiveIsReportedBeforeAndAfter) {
    server->area<dev::HostKeysArea>().withoutX25519.insert(dev::DemoState::kDemoHostId);
    NewWorkspaceSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    pickNewFolder(sheet, "nw-clear");
    sheet->findChild<QAbstractButton*>("zeroKnowledge")->click();
    ASSERT_TRUE(sheet->model().e2e());
    auto* notice = sheet->findChild<QWidget*>("e2eNotice");
    EXPECT_TRUE(notice->isVisibleTo(sheet));
    sheet->submit();
    ASSERT_TRUE(test::spinUntil([sheet] { return sheet->model().created().has_value(); }));
    settle();
    EXPECT_TRUE(sheet->model().createdNotice());
    EXPECT_TRUE(sheet->findChild<QWidget*>("createdNotice")->isVisibleTo(sheet));
    EXPECT_FALSE(shell->tabs().active().isWorkspace());
    EXPECT_EQ(sheet->primaryTitle(), "Open it anyway");
    sheet->findChild<QAbstractButton*>("startWorkspace")->click();
    EXPECT_TRUE(test::spinUntil([this] { return shell->tabs().active().isWorkspace(); }, 10000));
}

TEST_F(NewWorkspaceSheetTest, EscapeClosesAndTheNextSheetStartsEmpty) {
    NewWorkspaceSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->model().setName("left behind");
    QTest::keyClick(shell->newWorkspaceSheet(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(shell->newWorkspaceSheet(), nullptr);
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->model().name().isEmpty());
}

}  // namespace
}  // namespace varnu
