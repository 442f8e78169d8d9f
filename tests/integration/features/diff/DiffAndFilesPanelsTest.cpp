// The diff panel and the file browser on the workspace page, against the development control
// plane's real git worktree and sandbox.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "attach/ui/TerminalPane.h"
#include "design/ui/PlainToolTips.h"
#include "design/ui/ThemedLabel.h"
#include "devserver/DemoState.h"
#include "devserver/Sandbox.h"
#include "features/diff/DiffModel.h"
#include "features/diff/ui/DiffListView.h"
#include "features/diff/ui/DiffPanel.h"
#include "features/files/FilesModel.h"
#include "features/files/ui/FilesBrowser.h"
#include "features/files/ui/FilesCrumbBar.h"
#include "features/files/ui/FilesListView.h"
#include "features/files/ui/FilesTextArea.h"
#include "features/files/ui/FilesTextView.h"
#include "features/shell/TabsModel.h"
#include "features/shell/VarnuTab.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "platform/SecretStore.h"
#include "platform/ui/TerminalView.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RenderChecks.h"
#include "support/RunTask.h"
#include "support/ScopedTheme.h"
#include "support/SignedInFixture.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

class DiffAndFilesPanelsTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        showShell(QSize(1600, 900));
        shell->tabs().openWorkspace(dev::DemoState::kDemoWorkspaceId);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        page = qobject_cast<WorkspaceDetail*>(shell->page());
        ASSERT_NE(page, nullptr);
    }

    test::ScopedTheme themed{false};
    WorkspaceDetail* page = nullptr;
};

TEST_F(DiffAndFilesPanelsTest, DiffPanelListsTheWorktreesChanges) {
    page->setShowingDiff(true);
    auto* panel = page->findChild<DiffPanel*>("diffPanel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return panel->model() && panel->model()->everAnswered(); }));
    const DiffModel& model = *panel->model();
    QStringList paths;
    for (const DiffEntry& e : model.entries())
        paths << e.path;
    EXPECT_TRUE(paths.contains("README.md")) << paths.join(',').toStdString();
    EXPECT_TRUE(paths.contains("notes.txt"));
    EXPECT_GT(panel->list()->contentHeight(), 0);
    EXPECT_EQ(panel->findChild<ThemedLabel*>("diffFileCount")->text(),
              QString::number(paths.size()) + " files");

    // A click on a file's header closes it, through the model.
    const int top = panel->list()->headerTop("README.md");
    QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {}, QPoint(200, top + 10));
    EXPECT_FALSE(panel->model()->expanded().contains("README.md"));

    // The header's close control takes the panel off the page and turns its switch off.
    auto* close = panel->findChild<QAbstractButton*>("diffClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), "Close the diff");
    QPointer<DiffPanel> closing = panel;
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return closing.isNull(); }));
    EXPECT_FALSE(page->showingDiff());
}

TEST_F(DiffAndFilesPanelsTest, FileBrowserNavigatesAndPreviews) {
    page->setShowingFiles(true);
    auto* browser = page->findChild<FilesBrowser*>("filesBrowser");
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(test::spinUntil([&] {
        return browser->model() && browser->model()->phase() == FilesModel::Phase::loaded;
    }));
    FilesModel& model = *browser->model();
    const QString root = model.path();
    const std::vector<FSEntry> entries = model.visibleEntries();
    auto readme = std::find_if(entries.begin(), entries.end(),
                               [](const FSEntry& e) { return e.name == "README.md"; });
    ASSERT_NE(readme, entries.end());
    QTest::mouseClick(browser->list()->viewport(), Qt::LeftButton, {},
                      browser->list()->rowRect("README.md").center());
    ASSERT_TRUE(test::spinUntil(
        [&] { return std::holds_alternative<FilesPreview>(model.previewPhase()); }));
    EXPECT_TRUE(browser->textView()->editor()->text().contains("Now with notes."));

    // Find in the preview.
    browser->textView()->openFind();
    browser->textView()->findField()->setText("notes");
    EXPECT_EQ(browser->textView()->editor()->selectedText(), "notes");

    // Into a folder and back with Alt+Left, forward with Alt+Right.
    auto folder =
        std::find_if(entries.begin(), entries.end(), [](const FSEntry& e) { return e.isDir; });
    if (folder == entries.end())
        GTEST_SKIP() << "the demo folder holds no sub-folder";
    model.activate(*folder);
    ASSERT_TRUE(test::spinUntil([&] { return model.phase() == FilesModel::Phase::loaded; }));
    EXPECT_NE(model.path(), root);
    browser->list()->setFocus();
    QTest::keyClick(browser->list(), Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::spinUntil(
        [&] { return model.phase() == FilesModel::Phase::loaded && model.path() == root; }));
    EXPECT_TRUE(model.canGoForward());
    QTest::keyClick(browser->list(), Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(test::spinUntil(
        [&] { return model.phase() == FilesModel::Phase::loaded && model.path() != root; }));
    QTest::keyClick(browser->list(), Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(test::spinUntil(
        [&] { return model.phase() == FilesModel::Phase::loaded && model.path() == root; }));
}

// In the files pane of the default window the crumbs keep their whole names and the folder
// shown is in view (they were squeezed over each other there).
TEST_F(DiffAndFilesPanelsTest, TheCrumbsKeepTheirNamesInTheDefaultWindow) {
    shell->resize(1100, 700);
    page->setShowingFiles(true);
    auto* browser = page->findChild<FilesBrowser*>("filesBrowser");
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(test::spinUntil([&] {
        return browser->model() && browser->model()->phase() == FilesModel::Phase::loaded;
    }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    FilesCrumbBar* bar = browser->crumbBar();
    const QList<QAbstractButton*> crumbs = bar->buttons();
    ASSERT_GE(crumbs.size(), 3);
    for (QAbstractButton* crumb : crumbs) {
        EXPECT_GE(crumb->width(), crumb->fontMetrics().horizontalAdvance(crumb->text()))
            << crumb->text().toStdString() << " in a bar " << bar->width() << " px wide";
    }
    const QRect shown(crumbs.back()->mapTo(bar->viewport(), QPoint(0, 0)), crumbs.back()->size());
    EXPECT_TRUE(bar->viewport()->rect().contains(shown))
        << "the folder shown sits at " << shown.x() << ".." << shown.right();
}

// Diff and files beside the terminal leave it 80 columns; in a window too narrow for every
// pane, the pane opened first closes, and the one opened last always stays.
// The choices come back with the next page of the workspace, as after a restart.
TEST_F(DiffAndFilesPanelsTest, SidePanesLeaveTheTerminalItsColumnsAndComeBack) {
    const auto columns = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const TerminalView* view = page->pane()->terminalView();
        return int((view->width() - 2 * TerminalView::kPadding) / view->cellWidth());
    };
    shell->resize(2400, 900);
    page->setShowingDiff(true);
    page->setShowingFiles(true);
    EXPECT_GE(columns(), 80);
    ASSERT_TRUE(page->showingDiff());
    ASSERT_TRUE(page->showingFiles());

    shell->tabs().setActive(VarnuTab::overview());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shell->tabs().openWorkspace(dev::DemoState::kDemoWorkspaceId);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->showingDiff());
    EXPECT_TRUE(page->showingFiles());
    EXPECT_NE(page->findChild<FilesBrowser*>("filesBrowser"), nullptr);

    // Narrower: the diff, opened first, goes first and the terminal keeps three quarters of
    // its columns beside the files; at the default width the files, opened last, still stay.
    for (const int width : {1440, 1100}) {
        shell->resize(width, 900);
        if (width == 1440) {
            EXPECT_GE(columns(), 60);
        }
        EXPECT_TRUE(page->showingFiles()) << width;
        EXPECT_FALSE(page->showingDiff()) << width;
        EXPECT_EQ(page->findChild<DiffPanel*>("diffPanel"), nullptr) << width;
    }
}

// Both panels in light and dark, written beside the test binary to be looked at.
TEST_F(DiffAndFilesPanelsTest, Gallery) {
    shell->resize(2400, 900);  // room for both beside the terminal
    page->setShowingDiff(true);
    page->setShowingFiles(true);
    auto* panel = page->findChild<DiffPanel*>("diffPanel");
    auto* browser = page->findChild<FilesBrowser*>("filesBrowser");
    ASSERT_TRUE(panel && browser);
    ASSERT_TRUE(test::spinUntil([&] { return panel->model() && panel->model()->everAnswered(); }));
    ASSERT_TRUE(test::spinUntil([&] {
        return browser->model() && browser->model()->phase() == FilesModel::Phase::loaded;
    }));
    const QString previewed = browser->model()->visibleEntries().back().name;
    browser->model()->activate(browser->model()->visibleEntries().back());
    ASSERT_TRUE(test::spinUntil([&] {
        return !std::holds_alternative<FilesModel::PreviewLoading>(
            browser->model()->previewPhase());
    }));
    const QString out =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("gallery-diff-files");
    QDir().mkpath(out);
    for (const bool dark : {false, true}) {
        themed.appearance.setDark(dark);
        QCoreApplication::processEvents();
        const QString suffix = dark ? "dark" : "light";
        SCOPED_TRACE(suffix.toStdString());
        test::expectShows(*panel);
        test::expectShows(*browser, {previewed});
        EXPECT_TRUE(panel->grab().save(out + "/diff-panel-" + suffix + ".png"));
        EXPECT_TRUE(browser->grab().save(out + "/file-browser-" + suffix + ".png"));
    }
}

// A host's listing with a name made to be read as markup, and an entry whose name would lead
// out of the folder: the row and its tip show the name as text, opening the other says why
// it is not opened. Written beside the test binary to be looked at.
TEST_F(DiffAndFilesPanelsTest, HostileNamesGallery) {
    PlainToolTips::install();
    const QString hostile = QStringLiteral("<img src=\"&#47;tmp&#47;fifo\"><b>notes.txt");
    QFile seeded(dev::sandbox(*server).localPath(dev::Sandbox::demoProject()) + u'/' + hostile);
    ASSERT_TRUE(seeded.open(QIODevice::WriteOnly));
    seeded.write("hello\n");
    seeded.close();
    page->setShowingFiles(true);
    auto* browser = page->findChild<FilesBrowser*>("filesBrowser");
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(test::spinUntil([&] {
        return browser->model() && browser->model()->phase() == FilesModel::Phase::loaded;
    }));
    FSEntry outside;
    outside.name = QStringLiteral("../../etc");
    outside.isDir = true;
    browser->model()->activate(outside);
    QWidget* rows = browser->list()->viewport();
    const QPoint at = browser->list()->rowRect(hostile).center();
    ASSERT_FALSE(browser->list()->rowRect(hostile).isEmpty());
    const QString out =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("gallery-diff-files");
    QDir().mkpath(out);
    for (const bool dark : {false, true}) {
        themed.appearance.setDark(dark);
        QCoreApplication::processEvents();
        QHelpEvent help(QEvent::ToolTip, at, rows->mapToGlobal(at));
        QApplication::sendEvent(rows, &help);
        QLabel* tip = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = qobject_cast<QLabel*>(w);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->textFormat(), Qt::PlainText);
        EXPECT_TRUE(tip->text().endsWith(hostile));
        QPixmap picture = browser->grab();
        {
            QPainter p(&picture);
            p.drawPixmap(tip->pos() - browser->mapToGlobal(QPoint(0, 0)), tip->grab());
        }
        EXPECT_TRUE(
            picture.save(out + "/file-browser-hostile-" + (dark ? "dark" : "light") + ".png"));
        QToolTip::hideText();
        delete tip;
    }
}

}  // namespace
}  // namespace varnu
