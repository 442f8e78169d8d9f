// The upload views over a real queue: files dropped on a terminal pane arrive byte-identical
// in the devserver's workspace folder; the drop card while a drag hovers (and its blocked
// look); the tray's rows and controls; the attach control's menu, read-out and blocked state.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "../../../integration/wire/DomainFixture.h"
#include "attach/APIClientAttachAuth.h"
#include "design/ui/ThemedLabel.h"
#include "devserver/Sandbox.h"
#include "devserver/UploadArea.h"
#include "features/files/FilesCalls.h"
#include "features/uploads/HostFileBrowserModel.h"
#include "features/uploads/UploadAttachSocket.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/ui/AttachFilesControl.h"
#include "features/uploads/ui/FileDropTarget.h"
#include "features/uploads/ui/HostFileBrowser.h"
#include "features/uploads/ui/UploadTray.h"
#include "features/uploads/ui/UploadedFilesSheet.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;
using UploadKind = UploadItem::Phase::Kind;

class UploadViewsTest : public test::DomainFixture {
protected:
    void SetUp() override {
        DomainFixture::SetUp();
        ASSERT_TRUE(local.isValid());
        auth = std::make_unique<APIClientAttachAuth>(*client);
        workspace.id = dev::DemoState::kDemoWorkspaceId;
        workspace.status = WorkspaceStatus::running;
        workspace.path = dev::Sandbox::demoProject();
        workspace.mode = "worktree";
        queue = std::make_unique<UploadCoordinator>(
            UploadCoordinator::Services{UploadCalls::live(*client), clock,
                                        [this](const QString& id) {
                                            return std::make_unique<UploadAttachSocket>(*auth,
                                                                                        clock, id);
                                        }},
            workspace, YouAre{"demo", 1000, "active"}, nullptr);
        pane.resize(800, 500);
        pane.show();
        target = FileDropTarget::install(&pane, *queue);
    }
    void TearDown() override {
        queue.reset();
        auth.reset();
        DomainFixture::TearDown();
    }

    QUrl file(const QString& name, const QByteArray& bytes) {
        QFile f(local.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }
    // The events a drag from the file manager delivers to the pane, in order.
    bool drag(const QList<QUrl>& urls, bool drop = true) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at(200, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&pane, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at + QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&pane, &move);
        if (!drop) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(&pane, &leave);
            return false;
        }
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&pane, &dropped);
        return dropped.isAccepted();
    }
    QString overlayText(const char* name) {
        auto* label = pane.findChild<ThemedLabel*>(name);
        return label ? label->text() : QString("<none>");
    }
    QByteArray landed(const QString& name) {
        QFile f(
            dev::sandbox(*server).localPath(dev::Sandbox::uploadsDir(dev::Sandbox::demoProject())) +
            '/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool finish() {
        return test::spinUntil(
            [&] {
                // Virtual time moves only for the pacing; the agent's answers take real time.
                for (const UploadItem& i : queue->items())
                    if (i.phase.kind == UploadKind::sending) {
                        clock.advance(50ms);
                        break;
                    }
                return queue->activeCount() == 0;
            },
            30000);
    }

    QTemporaryDir local;
    std::unique_ptr<APIClientAttachAuth> auth;
    Workspace workspace;
    std::unique_ptr<UploadCoordinator> queue;
    QWidget pane;
    FileDropTarget* target = nullptr;
};

TEST_F(UploadViewsTest, DroppedFilesArriveByteIdentical) {
    // While the drag hovers, the card says where files go; leaving takes it away.
    const QUrl a = file("a.txt", "alpha");
    QMimeData mime;
    mime.setUrls({a});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&pane, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(target->targeted());
    EXPECT_EQ(overlayText("uploadDropTitle"), "Drop to attach");
    QDragLeaveEvent leave;
    QApplication::sendEvent(&pane, &leave);
    EXPECT_FALSE(target->targeted());

    // A web link alone is refused; with files, only the files are queued, in order.
    EXPECT_FALSE(drag({QUrl("https://example.com/page")}));
    QByteArray big(40000, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    ASSERT_TRUE(drag({file("b b.bin", big), QUrl("https://example.com/x"), a,
                      file("c.txt", QByteArray("\0\1\2", 3))}));
    EXPECT_FALSE(target->targeted());
    ASSERT_EQ(queue->items().size(), 3u);
    EXPECT_EQ(queue->items()[0].name, "b b.bin");
    EXPECT_EQ(queue->items()[1].name, "a.txt");
    ASSERT_TRUE(finish());
    for (const UploadItem& item : queue->items())
        EXPECT_EQ(item.phase.kind, UploadKind::done) << item.name.toStdString();
    EXPECT_EQ(landed("b b.bin"), big);
    EXPECT_EQ(landed("a.txt"), "alpha");
    EXPECT_EQ(landed("c.txt"), QByteArray("\0\1\2", 3));
}

TEST_F(UploadViewsTest, ABlockedWorkspaceShowsWhyAndRefusesTheDrop) {
    workspace.status = WorkspaceStatus::completed;
    queue->setWorkspace(workspace);
    const QUrl a = file("a.txt", "alpha");
    QMimeData mime;
    mime.setUrls({a});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&pane, &enter);
    EXPECT_EQ(overlayText("uploadDropTitle"), "Can't attach here");
    EXPECT_EQ(overlayText("uploadDropExplanation"), UploadFailure::notLive(false).message());
    EXPECT_FALSE(drag({a}));
    EXPECT_TRUE(queue->items().empty());
}

TEST_F(UploadViewsTest, TrayRowsAndTheirControls) {
    UploadTray tray(*queue, &pane);
    EXPECT_FALSE(tray.isVisibleTo(&pane));
    server->area<dev::UploadArea>().holdAcks = true;
    QDir(local.path()).mkdir("folder");
    queue->enqueue({file("a.txt", "a"), QUrl::fromLocalFile(local.filePath("folder"))});
    ASSERT_TRUE(
        test::spinUntil([&] { return queue->items()[0].phase.kind == UploadKind::finishing; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(tray.isVisibleTo(&pane));
    auto* title = tray.findChild<ThemedLabel*>("uploadTrayTitle");
    EXPECT_EQ(title->text(), "Attaching 1 file");
    auto rows = tray.findChildren<QWidget*>("uploadRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->findChild<ThemedLabel*>("uploadRowStatus")->text(),
              "Sent — waiting for the host to write it");
    // A folder can't be sent: Dismiss alone, no "Try again".
    EXPECT_EQ(rows[1]->findChild<QAbstractButton*>("uploadRowRetry"), nullptr);
    ASSERT_NE(rows[1]->findChild<QAbstractButton*>("uploadRowDismiss"), nullptr);
    EXPECT_TRUE(tray.findChild<QAbstractButton*>("uploadTrayClear")->isVisibleTo(&tray));

    // Cancel while waiting for the host: cancelled late, shown in the quiet colour, and
    // "Try again" sends it anew.
    QTest::mouseClick(rows[0]->findChild<QAbstractButton*>("uploadRowCancel"), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return queue->activeCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(title->text(), "Attachments");
    rows = tray.findChildren<QWidget*>("uploadRow");
    auto* status = rows[0]->findChild<ThemedLabel*>("uploadRowStatus");
    EXPECT_EQ(status->text(), UploadFailure::cancelledLate().message());
    EXPECT_EQ(status->role(), Role::TextMid);
    server->area<dev::UploadArea>().holdAcks = false;
    QTest::mouseClick(rows[0]->findChild<QAbstractButton*>("uploadRowRetry"), Qt::LeftButton);
    ASSERT_TRUE(finish());
    EXPECT_EQ(queue->items()[0].phase.kind, UploadKind::done);
    QCoreApplication::processEvents();
    rows = tray.findChildren<QWidget*>("uploadRow");
    EXPECT_EQ(rows[0]->findChild<ThemedLabel*>("uploadRowStatus")->role(), Role::Success);

    // Dismiss one, then Clear the rest: the tray goes.
    QTest::mouseClick(rows[1]->findChild<QAbstractButton*>("uploadRowDismiss"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(tray.findChildren<QWidget*>("uploadRow").size(), 1);
    QTest::mouseClick(tray.findChild<QAbstractButton*>("uploadTrayClear"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tray.isVisibleTo(&pane));
}

TEST_F(UploadViewsTest, AttachControlMenuProgressAndBlocker) {
    AttachFilesControl control(*queue, {}, {}, &pane);
    QList<QUrl> picked{file("picked.txt", "picked")};
    control.pickFiles = [&] { queue->enqueue(picked); };
    auto* clip = control.findChild<QAbstractButton*>("attachFilesButton");
    EXPECT_TRUE(clip->isEnabled());
    QMenu* menu = control.buildMenu();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts.last(),
              "Files land in .varnu/uploads/ inside this worktree — deleting the "
              "workspace deletes them too.");
    menu->actions().first()->trigger();
    delete menu;
    QCoreApplication::processEvents();
    // While it runs, the read-out replaces the paperclip.
    auto* readout = control.findChild<QWidget*>("attachFilesProgress");
    EXPECT_TRUE(readout->isVisibleTo(&control));
    EXPECT_EQ(readout->toolTip(), "Attaching 1 file");
    ASSERT_TRUE(finish());
    EXPECT_EQ(landed("picked.txt"), "picked");
    EXPECT_TRUE(clip->isVisibleTo(&control));

    queue->setYouAre(YouAre{"demo", 1000, "pending"});
    EXPECT_FALSE(clip->isEnabled());
    EXPECT_EQ(clip->toolTip(), UploadFailure::noAgentUser(true).message());
}

TEST_F(UploadViewsTest, UploadedFilesListInsertAndDelete) {
    const QString folder =
        dev::sandbox(*server).localPath(dev::Sandbox::uploadsDir(dev::Sandbox::demoProject()));
    QDir().mkpath(folder);
    for (const QString& name : {QString("old.txt"), QString("it's new.txt")}) {
        QFile f(folder + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        f.setFileTime(name == "old.txt" ? QDateTime::currentDateTimeUtc().addDays(-2)
                                        : QDateTime::currentDateTimeUtc(),
                      QFileDevice::FileModificationTime);
    }
    QStringList typed;
    queue->insertIntoTerminal = [&](const QString& text) { typed << text; };
    int closes = 0;
    UploadedFilesSheet sheet(*queue, [&] { ++closes; });
    EXPECT_TRUE(sheet.loading());
    ASSERT_TRUE(test::spinUntil([&] { return !sheet.loading(); }));
    auto rows = sheet.findChildren<QWidget*>("uploadedFileRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->accessibleName(), "it's new.txt");  // newest first

    QTest::mouseClick(rows[0]->findChild<QAbstractButton*>("uploadedFileInsert"), Qt::LeftButton);
    EXPECT_EQ(typed, QStringList{"'.varnu/uploads/it'\\''s new.txt' "});
    EXPECT_EQ(closes, 1);

    // Delete asks first; "No" takes the question back; "Yes" deletes and reloads.
    QTest::mouseClick(rows[1]->findChild<QAbstractButton*>("uploadedFileDelete"), Qt::LeftButton);
    rows = sheet.findChildren<QWidget*>("uploadedFileRow");
    ASSERT_NE(rows[1]->findChild<QAbstractButton*>("uploadedFileYes"), nullptr);
    QTest::mouseClick(rows[1]->findChild<QAbstractButton*>("uploadedFileYes"), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil(
        [&] { return sheet.findChildren<QWidget*>("uploadedFileRow").size() == 1; }));
    EXPECT_FALSE(QFile::exists(folder + "/old.txt"));

    // A failed reload keeps the list and says why above it.
    server->failNext("GET", "workspaces/{id}/uploads", 503, "agent_not_connected");
    sheet.reload();
    ASSERT_TRUE(test::spinUntil([&] { return !sheet.loading(); }));
    EXPECT_EQ(sheet.errorText().value_or(""),
              "The agent is offline — the list lives on that machine.");
    EXPECT_EQ(sheet.findChildren<QWidget*>("uploadedFileRow").size(), 1);
}

// Names a host sends that are not one plain name: each is listed with the reason, and none is
// ever typed, opened or deleted, by a button or a double click.
TEST_F(UploadViewsTest, HostNamesThatAreNotPlainNamesAreShownButNeverTyped) {
    const QStringList hostile{"../../../etc/passwd", "/root/.ssh/id_ed25519", "a/b.txt", ".."};
    QJsonArray entries;
    for (const QString& name : hostile + QStringList{"fine.txt"})
        entries.append(QJsonObject{{"name", name}, {"size", 3}, {"mtime", "2026-12-14T10:00:00Z"}});
    server->scriptNext("GET", "workspaces/{id}/uploads",
                       dev::Script{dev::Response::json(QJsonObject{{"workspaceId", workspace.id},
                                                                   {"dir", "/w/.varnu/uploads"},
                                                                   {"relDir", ".varnu/uploads"},
                                                                   {"entries", entries}}),
                                   0,
                                   {},
                                   {}});
    QStringList typed;
    queue->insertIntoTerminal = [&](const QString& text) { typed << text; };
    UploadedFilesSheet sheet(*queue, [] {});
    sheet.resize(640, 480);
    sheet.show();
    ASSERT_TRUE(test::spinUntil([&] { return !sheet.loading(); }));
    QCoreApplication::processEvents();
    int checked = 0;
    for (QWidget* row : sheet.findChildren<QWidget*>("uploadedFileRow")) {
        EXPECT_TRUE(row->isVisible() && row->height() > 0) << row->accessibleName().toStdString();
        const bool bad = hostile.contains(row->accessibleName());
        EXPECT_EQ(row->findChild<QAbstractButton*>("uploadedFileInsert") == nullptr, bad);
        EXPECT_EQ(row->findChild<QAbstractButton*>("uploadedFileDelete") == nullptr, bad);
        if (bad) {
            EXPECT_TRUE(row->findChild<QWidget*>("uploadedFileUnusable")->isVisible());
            EXPECT_TRUE(row->toolTip().contains("won't open it or build a path from it"));
            ++checked;
        }
    }
    EXPECT_EQ(checked, hostile.size());

    class Listing final : public FilesCalls {
    public:
        explicit Listing(FSBrowseResponse r) : answer(std::move(r)) {}
        QCoro::Task<FSBrowseResponse> list(FilesRoute, QString, QString) override {
            co_return answer;
        }
        QCoro::Task<FSFileResponse> read(QString, QString) override { co_return {}; }
        FSBrowseResponse answer;
    };
    FSBrowseResponse folder;
    folder.path = "/home/demo/project";
    folder.homeDir = "/home/demo";
    for (const QString& name : hostile)
        folder.entries.push_back({name, false, 3, {}, {}});
    folder.entries.push_back({"../up", true, 0, {}, {}});
    HostFileBrowser browser(*queue, std::make_shared<Listing>(folder), [] {});
    browser.resize(640, 480);
    browser.show();
    ASSERT_TRUE(test::spinUntil([&] { return !browser.model().loading(); }));
    QCoreApplication::processEvents();
    const auto rows = browser.findChildren<QWidget*>("hostBrowserRow");
    ASSERT_EQ(rows.size(), hostile.size() + 1);
    for (QWidget* row : rows) {
        EXPECT_TRUE(row->isVisible() && row->height() > 0);
        EXPECT_TRUE(row->findChild<QWidget*>("hostBrowserUnusable")->isVisible());
        QTest::mouseClick(row, Qt::LeftButton);
        QTest::mouseDClick(row, Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(browser.model().selectedName());
    EXPECT_FALSE(browser.findChild<QAbstractButton*>("hostBrowserInsert")->isEnabled());
    EXPECT_EQ(browser.model().listing()->path, "/home/demo/project");
    EXPECT_TRUE(typed.isEmpty()) << typed.join('|').toStdString();
}

}  // namespace
}  // namespace varnu
